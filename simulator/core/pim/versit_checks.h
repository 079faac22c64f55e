// What a smartphone checks of a Versit text before it keeps it.
#pragma once

#include "simulator/core/pim/store.h"
#include "simulator/core/versit/object.h"

namespace qvsim {

// Refuses with PIM_E_BAD_REQUEST a property whose text is longer than the phone's device
// information lets it be.
void CheckDeclaredSizes(const Profile& profile, const PimContent& content,
                        const versit::Object& object);

// A converter marks a text with the phone and the item that it wrote it for. The phone refuses a
// text made for another phone or another item, and so does one that reads only its own dialect
// with a text that no converter made for it.
struct Dialect {
  std::string_view object;  // "VCARD", "VMSG"
  bool (*reads_only_its_own)(DWORD device_type, DWORD platform_value);
  bool fits_any_item_unnamed;  // Whether a text made for item 0 may replace any item.
};

extern const Dialect kContactDialect;
extern const Dialect kMessageDialect;

// Answers what the phone keeps of the text: all of it as it came, or, when it has the mark, the
// text again without the mark.
Bytes TakeDialect(const Profile& profile, const Dialect& dialect, ByteView text, uint64_t uid);

}  // namespace qvsim
