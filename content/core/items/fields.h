// The fields of contacts and calendar entries: which kind of value each has, and copying and
// releasing by that kind.
#pragma once

#include <qvapi/content_items.h>

#include <array>

#include "content/core/items/arrays.h"

namespace qvapi {

inline constexpr std::array kPostalParts = {
    &CA_POSTAL_ADDRESS::post_office_box, &CA_POSTAL_ADDRESS::extended_address,
    &CA_POSTAL_ADDRESS::street,          &CA_POSTAL_ADDRESS::city,
    &CA_POSTAL_ADDRESS::state,           &CA_POSTAL_ADDRESS::postal_code,
    &CA_POSTAL_ADDRESS::country};

// The member of CA_FIELD_VALUE that is in use.
enum class ValueKind { kNone, kText, kNumber, kDate, kPicture, kPostal, kGeo, kImpp, kExtension };

ValueKind ContactValueKind(const CA_FIELD_DATA& field);
ValueKind CalendarValueKind(const CA_FIELD_DATA& field, DWORD item_type);

// Fills an empty value of a record that is already owned. An empty text, and a record that is
// unreadable or has the wrong size, leave it empty.
void CopyFieldValue(ValueKind kind, const CA_FIELD_VALUE& source, CA_FIELD_VALUE& target);
void ReleaseFieldValue(ValueKind kind, CA_FIELD_VALUE& value) noexcept;

// The whole field, likewise.
void CopyContactField(const CA_FIELD_DATA& source, CA_FIELD_DATA& target);

// Releases a contact's list with its values, and empties it.
void FreeFieldList(CA_FIELD_LIST& list) noexcept;

// None when the array is unreadable.
inline std::span<CA_FIELD_DATA> FieldsOf(const CA_FIELD_LIST& list) {
  return ReadableSpan(list.fields, list.count);
}

// A contact's lists, in the order of their field types.
inline constexpr std::array kContactLists = {&CA_DATA_CONTACT::general, &CA_DATA_CONTACT::numbers,
                                             &CA_DATA_CONTACT::addresses,
                                             &CA_DATA_CONTACT::personal};

// Adds a field without a value to the end of an owned list, and answers it. Earlier fields move.
// Throws QV_ERR_FAILED when the list holds 255 already.
CA_FIELD_DATA& AppendField(CA_FIELD_LIST& list, DWORD type, DWORD sub_type);

// The same, to the contact's list for that field type.
CA_FIELD_DATA& AppendField(CA_DATA_CONTACT& contact, DWORD type, DWORD sub_type);

}  // namespace qvapi
