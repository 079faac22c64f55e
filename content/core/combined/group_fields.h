// The edits that the combined phonebook makes to a contact, which must be owned.
#pragma once

#include <vector>

#include "content/core/items/records.h"

namespace qvapi {

// The names in the contact's group fields, without the empty ones.
std::vector<String> CollectGroupNames(const CA_DATA_CONTACT& contact);

void StripGroupFields(CA_DATA_CONTACT& contact);

// Makes these the contact's group fields, at the end of its personal list. Throws QV_ERR_FAILED
// when they do not fit.
void SetGroupFields(CA_DATA_CONTACT& contact, std::span<const String> names);

// The sub-types that a stored contact has and its new version lacks.
struct RemovedFields {
  std::vector<DWORD> numbers;
  std::vector<DWORD> addresses;
  std::vector<DWORD> personal;
};

RemovedFields DetectRemovedFields(const CA_DATA_CONTACT& stored, const CA_DATA_CONTACT& contact);

// An empty field for each, for phones that keep a field unless they are sent an empty one.
void AppendEmptyFields(CA_DATA_CONTACT& contact, const RemovedFields& removed);

}  // namespace qvapi
