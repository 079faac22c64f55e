// The phonebook's messages.
#include "platform/owners.h"
#include "simulator/ruqapi/message.h"
#include "simulator/ruqapi/phonebook_fields.h"

namespace qvsim {
namespace {

// Refuses any memory but one of the phone's that holds contacts.
Phonebook& ContactsOf(Phone& phone, BYTE memory) {
  const bool present = memory == RUQ_PB_MEMORY_PHONE ||
                       (memory == RUQ_PB_MEMORY_SIM && PhonebookOf(phone).Has(memory));
  if (!present) Refuse(RUQ_PB_STATUS_NO_MEMORY);
  return PhonebookOf(phone);
}

PhonebookEntry Existing(std::optional<PhonebookEntry> entry,
                        QVRESULT status = RUQ_PB_STATUS_NO_ENTRY) {
  if (!entry) Refuse(status);
  return std::move(*entry);
}

// By its location, or without one by its unique id.
PhonebookEntry Addressed(Phone& phone, BYTE memory, WORD location, DWORD unique_id) {
  Phonebook& book = ContactsOf(phone, memory);
  if (location != RUQ_PB_NO_LOCATION) return Existing(book.At(memory, location));
  PhonebookEntry entry = Existing(book.Find(unique_id));
  if (entry.memory != memory) Refuse(RUQ_PB_STATUS_NO_ENTRY);
  return entry;
}

// The first entry, the last, or the one after `location` if there is any.
std::optional<PhonebookEntry> InOrder(Phonebook& book, BYTE memory, BYTE mode, WORD location) {
  if (mode == RUQ_PB_READ_NEXT) return book.After(memory, location);
  if (mode != RUQ_PB_READ_FIRST && mode != RUQ_PB_READ_LAST) Refuse(RUQ_PB_STATUS_BAD_REQUEST);
  return Existing(mode == RUQ_PB_READ_FIRST ? book.After(memory, 0) : book.Last(memory),
                  RUQ_PB_STATUS_EMPTY);
}

template <class Record>
Arguments DescribeMemory(const Record& request) {
  return {{"memory", request.memory}};
}

template <class Record>
Arguments DescribeAddress(const Record& request, Arguments more) {
  more.insert({{"memory", request.memory},
               {"location", request.location},
               {"unique_id", request.unique_id}});
  return more;
}

template <class Record>
Arguments DescribeField(const Record& request) {
  return DescribeAddress(request, {{"position", request.position}, {"code", request.code}});
}

template <class Record>
void FreeFields(Record& answer) {
  TakeBackFields(answer.fields, answer.field_count);
}

template <class Record>
auto FieldNamedBy(const Record& request, PhonebookEntry& entry) {
  const auto field = std::ranges::find(entry.fields, request.position, &PhonebookField::position);
  if (field == entry.fields.end() || field->code != request.code) Refuse(RUQ_PB_STATUS_BAD_FIELD);
  return field;
}

// ---- Memories.

// Writes work with and without a session.
void CheckSession(Phone& phone, RUQ_PB_SESSION& request) { ContactsOf(phone, request.memory); }

void CountEntries(Phone& phone, RUQ_PB_ENTRY_COUNT& request) {
  request.used = static_cast<WORD>(ContactsOf(phone, request.memory).Count(request.memory));
}

void TellMemoryStatus(Phone& phone, RUQ_PB_MEMORY_STATUS& request) {
  const PhonebookMemory memory = ContactsOf(phone, request.memory).Describe(request.memory);
  std::vector<RUQ_PB_DESCRIPTOR> descriptors;
  for (const auto& [code, max_bytes] : memory.max_bytes) {
    RUQ_PB_DESCRIPTOR descriptor{sizeof descriptor, RUQ_PB_DESCRIBES_FIELD, code, 0, max_bytes};
    if (code == RUQ_PB_FIELD_NUMBER) {
      descriptor.kind = RUQ_PB_DESCRIBES_NUMBERS;
      descriptor.number_kind_count = static_cast<BYTE>(memory.number_kinds.size());
      descriptor.number_kinds = LendArray(memory.number_kinds);
    }
    descriptors.push_back(descriptor);
  }
  request.descriptor_count = static_cast<BYTE>(descriptors.size());
  request.descriptors = LendArray(descriptors);
}

void FreeMemoryStatus(RUQ_PB_MEMORY_STATUS& answer) {
  TakeBackArray(answer.descriptors, answer.descriptor_count, [](RUQ_PB_DESCRIPTOR& descriptor) {
    TakeBackArray(descriptor.number_kinds, descriptor.number_kind_count);
  });
}

// ---- Contacts.

Arguments DescribeRead(const RUQ_PB_READ_ENTRY& request) {
  return DescribeAddress(
      request,
      {{"mode", request.mode}, {"addressing", request.addressing}, {"listing", request.listing}});
}

PhonebookEntry EntryToRead(Phone& phone, const RUQ_PB_READ_ENTRY& request) {
  const bool addressed = request.mode == RUQ_PB_READ_ADDRESSED;
  const BYTE by_address =
      request.location == RUQ_PB_NO_LOCATION ? RUQ_PB_BY_UNIQUE_ID : RUQ_PB_BY_LOCATION;
  if (request.addressing != (addressed ? by_address : RUQ_PB_BY_ORDER)) {
    Refuse(RUQ_PB_STATUS_BAD_REQUEST);
  }
  if (addressed) return Addressed(phone, request.memory, request.location, request.unique_id);

  Phonebook& book = ContactsOf(phone, request.memory);
  const auto entry = InOrder(book, request.memory, request.mode, request.location);
  return entry ? *entry : *InOrder(book, request.memory, RUQ_PB_READ_FIRST, 0);
}

template <class Record>
void NameEntry(const PhonebookEntry& entry, Record& answer) {
  answer.location = entry.location;
  answer.unique_id = entry.unique_id;
}

void ReadEntry(Phone& phone, RUQ_PB_READ_ENTRY& request) {
  const PhonebookEntry entry = EntryToRead(phone, request);
  NameEntry(entry, request);
  LendFields(entry, request.fields, request.field_count);
}

Arguments DescribeWrite(const RUQ_PB_WRITE_ENTRY& request) {
  return DescribeAddress(request, {{"codes", CodesOf(request.fields, request.field_count)}});
}

void WriteEntry(Phone& phone, RUQ_PB_WRITE_ENTRY& request) {
  Phonebook& book = ContactsOf(phone, request.memory);
  auto fields = AcceptFields(book, request.memory, request.fields, request.field_count);
  const bool is_new = request.location == RUQ_PB_NO_LOCATION && request.unique_id == 0;
  const PhonebookEntry old =
      is_new ? PhonebookEntry{.memory = request.memory}
             : Addressed(phone, request.memory, request.location, request.unique_id);
  NameEntry(book.Rewrite(old, std::move(fields)), request);
}

void AddFields(Phone& phone, RUQ_PB_WRITE_ENTRY& request) {
  Phonebook& book = PhonebookOf(phone);
  PhonebookEntry entry = Addressed(phone, request.memory, request.location, request.unique_id);
  for (auto& field : AcceptFields(book, request.memory, request.fields, request.field_count)) {
    if (field.code == RUQ_PB_FIELD_GROUP) {
      Existing(book.At(RUQ_PB_MEMORY_GROUPS, static_cast<WORD>(field.number)));
    }
    entry.fields.push_back(std::move(field));
  }
  NameEntry(book.Put(entry), request);
}

void DeleteField(Phone& phone, RUQ_PB_DELETE& request) {
  PhonebookEntry entry = Addressed(phone, request.memory, request.location, request.unique_id);
  entry.fields.erase(FieldNamedBy(request, entry));
  PhonebookOf(phone).Put(entry);
}

void DeleteEntry(Phone& phone, RUQ_PB_DELETE& request) {
  Phonebook& book = PhonebookOf(phone);
  if (request.memory == RUQ_PB_MEMORY_GROUPS) {
    book.Delete(Existing(book.At(request.memory, request.location)).unique_id);
  } else if (request.position != RUQ_PB_WHOLE_ENTRY) {
    Refuse(RUQ_PB_STATUS_BAD_REQUEST);
  } else if (request.location == RUQ_PB_NO_LOCATION && request.unique_id == RUQ_PB_ALL_ENTRIES) {
    ContactsOf(phone, request.memory).Clear(request.memory);
  } else {
    book.Delete(Addressed(phone, request.memory, request.location, request.unique_id).unique_id);
  }
}

// One field of each code is the preferred one.
void MarkField(Phone& phone, RUQ_PB_MARK_FIELD& request) {
  const WORD location = request.location == 0 ? RUQ_PB_NO_LOCATION : request.location;
  PhonebookEntry entry = Addressed(phone, request.memory, location, request.unique_id);
  const PhonebookField& marked = *FieldNamedBy(request, entry);
  for (PhonebookField& field : entry.fields) {
    if (field.code == marked.code) field.preferred = &field == &marked;
  }
  PhonebookOf(phone).Put(entry);
}

Arguments DescribeFile(const RUQ_PB_ENTRY_FILE& request) { return {{"value", request.value}}; }

// The name is not counted, since the caller may free it without telling.
void NameFile(Phone& phone, RUQ_PB_ENTRY_FILE& request) {
  const std::optional<String> path = PhonebookOf(phone).FilePath(request.value);
  if (!path) Refuse(RUQ_PB_STATUS_NO_ENTRY);
  request.path = qvapi::Bstr(*path).release();
}

void FreeFileName(RUQ_PB_ENTRY_FILE& answer) { SysFreeString(std::exchange(answer.path, nullptr)); }

// ---- Caller groups.

Arguments DescribeGroup(const RUQ_PB_GROUP& request) {
  return {{"mode", request.mode},
          {"number", request.number},
          {"codes", CodesOf(request.fields, request.field_count)}};
}

void ReadGroup(Phone& phone, RUQ_PB_GROUP& request) {
  Phonebook& book = PhonebookOf(phone);
  const PhonebookEntry group =
      request.mode == RUQ_PB_READ_ADDRESSED
          ? Existing(book.At(RUQ_PB_MEMORY_GROUPS, request.number))
          : Existing(InOrder(book, RUQ_PB_MEMORY_GROUPS, request.mode, request.number),
                     RUQ_PB_STATUS_END_OF_LIST);
  request.number = group.location;
  LendFields(group, request.fields, request.field_count);
}

void WriteGroup(Phone& phone, RUQ_PB_GROUP& request) {
  if (request.mode > 1 || request.number == RUQ_PB_NO_LOCATION) Refuse(RUQ_PB_STATUS_BAD_REQUEST);
  Phonebook& book = PhonebookOf(phone);
  PhonebookEntry group =
      book.At(RUQ_PB_MEMORY_GROUPS, request.number)
          .value_or(PhonebookEntry{.memory = RUQ_PB_MEMORY_GROUPS, .location = request.number});
  group.fields = AcceptFields(book, RUQ_PB_MEMORY_GROUPS, request.fields, request.field_count);
  request.number = book.Put(group).location;
}

Arguments DescribeMembers(const RUQ_PB_GROUP_MEMBERS& request) {
  return {{"number", request.number}};
}

void ListMembers(Phone& phone, RUQ_PB_GROUP_MEMBERS& request) {
  const std::vector<RUQ_PB_MEMBER> members = PhonebookOf(phone).Members(request.number);
  if (members.empty()) Refuse(RUQ_PB_STATUS_EMPTY);
  request.member_count = static_cast<DWORD>(members.size());
  request.members = LendArray(members);
}

void FreeMembers(RUQ_PB_GROUP_MEMBERS& answer) {
  TakeBackArray(answer.members, answer.member_count);
}

const Message kMessages[] = {
    {QVSIM_MESSAGE(RUQ_MSG_PB_SESSION_BEGIN), DescribeMemory<RUQ_PB_SESSION>, CheckSession},
    {QVSIM_MESSAGE(RUQ_MSG_PB_SESSION_END), DescribeMemory<RUQ_PB_SESSION>, CheckSession},
    {QVSIM_MESSAGE(RUQ_MSG_PB_GET_ENTRY_COUNT), DescribeMemory<RUQ_PB_ENTRY_COUNT>, CountEntries},
    {QVSIM_MESSAGE(RUQ_MSG_PB_GET_MEMORY_STATUS), DescribeMemory<RUQ_PB_MEMORY_STATUS>,
     TellMemoryStatus, FreeMemoryStatus},
    {QVSIM_MESSAGE(RUQ_MSG_PB_READ_ENTRY), DescribeRead, ReadEntry, FreeFields<RUQ_PB_READ_ENTRY>},
    {QVSIM_MESSAGE(RUQ_MSG_PB_WRITE_ENTRY), DescribeWrite, WriteEntry},
    {QVSIM_MESSAGE(RUQ_MSG_PB_ADD_FIELD), DescribeWrite, AddFields},
    {QVSIM_MESSAGE(RUQ_MSG_PB_DELETE_FIELD), DescribeField<RUQ_PB_DELETE>, DeleteField},
    {QVSIM_MESSAGE(RUQ_MSG_PB_DELETE_ENTRY), DescribeField<RUQ_PB_DELETE>, DeleteEntry},
    {QVSIM_MESSAGE(RUQ_MSG_PB_MARK_FIELD), DescribeField<RUQ_PB_MARK_FIELD>, MarkField},
    {QVSIM_MESSAGE(RUQ_MSG_PB_GET_ENTRY_FILE), DescribeFile, NameFile, FreeFileName},
    {QVSIM_MESSAGE(RUQ_MSG_PB_READ_GROUP), DescribeGroup, ReadGroup, FreeFields<RUQ_PB_GROUP>},
    {QVSIM_MESSAGE(RUQ_MSG_PB_WRITE_GROUP), DescribeGroup, WriteGroup},
    {QVSIM_MESSAGE(RUQ_MSG_PB_LIST_GROUP_MEMBERS), DescribeMembers, ListMembers, FreeMembers},
};

}  // namespace
}  // namespace qvsim
