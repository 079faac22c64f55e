#include "frame/byte_array.h"

#include <algorithm>

#include "frame/error.h"

namespace qvapi {
namespace {

constexpr VARTYPE kByteArray = VT_ARRAY | VT_UI1;

template <class Body>
void WithBytesOf(SAFEARRAY* array, Body&& body) {
  void* data = nullptr;
  ThrowIfFailed(SafeArrayAccessData(array, &data));
  const ScopeExit unlock([&] { SafeArrayUnaccessData(array); });
  body(std::span(static_cast<uint8_t*>(data), array->rgsabound[0].cElements));
}

}  // namespace

Variant MakeByteArrayVariant(ByteView bytes) {
  Variant variant;
  variant.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
  if (!variant.parray) ThrowError(QV_ERR_OUT_OF_MEMORY);
  variant.vt = kByteArray;
  WithBytesOf(variant.parray,
              [&](std::span<uint8_t> array) { std::ranges::copy(bytes, array.begin()); });
  return variant;
}

Bytes CopyByteArrayVariant(const VARIANT& variant) {
  if (variant.vt != kByteArray || !variant.parray || SafeArrayGetDim(variant.parray) != 1) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }
  Bytes bytes;
  WithBytesOf(variant.parray, [&](ByteView array) { bytes.assign(array.begin(), array.end()); });
  return bytes;
}

}  // namespace qvapi
