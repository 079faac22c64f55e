// A GUID as the registry writes it.
#pragma once

#include "platform/com.h"
#include "platform/text.h"

namespace qvapi {

// In braces, as the registry names a class.
inline String GuidText(REFGUID guid) {
  constexpr int kCapacity = 39;
  WCHAR text[kCapacity] = {};
  StringFromGUID2(guid, text, kCapacity);
  return text;
}

}  // namespace qvapi
