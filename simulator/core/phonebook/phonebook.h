// A feature phone's phonebook: the contacts of its own memory and of its SIM, and its caller
// groups.
//
// Functions refuse with the statuses of peers/ruq_phonebook.h, and a refusal changes nothing. Any
// thread may call them.
#pragma once

#include <array>

#include "peers/ruq_phonebook.h"
#include "simulator/core/phone/phone.h"

namespace qvsim {

// The member of a field that holds its value.
enum class PhonebookValue { kText, kNumber, kDate, kPostal };

// Nothing for a code that no phone knows.
std::optional<PhonebookValue> PhonebookValueOf(BYTE code);

struct PhonebookField {
  BYTE code = 0;
  String text;
  BYTE number_kind = 0;
  DWORD number = 0;
  RUQ_PB_DATE date{};
  std::array<String, RUQ_PB_POSTAL_PART_COUNT> postal;
  BYTE position = 0;  // Storing replaces one that is 0 or taken.
  bool preferred = false;
};

// A contact, or in RUQ_PB_MEMORY_GROUPS a caller group.
struct PhonebookEntry {
  // The first field of that code, or null.
  const PhonebookField* Field(BYTE code) const;

  std::vector<PhonebookField> fields;
  BYTE memory = RUQ_PB_MEMORY_PHONE;
  WORD location = 0;    // From 1.
  DWORD unique_id = 0;  // Among all memories, and never given out twice.
};

// What a memory takes, by the profile.
struct PhonebookMemory {
  bool Takes(const PhonebookField& field) const;
  // Refuses an entry of more fields than the memory holds. Its picture and groups are not counted.
  void CheckCounts(const std::vector<PhonebookField>& fields) const;

  size_t capacity = 0;
  size_t most_fields = 0;  // 0 for no limit.
  size_t most_numbers = 0;
  size_t most_addresses = 0;
  std::map<BYTE, WORD> max_bytes;  // By field code.
  Bytes number_kinds;
};

class Phonebook {
 public:
  explicit Phonebook(Phone& phone);

  bool Has(BYTE memory) const;
  PhonebookMemory Describe(BYTE memory) const;  // Refuses a memory that the phone lacks.
  size_t Count(BYTE memory);
  std::vector<PhonebookEntry> All(BYTE memory);  // In the order of their locations.

  std::optional<PhonebookEntry> Find(DWORD unique_id);
  std::optional<PhonebookEntry> At(BYTE memory, WORD location);
  std::optional<PhonebookEntry> After(BYTE memory, WORD location);  // After 0 comes the first.
  std::optional<PhonebookEntry> Last(BYTE memory);

  // Stores the entry as it is, in place of the one with its unique id, and answers what is stored.
  // A location or a unique id of 0 is chosen here. A full memory, more fields than the memory
  // holds and a group named like another are refused.
  PhonebookEntry Put(PhonebookEntry entry);

  // Gives a contact new fields as a PC does: its groups stay, and so does its picture unless
  // `fields` has one.
  PhonebookEntry Rewrite(PhonebookEntry contact, std::vector<PhonebookField> fields);

  // Whether there was such an entry. A deleted group is taken out of its members.
  bool Delete(DWORD unique_id);
  void Clear(BYTE memory);

  std::vector<RUQ_PB_MEMBER> Members(DWORD group_number);  // In the order of their locations.

  // Puts a file on the phone, and answers a field of that code which refers to it.
  PhonebookField AddFile(ByteView contents, BYTE code = RUQ_PB_FIELD_PICTURE);
  std::optional<String> FilePath(DWORD value);

  // What the phone does once its user has changed something. Do not hold the phone's lock.
  void AnnounceChange();

 private:
  std::optional<PhonebookEntry> Load(std::optional<int64_t> unique_id);
  WORD FreeLocation(BYTE memory);
  void CheckGroupName(const PhonebookEntry& group);
  DWORD NewUniqueId();

  Phone& phone_;
  Database& database_;
};

Phonebook& PhonebookOf(Phone& phone);

}  // namespace qvsim
