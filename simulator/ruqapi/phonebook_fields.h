// The fields of phonebook messages: from a request into the store, and from there into an answer.
#pragma once

#include "simulator/core/phonebook/phonebook.h"

namespace qvsim {

// Refuses a write without fields, and a field that is malformed or that the memory does not take.
// A text that is too long is cut, as phones do.
std::vector<PhonebookField> AcceptFields(const Phonebook& phonebook, BYTE memory,
                                         const RUQ_PB_FIELD* fields, size_t count);

// The codes of a request's fields, for the journal.
Bytes CodesOf(const RUQ_PB_FIELD* fields, size_t count);

void LendFields(const PhonebookEntry& entry, RUQ_PB_FIELD*& fields, BYTE& count);
void TakeBackFields(RUQ_PB_FIELD*& fields, BYTE& count);

}  // namespace qvsim
