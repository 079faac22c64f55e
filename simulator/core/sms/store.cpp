#include "simulator/core/sms/store.h"

#include <cstring>

#include "simulator/core/messages/message_notifications.h"

namespace qvsim {
namespace {

const ProfileValues kMessages("kel-messages", {
                                                  {"sms.capacity", 10'000},
                                                  {"sms.validity", 0xA7},
                                                  {"sms.service_centre", "+491710760000"},
                                              });

constexpr char kSchema[] = R"(
  CREATE TABLE IF NOT EXISTS sms_folders (code INTEGER PRIMARY KEY, name TEXT UNIQUE);
  INSERT OR IGNORE INTO sms_folders VALUES
    (2, 'Inbox'), (3, 'Sent'), (4, 'Archive'), (5, 'Templates'), (26, 'Service');
  CREATE TABLE IF NOT EXISTS sms_segments (
    folder INTEGER, location INTEGER, type INTEGER, status INTEGER, first_octet INTEGER,
    scheme INTEGER, message_reference INTEGER, time_stamp BLOB, date BLOB, party BLOB,
    centre BLOB, user_data_length INTEGER, user_data BLOB, kept1 BLOB, kept2 BLOB,
    UNIQUE (folder, location));
  CREATE TABLE IF NOT EXISTS sms_free (folder INTEGER, location INTEGER,
                                       PRIMARY KEY (folder, location)) WITHOUT ROWID;
  CREATE TABLE IF NOT EXISTS sms_sent (
    folder INTEGER, location INTEGER, type INTEGER, status INTEGER, first_octet INTEGER,
    scheme INTEGER, message_reference INTEGER, time_stamp BLOB, date BLOB, party BLOB,
    centre BLOB, user_data_length INTEGER, user_data BLOB, kept1 BLOB, kept2 BLOB);
  CREATE TABLE IF NOT EXISTS sms_references (last INTEGER);
)";

constexpr char kColumns[] =
    "folder, location, type, status, first_octet, scheme, message_reference, time_stamp, date, "
    "party, centre, user_data_length, user_data, kept1, kept2";

constexpr WORD kLastLocation = 0xFFFE;

Bytes DateBytes(const std::optional<CA_DATA_DATE>& date) {
  if (!date) return {};
  Bytes bytes(sizeof *date);
  std::memcpy(bytes.data(), &*date, sizeof *date);
  return bytes;
}

std::optional<CA_DATA_DATE> DateOf(const Bytes& bytes) {
  if (bytes.size() != sizeof(CA_DATA_DATE)) return std::nullopt;
  CA_DATA_DATE date;
  std::memcpy(&date, bytes.data(), sizeof date);
  return date;
}

SmsSegment SegmentOf(const Rows& row) {
  int column = 0;
  const auto byte = [&] { return static_cast<BYTE>(row.Word(column++)); };
  SmsSegment segment;
  segment.folder = byte();
  segment.location = static_cast<WORD>(row.Word(column++));
  segment.type = byte();
  segment.status = byte();
  segment.first_octet = byte();
  segment.scheme = byte();
  segment.message_reference = byte();
  segment.time_stamp = row.Blob(column++);
  segment.date = DateOf(row.Blob(column++));
  segment.party = row.Blob(column++);
  segment.centre = row.Blob(column++);
  segment.user_data_length = static_cast<WORD>(row.Word(column++));
  segment.user_data = row.Blob(column++);
  segment.kept1 = row.Blob(column++);
  segment.kept2 = row.Blob(column++);
  return segment;
}

template <class Table>
void Insert(Database& database, Table table, const SmsSegment& s) {
  database.Run(std::string("INSERT INTO ") + table + " (" + kColumns +
                   ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               s.folder, s.location, s.type, s.status, s.first_octet, s.scheme, s.message_reference,
               s.time_stamp, DateBytes(s.date), s.party, s.centre, s.user_data_length, s.user_data,
               s.kept1, s.kept2);
}

}  // namespace

std::optional<SmsConcatenation> SmsSegment::Concatenation() const {
  if (!(first_octet & RUQ_SMS_HAS_HEADER)) return std::nullopt;
  return ReadConcatenation(user_data);
}

SmsStore& SmsStoreOf(Phone& phone) { return phone.Store<SmsStore>(); }

SmsStore::SmsStore(Phone& phone) : phone_(phone), database_(phone.database()) {
  database_.Execute(kSchema);
}

std::vector<SmsFolder> SmsStore::Folders() {
  std::vector<SmsFolder> folders;
  for (Rows rows = database_.Query(
           "SELECT code, name FROM sms_folders ORDER BY code >= ? AND code != ?, code",
           RUQ_SMS_FIRST_USER_FOLDER, RUQ_SMS_FOLDER_HIDDEN);
       rows.Next();) {
    folders.push_back({static_cast<BYTE>(rows.Word(0)), rows.Text(1)});
  }
  return folders;
}

bool SmsStore::HasFolder(BYTE code) {
  return database_.Integer("SELECT 1 FROM sms_folders WHERE code = ?", code).has_value();
}

BYTE SmsStore::CreateFolder(StringView name, BYTE asked) {
  const auto lock = phone_.Lock();
  if (name.empty() || database_.Integer("SELECT 1 FROM sms_folders WHERE name = ?", name)) {
    Refuse(RUQ_SMS_STATUS_BAD_VALUE);
  }
  const bool takes_asked = asked >= RUQ_SMS_FIRST_USER_FOLDER && asked != RUQ_SMS_FOLDER_HIDDEN &&
                           !phone_.profile().Flag("sms.folders_renumbered") && !HasFolder(asked);
  BYTE code = takes_asked ? asked : RUQ_SMS_FIRST_USER_FOLDER;
  while (HasFolder(code)) {
    if (++code == 0) Refuse(RUQ_SMS_STATUS_FULL);
  }
  database_.Run("INSERT INTO sms_folders VALUES (?, ?)", code, name);
  return code;
}

void SmsStore::DeleteFolder(BYTE code) {
  const auto lock = phone_.Lock();
  if (code < RUQ_SMS_FIRST_USER_FOLDER || code == RUQ_SMS_FOLDER_HIDDEN || !HasFolder(code)) {
    Refuse(RUQ_SMS_STATUS_NO_FOLDER);
  }
  Transaction transaction(database_);
  database_.Run("DELETE FROM sms_segments WHERE folder = ?", code);
  database_.Run("DELETE FROM sms_free WHERE folder = ?", code);
  database_.Run("DELETE FROM sms_folders WHERE code = ?", code);
  transaction.Commit();
}

std::vector<WORD> SmsStore::Locations(BYTE folder) {
  if (!HasFolder(folder)) Refuse(RUQ_SMS_STATUS_NO_FOLDER);
  std::vector<WORD> locations;
  for (Rows rows = database_.Query(
           "SELECT location FROM sms_segments WHERE folder = ? ORDER BY rowid", folder);
       rows.Next();) {
    locations.push_back(static_cast<WORD>(rows.Word(0)));
  }
  return locations;
}

std::optional<SmsSegment> SmsStore::At(BYTE folder, WORD location) {
  Rows rows = database_.Query(
      std::string("SELECT ") + kColumns + " FROM sms_segments WHERE folder = ? AND location = ?",
      folder, location);
  if (!rows.Next()) return std::nullopt;
  return SegmentOf(rows);
}

WORD SmsStore::Put(SmsSegment segment) {
  const auto lock = phone_.Lock();
  if (!HasFolder(segment.folder)) Refuse(RUQ_SMS_STATUS_NO_FOLDER);
  segment.Concatenation();
  const auto used = database_.Integer("SELECT COUNT(*) FROM sms_segments");
  if (used.value_or(0) >= phone_.profile().Word("sms.capacity")) Refuse(RUQ_SMS_STATUS_FULL);

  if (segment.location == 0) {
    const auto freed =
        database_.Integer("SELECT MIN(location) FROM sms_free WHERE folder = ?", segment.folder);
    const auto last = database_.Integer("SELECT MAX(location) FROM sms_segments WHERE folder = ?",
                                        segment.folder);
    segment.location = static_cast<WORD>(freed ? *freed : last.value_or(0) + 1);
  }
  if (segment.location == 0 || segment.location > kLastLocation ||
      At(segment.folder, segment.location)) {
    Refuse(RUQ_SMS_STATUS_FULL);
  }
  Transaction transaction(database_);
  database_.Run("DELETE FROM sms_free WHERE folder = ? AND location = ?", segment.folder,
                segment.location);
  Insert(database_, "sms_segments", segment);
  transaction.Commit();
  return segment.location;
}

bool SmsStore::Delete(BYTE folder, WORD location) {
  const auto lock = phone_.Lock();
  Transaction transaction(database_);
  if (database_.Run("DELETE FROM sms_segments WHERE folder = ? AND location = ?", folder,
                    location) == 0) {
    return false;
  }
  database_.Run("INSERT INTO sms_free VALUES (?, ?)", folder, location);
  transaction.Commit();
  return true;
}

void SmsStore::RecordSent(const SmsSegment& segment) { Insert(database_, "sms_sent", segment); }

std::vector<SmsSegment> SmsStore::Sent() {
  std::vector<SmsSegment> sent;
  for (Rows rows =
           database_.Query(std::string("SELECT ") + kColumns + " FROM sms_sent ORDER BY rowid");
       rows.Next();) {
    sent.push_back(SegmentOf(rows));
  }
  return sent;
}

WORD SmsStore::NextReference() {
  const auto lock = phone_.Lock();
  const auto last = database_.Integer("SELECT last FROM sms_references");
  const WORD next = static_cast<WORD>(last.value_or(0) % 255 + 1);
  database_.Run("DELETE FROM sms_references");
  database_.Run("INSERT INTO sms_references VALUES (?)", next);
  return next;
}

void SmsStore::Receive(std::vector<SmsSegment> segments) {
  for (SmsSegment& segment : segments) {
    segment.folder = RUQ_SMS_FOLDER_INBOX;
    segment.type = RUQ_SMS_TYPE_DELIVER;
    segment.status = RUQ_SMS_STATUS_UNREAD;
    segment.location = Put(segment);
    Announce(segment);
  }
}

void SmsStore::AnnounceStoreEvent() { RaiseNotification(phone_, RUQ_NTF_SMS_STORE_EVENT, nullptr); }

void SmsStore::Announce(const SmsSegment& segment) {
  Bytes header;
  if (segment.first_octet & RUQ_SMS_HAS_HEADER) {
    header.assign(
        segment.user_data.begin(),
        segment.user_data.begin() + static_cast<ptrdiff_t>(HeaderSize(segment.user_data)));
  }
  RUQ_SMS_EVENT event{};
  event.header_length = static_cast<DWORD>(header.size());
  event.header = header.empty() ? nullptr : header.data();
  event.first_octet = segment.first_octet;
  RaiseNotification(phone_, RUQ_NTF_SMS_MESSAGE_EVENT, &event);
}

}  // namespace qvsim
