// Telling a phone number from an alphanumeric address, and taking the number out of a text.
#pragma once

#include "platform/text.h"

namespace qvapi {

enum class AddressClass { kNumber = 1, kAlphanumeric = 2 };

// A number has only digits, "+" and the separators "(", ")", blank, "-" and "_". The empty text is
// one.
AddressClass ClassifyPhoneNumber(StringView text);

// The text without those separators.
String ExtractPhoneNumber(StringView text);

}  // namespace qvapi
