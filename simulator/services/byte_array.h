// Bytes in a VARIANT, as the services take and answer them.
#pragma once

#include <algorithm>

#include "platform/owners.h"
#include "simulator/core/base.h"

namespace qvsim {

inline qvapi::Variant ByteArray(ByteView bytes) {
  qvapi::Variant variant;
  variant.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!variant.parray) Refuse(QV_ERR_OUT_OF_MEMORY);
  variant.vt = VT_ARRAY | VT_UI1;
  std::ranges::copy(bytes, static_cast<uint8_t*>(variant.parray->pvData));
  return variant;
}

// Both refuse a VARIANT of any other type.
inline ByteView ViewBytesOf(const VARIANT& variant) {
  if (variant.vt != (VT_ARRAY | VT_UI1) || !variant.parray || variant.parray->cDims != 1) {
    Refuse(QV_ERR_INVALID_PARAMETER);
  }
  return {static_cast<const uint8_t*>(variant.parray->pvData),
          variant.parray->rgsabound[0].cElements};
}

inline Bytes BytesOf(const VARIANT& variant) {
  const ByteView bytes = ViewBytesOf(variant);
  return Bytes(bytes.begin(), bytes.end());
}

}  // namespace qvsim
