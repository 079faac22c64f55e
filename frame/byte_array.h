// Bytes as COM services take and answer them: a VARIANT with a one-dimensional array of VT_UI1.
#pragma once

#include "frame/bytes.h"
#include "platform/owners.h"

namespace qvapi {

// Both throw QV_ERR_OUT_OF_MEMORY.
Variant MakeByteArrayVariant(size_t size);
Variant MakeByteArrayVariant(ByteView bytes);

// Both throw QV_ERR_INVALID_PARAMETER for a VARIANT that holds anything else. The view is of the
// array itself.
std::span<uint8_t> ViewByteArrayVariant(const VARIANT& variant);
Bytes CopyByteArrayVariant(const VARIANT& variant);

}  // namespace qvapi
