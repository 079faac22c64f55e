// What the notes of both phone families share: the check of a record that a read is to fill, and
// the capability document.
#pragma once

#include <optional>

#include "content/core/items/item_data.h"

namespace qvapi {

// Notes have a record of their own and no Versit form, so a read fills a CA_DATA_NOTE alone.
// Throws QV_ERR_INVALID_PARAMETER for any other format or size, before anything is read.
void CheckNoteReadFormat(ItemData data);

// The document of a store whose notes are one text each. A limit that is not given is shown as
// "unlimited". Failures are thrown.
String BuildNotesCapability(std::optional<DWORD> max_length, std::optional<DWORD> max_item_count);

}  // namespace qvapi
