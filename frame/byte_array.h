// Bytes as COM services take and answer them: a VARIANT with a one-dimensional array of VT_UI1.
#pragma once

#include "frame/bytes.h"
#include "platform/owners.h"

namespace qvapi {

// Throws QV_ERR_OUT_OF_MEMORY.
Variant MakeByteArrayVariant(ByteView bytes);

// Throws QV_ERR_INVALID_PARAMETER for a VARIANT that holds anything else.
Bytes CopyByteArrayVariant(const VARIANT& variant);

}  // namespace qvapi
