#include "simulator/core/phonebook/phonebook.h"

#include <algorithm>
#include <bitset>

#include "simulator/core/files/phone_files.h"
#include "simulator/core/messages/message_notifications.h"

namespace qvsim {
namespace {

// A memory's fields are listed as "<code>, <most bytes>" pairs.
const ProfileValues kMemories(
    "kel", {
               {"phonebook.phone.capacity", 60'000},
               {"phonebook.phone.number_kinds", "1, 2, 3, 4, 6, 10"},
               {"phonebook.phone.fields",
                "0x07,100, 0x0B,96, 0x08,120, 0x2C,120, 0x09,240, 0x0A,240, 0x33,0"},
               {"phonebook.sim.capacity", 250},
               {"phonebook.sim.number_kinds", "1, 3, 10"},
               {"phonebook.sim.fields", "0x07,28, 0x0B,40, 0x08,80"},
               {"phonebook.groups.capacity", 100},
               {"phonebook.groups.fields", "0x07,100, 0x33,0, 0x37,0"},
           });

const ProfileValues kRicherMemory(
    "kel-files", {
                     {"phonebook.phone.number_kinds", "1, 2, 3, 4, 6, 8, 10, 12"},
                     {"phonebook.phone.fields",
                      "0x07,100, 0x46,100, 0x47,100, 0x52,100, 0x54,100, 0x55,100, 0x56,100, "
                      "0x57,6, 0x33,0, 0x0B,96, 0x08,120, 0x2C,120, 0x4A,100, 0x3F,120, 0x53,120, "
                      "0x0A,240, 0x38,120"},
                 });

constexpr char kSchema[] = R"(
  CREATE TABLE IF NOT EXISTS phonebook_entries (
    unique_id INTEGER PRIMARY KEY, memory INTEGER, location INTEGER, UNIQUE (memory, location));
  CREATE TABLE IF NOT EXISTS phonebook_fields (
    entry INTEGER REFERENCES phonebook_entries ON DELETE CASCADE, rank INTEGER,
    code INTEGER, number_kind INTEGER, position INTEGER, preferred INTEGER, text TEXT,
    number INTEGER, year INTEGER, month INTEGER, day INTEGER, hour INTEGER, minute INTEGER,
    postal0 TEXT, postal1 TEXT, postal2 TEXT, postal3 TEXT, postal4 TEXT, postal5 TEXT,
    PRIMARY KEY (entry, rank)) WITHOUT ROWID;
  CREATE INDEX IF NOT EXISTS phonebook_values ON phonebook_fields (number, code) WHERE number > 0;
  CREATE TABLE IF NOT EXISTS phonebook_files (value INTEGER PRIMARY KEY AUTOINCREMENT);
  CREATE TABLE IF NOT EXISTS phonebook_serials (serial INTEGER PRIMARY KEY);
)";

constexpr size_t kMostFields = 255;

std::string KeyPrefixOf(BYTE memory) {
  if (memory == RUQ_PB_MEMORY_PHONE) return "phonebook.phone.";
  if (memory == RUQ_PB_MEMORY_SIM) return "phonebook.sim.";
  if (memory == RUQ_PB_MEMORY_GROUPS) return "phonebook.groups.";
  Refuse(RUQ_PB_STATUS_NO_MEMORY);
}

String PathOfFile(DWORD value) {
  return Concat(QVTEXT("C:\\predefcontacts\\"), qvapi::ToDecimal(value, 4), QVTEXT(".jpg"));
}

// Earlier fields keep their positions first.
void AssignPositions(std::vector<PhonebookField>& fields) {
  if (fields.size() > kMostFields) Refuse(RUQ_PB_STATUS_FULL);
  std::bitset<kMostFields + 1> taken;
  for (PhonebookField& field : fields) {
    if (taken[field.position]) field.position = 0;
    taken[field.position] = true;
  }
  size_t next = 1;
  for (PhonebookField& field : fields) {
    if (field.position != 0) continue;
    while (taken[next]) ++next;
    field.position = static_cast<BYTE>(next++);
  }
}

PhonebookField FieldOf(const Rows& row) {
  int column = 0;
  const auto byte = [&] { return static_cast<BYTE>(row.Word(column++)); };
  PhonebookField field;
  field.code = byte();
  field.number_kind = byte();
  field.position = byte();
  field.preferred = byte() != 0;
  field.text = row.Text(column++);
  field.number = row.Word(column++);
  field.date = {static_cast<WORD>(row.Word(column++)), byte(), byte(), byte(), byte()};
  for (String& part : field.postal) part = row.Text(column++);
  return field;
}

void InsertField(Database& database, DWORD entry, size_t rank, const PhonebookField& field) {
  const auto& [year, month, day, hour, minute] = field.date;
  const auto& postal = field.postal;
  database.Run("INSERT INTO phonebook_fields VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", entry,
               rank, field.code, field.number_kind, field.position, field.preferred, field.text,
               field.number, year, month, day, hour, minute, postal[0], postal[1], postal[2],
               postal[3], postal[4], postal[5]);
}

}  // namespace

std::optional<PhonebookValue> PhonebookValueOf(BYTE code) {
  constexpr BYTE kTextCodes[] = {7,  8,  9,  10, 11, 18, 44, 52, 53, 54, 56, 57,
                                 62, 63, 70, 71, 72, 73, 82, 83, 84, 85, 86};
  constexpr BYTE kNumberCodes[] = {12, 25, 28, 30, 40, 47, 51, 55, 64, 67, 69};
  if (code == RUQ_PB_FIELD_BIRTHDAY) return PhonebookValue::kDate;
  if (code == RUQ_PB_FIELD_POSTAL) return PhonebookValue::kPostal;
  if (std::ranges::count(kTextCodes, code)) return PhonebookValue::kText;
  if (std::ranges::count(kNumberCodes, code)) return PhonebookValue::kNumber;
  return std::nullopt;
}

const PhonebookField* PhonebookEntry::Field(BYTE code) const {
  const auto found = std::ranges::find(fields, code, &PhonebookField::code);
  return found == fields.end() ? nullptr : &*found;
}

bool PhonebookMemory::Takes(const PhonebookField& field) const {
  return max_bytes.contains(field.code) &&
         (field.code != RUQ_PB_FIELD_NUMBER || std::ranges::count(number_kinds, field.number_kind));
}

void PhonebookMemory::CheckCounts(const std::vector<PhonebookField>& fields) const {
  constexpr BYTE kAddressCodes[] = {RUQ_PB_FIELD_EMAIL,       RUQ_PB_FIELD_WEB, RUQ_PB_FIELD_POSTAL,
                                    RUQ_PB_FIELD_POSTAL_TEXT, RUQ_PB_FIELD_PTT, RUQ_PB_FIELD_SIP};
  if (most_fields == 0) return;
  size_t counted = 0, numbers = 0, addresses = 0;
  for (const PhonebookField& field : fields) {
    if (field.code == RUQ_PB_FIELD_PICTURE || field.code == RUQ_PB_FIELD_GROUP) continue;
    ++counted;
    numbers += field.code == RUQ_PB_FIELD_NUMBER;
    addresses += std::ranges::count(kAddressCodes, field.code) != 0;
  }
  if (counted > most_fields || numbers > most_numbers || addresses > most_addresses) {
    Refuse(RUQ_PB_STATUS_BAD_REQUEST);
  }
}

Phonebook& PhonebookOf(Phone& phone) { return phone.Store<Phonebook>(); }

Phonebook::Phonebook(Phone& phone) : phone_(phone), database_(phone.database()) {
  database_.Execute(kSchema);
}

bool Phonebook::Has(BYTE memory) const {
  return phone_.profile().Find(KeyPrefixOf(memory) + "capacity").has_value();
}

PhonebookMemory Phonebook::Describe(BYTE memory) const {
  if (!Has(memory)) Refuse(RUQ_PB_STATUS_NO_MEMORY);
  const Profile profile = phone_.profile();
  const std::string prefix = KeyPrefixOf(memory);
  PhonebookMemory described;
  described.capacity = std::min<size_t>(profile.Word(prefix + "capacity"), RUQ_PB_NO_LOCATION - 1);
  const std::vector<DWORD> pairs = profile.Words(prefix + "fields");
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    described.max_bytes[static_cast<BYTE>(pairs[i])] = static_cast<WORD>(pairs[i + 1]);
  }
  for (const DWORD kind : profile.Words(prefix + "number_kinds")) {
    described.number_kinds.push_back(static_cast<BYTE>(kind));
  }
  if (memory != RUQ_PB_MEMORY_GROUPS) {
    // The phone's own memory holds more from platform value 600 on, the SIM one of each kind.
    constexpr DWORD kRicherPlatform = 600;
    const bool richer = profile.Word("platform_value") >= kRicherPlatform;
    const bool sim = memory == RUQ_PB_MEMORY_SIM;
    described.most_fields = profile.Word(prefix + "most_fields", richer ? 17 : 11);
    described.most_numbers = profile.Word(prefix + "most_numbers", sim ? 1 : 5);
    described.most_addresses = profile.Word(prefix + "most_addresses", sim ? 1 : 5);
  }
  return described;
}

size_t Phonebook::Count(BYTE memory) {
  return static_cast<size_t>(
      *database_.Integer("SELECT COUNT(*) FROM phonebook_entries WHERE memory = ?", memory));
}

std::vector<PhonebookEntry> Phonebook::All(BYTE memory) {
  const auto lock = phone_.Lock();
  std::vector<PhonebookEntry> entries;
  while (auto entry = After(memory, entries.empty() ? WORD{0} : entries.back().location)) {
    entries.push_back(std::move(*entry));
  }
  return entries;
}

std::optional<PhonebookEntry> Phonebook::Find(DWORD unique_id) { return Load(unique_id); }

std::optional<PhonebookEntry> Phonebook::At(BYTE memory, WORD location) {
  const auto lock = phone_.Lock();
  return Load(
      database_.Integer("SELECT unique_id FROM phonebook_entries WHERE memory = ? AND location = ?",
                        memory, location));
}

std::optional<PhonebookEntry> Phonebook::After(BYTE memory, WORD location) {
  const auto lock = phone_.Lock();
  return Load(
      database_.Integer("SELECT unique_id FROM phonebook_entries WHERE memory = ? AND location > ? "
                        "ORDER BY location LIMIT 1",
                        memory, location));
}

std::optional<PhonebookEntry> Phonebook::Last(BYTE memory) {
  const auto lock = phone_.Lock();
  return Load(database_.Integer(
      "SELECT unique_id FROM phonebook_entries WHERE memory = ? ORDER BY location DESC LIMIT 1",
      memory));
}

std::optional<PhonebookEntry> Phonebook::Load(std::optional<int64_t> unique_id) {
  Rows head = database_.Query(
      "SELECT memory, location, unique_id FROM phonebook_entries WHERE unique_id = ?", unique_id);
  if (!head.Next()) return std::nullopt;
  PhonebookEntry entry{.memory = static_cast<BYTE>(head.Word(0)),
                       .location = static_cast<WORD>(head.Word(1)),
                       .unique_id = head.Word(2)};
  Rows rows = database_.Query(
      "SELECT code, number_kind, position, preferred, text, number, year, month, day, hour, "
      "minute, postal0, postal1, postal2, postal3, postal4, postal5 "
      "FROM phonebook_fields WHERE entry = ? ORDER BY rank",
      unique_id);
  while (rows.Next()) entry.fields.push_back(FieldOf(rows));
  return entry;
}

// Gaps are filled only once the highest location is taken.
WORD Phonebook::FreeLocation(BYTE memory) {
  const auto capacity = static_cast<int64_t>(Describe(memory).capacity);
  int64_t before =
      database_.Integer("SELECT MAX(location) FROM phonebook_entries WHERE memory = ?", memory)
          .value_or(0);
  if (before >= capacity) {
    Rows taken = database_.Query(
        "SELECT location FROM phonebook_entries WHERE memory = ? ORDER BY location", memory);
    for (before = 0; taken.Next() && taken.Integer(0) == before + 1;) ++before;
  }
  if (before >= capacity) {
    Refuse(memory == RUQ_PB_MEMORY_GROUPS ? RUQ_PB_STATUS_GROUPS_FULL : RUQ_PB_STATUS_FULL);
  }
  return static_cast<WORD>(before + 1);
}

// Every third id needs more than 16 bits, which also keeps RUQ_PB_ALL_ENTRIES from being given out.
DWORD Phonebook::NewUniqueId() {
  constexpr DWORD kFirstId = 0x21;
  constexpr DWORD kHighBit = 0x1000000;
  static_assert(RUQ_PB_ALL_ENTRIES % 3 == 0);
  DWORD id = 0;
  do {
    const int64_t serial = database_.Insert("INSERT INTO phonebook_serials DEFAULT VALUES");
    database_.Run("DELETE FROM phonebook_serials WHERE serial < ?", serial);
    id = kFirstId + static_cast<DWORD>(serial);
    if (id % 3 == 0) id |= kHighBit;
  } while (Find(id));
  return id;
}

// No two groups have one name.
void Phonebook::CheckGroupName(const PhonebookEntry& group) {
  const PhonebookField* name = group.Field(RUQ_PB_FIELD_NAME);
  if (!name) return;
  const std::optional<int64_t> taken = database_.Integer(
      "SELECT entry FROM phonebook_fields JOIN phonebook_entries ON entry = unique_id "
      "WHERE memory = ? AND code = ? AND text = ? AND entry != ? LIMIT 1",
      RUQ_PB_MEMORY_GROUPS, RUQ_PB_FIELD_NAME, name->text, group.unique_id);
  if (taken) Refuse(RUQ_PB_STATUS_BAD_FIELD);
}

PhonebookEntry Phonebook::Put(PhonebookEntry entry) {
  Describe(entry.memory).CheckCounts(entry.fields);
  AssignPositions(entry.fields);
  Transaction transaction(database_);
  if (entry.memory == RUQ_PB_MEMORY_GROUPS) CheckGroupName(entry);
  database_.Run("DELETE FROM phonebook_entries WHERE unique_id = ?", entry.unique_id);
  if (entry.location == 0) entry.location = FreeLocation(entry.memory);
  if (entry.unique_id == 0) entry.unique_id = NewUniqueId();
  database_.Run("INSERT INTO phonebook_entries VALUES (?, ?, ?)", entry.unique_id, entry.memory,
                entry.location);
  size_t rank = 0;
  for (const auto& field : entry.fields) InsertField(database_, entry.unique_id, rank++, field);
  transaction.Commit();
  return entry;
}

PhonebookEntry Phonebook::Rewrite(PhonebookEntry contact, std::vector<PhonebookField> fields) {
  const bool new_picture = std::ranges::count(fields, RUQ_PB_FIELD_PICTURE, &PhonebookField::code);
  std::erase_if(contact.fields, [&](const PhonebookField& old) {
    return old.code != RUQ_PB_FIELD_GROUP && (old.code != RUQ_PB_FIELD_PICTURE || new_picture);
  });
  // The fields that stay have the first claim to their positions, and come last.
  const auto kept = std::ssize(contact.fields);
  contact.fields.insert(contact.fields.end(), fields.begin(), fields.end());
  AssignPositions(contact.fields);
  std::rotate(contact.fields.begin(), contact.fields.begin() + kept, contact.fields.end());
  return Put(std::move(contact));
}

bool Phonebook::Delete(DWORD unique_id) {
  Transaction transaction(database_);
  const std::optional<PhonebookEntry> entry = Find(unique_id);
  if (!entry) return false;
  if (entry->memory == RUQ_PB_MEMORY_GROUPS) {
    database_.Run("DELETE FROM phonebook_fields WHERE number > 0 AND number = ? AND code = ?",
                  entry->location, RUQ_PB_FIELD_GROUP);
  }
  database_.Run("DELETE FROM phonebook_entries WHERE unique_id = ?", unique_id);
  transaction.Commit();
  return true;
}

void Phonebook::Clear(BYTE memory) {
  Transaction transaction(database_);
  while (const std::optional<PhonebookEntry> entry = Last(memory)) Delete(entry->unique_id);
  transaction.Commit();
}

std::vector<RUQ_PB_MEMBER> Phonebook::Members(DWORD group_number) {
  Rows rows = database_.Query(
      "SELECT location, unique_id, position "
      "FROM phonebook_fields CROSS JOIN phonebook_entries ON unique_id = entry "
      "WHERE number > 0 AND number = ? AND code = ? AND memory = ? ORDER BY location",
      group_number, RUQ_PB_FIELD_GROUP, RUQ_PB_MEMORY_PHONE);
  std::vector<RUQ_PB_MEMBER> members;
  while (rows.Next()) {
    members.push_back({sizeof(RUQ_PB_MEMBER), static_cast<WORD>(rows.Word(0)), rows.Word(1),
                       static_cast<BYTE>(rows.Word(2))});
  }
  return members;
}

PhonebookField Phonebook::AddFile(ByteView contents, BYTE code) {
  const auto value =
      static_cast<DWORD>(database_.Insert("INSERT INTO phonebook_files DEFAULT VALUES"));
  phone_.files().Put(PathOfFile(value), contents);
  return {.code = code, .number = value};
}

std::optional<String> Phonebook::FilePath(DWORD value) {
  if (!database_.Integer("SELECT 1 FROM phonebook_files WHERE value = ?", value)) return {};
  return PathOfFile(value);
}

void Phonebook::AnnounceChange() {
  const RUQ_PB_CHANGE change{.size = sizeof change, .origin = RUQ_PB_CHANGED_ON_PHONE};
  RaiseNotification(phone_, RUQ_NTF_PB_CHANGED, &change);
}

}  // namespace qvsim
