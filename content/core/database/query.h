// Turns a caller's search criteria into the SQL that the phone-database service runs.
#pragma once

#include <qvapi/content.h>

#include <optional>

#include "platform/text.h"

namespace qvapi {

// The pattern by which the national and the international form of a number find each other, with
// "%" for any run of characters. `options` is a CA_FIND_ value. Nothing when the text is no number.
std::optional<String> MakeNumberPattern(StringView text, DWORD options);

// Throws QV_ERR_INVALID_PARAMETER for the wrong size, QV_ERR_INVALID_POINTER for an array that is
// not there, and QV_ERR_NOT_FOUND for a number that is none.
String BuildContactsQuery(const CA_FIND_CRITERIA& criteria, DWORD options);

}  // namespace qvapi
