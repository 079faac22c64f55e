#include "frame/byte_array.h"

#include <algorithm>

#include "frame/failure.h"

namespace qvapi {
namespace {

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

}  // namespace

Variant MakeByteArrayVariant(size_t size) {
  Variant variant;
  variant.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(size));
  if (!variant.parray) ThrowError(QV_ERR_OUT_OF_MEMORY);
  variant.vt = kByteArray;
  return variant;
}

Variant MakeByteArrayVariant(ByteView bytes) {
  Variant variant = MakeByteArrayVariant(bytes.size());
  std::ranges::copy(bytes, ViewByteArrayVariant(variant).begin());
  return variant;
}

std::span<uint8_t> ViewByteArrayVariant(const VARIANT& variant) {
  if (variant.vt != kByteArray || !variant.parray || SafeArrayGetDim(variant.parray) != 1) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }
  return {static_cast<uint8_t*>(variant.parray->pvData), variant.parray->rgsabound[0].cElements};
}

Bytes CopyByteArrayVariant(const VARIANT& variant) {
  const ByteView bytes = ViewByteArrayVariant(variant);
  return {bytes.begin(), bytes.end()};
}

}  // namespace qvapi
