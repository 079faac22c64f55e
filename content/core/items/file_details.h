// The details of a synchronised file.
#pragma once

#include <qvapi/content_items.h>

#include "content/core/types.h"
#include "frame/bytes.h"

namespace qvapi {

// These two fill `file`, which is owned and has no details yet, and leave what they built in it
// when they throw.

// Throws QV_ERR_INVALID_PARAMETER for details of the wrong size, and QV_ERR_BAD_FILE_FORMAT for a
// playlist of another MIME type. An unknown kind has no details.
void CopyFileDetails(const CA_DATA_FILE& source, CA_DATA_FILE& file);

// Decodes the body that the phone's database keeps of a file in `folder`. Throws an error body's
// code, QV_ERR_FILE_OLD_FORMAT for a record that is too small, and QV_ERR_FAILED for a malformed
// body.
void UnpackFileSyncRecord(ByteView body, Uid folder, CA_DATA_FILE& file);

// Keeps the kind.
void ReleaseFileDetails(CA_DATA_FILE& file) noexcept;

}  // namespace qvapi
