#include "simulator/core/phone_database/store.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/owners.h"
#include "simulator/core/octets.h"
#include "simulator/core/versit/items.h"

namespace qvsim {
namespace {

constexpr DWORD kModes[] = {DBMODE_SMARTPHONE_CONTACTS,
                            DBMODE_CALENDAR,
                            DBMODE_SMS,
                            DBMODE_MMS,
                            DBMODE_EMAIL,
                            DBMODE_BOOKMARKS,
                            DBMODE_NOTES,
                            DBMODE_CALLER_GROUPS,
                            DBMODE_FEATURE_PHONE_CONTACTS,
                            DBMODE_FILES};

// Row ids keep the order of first writing. The last three tables are those of the searches.
constexpr char kSchema[] = R"(
  CREATE TABLE IF NOT EXISTS items (
    uid INTEGER UNIQUE, folder, body, text, stamp, name, status, file_data);
  CREATE INDEX IF NOT EXISTS items_by_folder ON items (folder);
  CREATE TABLE IF NOT EXISTS folders (uid INTEGER UNIQUE, name, parent, extra);
  CREATE INDEX IF NOT EXISTS folders_by_parent ON folders (parent);
  CREATE TABLE IF NOT EXISTS log (item, folder, kind, flag, time);
  CREATE INDEX IF NOT EXISTS log_by_time ON log (time);

  CREATE TABLE IF NOT EXISTS contacts_data (
    uid INTEGER PRIMARY KEY REFERENCES items (uid) ON DELETE CASCADE);
  CREATE TABLE IF NOT EXISTS string_data (
    uid INTEGER REFERENCES contacts_data ON DELETE CASCADE, text_data TEXT);
  CREATE INDEX IF NOT EXISTS strings_by_uid ON string_data (uid);
  CREATE TABLE IF NOT EXISTS number_data (
    uid INTEGER REFERENCES contacts_data ON DELETE CASCADE, number_full TEXT, number_type INTEGER);
  CREATE INDEX IF NOT EXISTS numbers_by_uid ON number_data (uid);
)";

struct OpenDatabases {
  explicit OpenDatabases(Phone&) {}
  std::map<DWORD, PhoneDatabase> by_mode;
};

uint64_t Unsigned(const Rows& rows, int column) {
  return static_cast<uint64_t>(rows.Integer(column));
}

// A body that is no vCard makes a contact without fields.
versit::Contact ContactOf(const DatabaseItem& item) {
  try {
    return versit::ReadContact(AsChars(item.body));
  } catch (const Refusal&) {
    return {};
  }
}

String Dialled(String number) {
  std::erase_if(number, [](WCHAR unit) { return unit != '+' && (unit < '0' || unit > '9'); });
  return number;
}

int AuthorizeSearch(void*, int action, const char* table, const char*, const char*, const char*) {
  const bool allowed = action == SQLITE_SELECT || action == SQLITE_FUNCTION ||
                       (action == SQLITE_READ && std::string_view(table).ends_with("_data"));
  return allowed ? SQLITE_OK : SQLITE_DENY;
}

}  // namespace

PhoneDatabase& PhoneDatabase::Of(Phone& phone, DWORD mode) {
  if (std::ranges::count(kModes, mode) == 0) Refuse(QV_ERR_INVALID_PARAMETER);
  const auto lock = phone.Lock();
  return phone.Store<OpenDatabases>().by_mode.try_emplace(mode, phone, mode).first->second;
}

PhoneDatabase::PhoneDatabase(Phone& phone, DWORD mode)
    : phone_(phone),
      holds_contacts_(mode == DBMODE_SMARTPHONE_CONTACTS || mode == DBMODE_FEATURE_PHONE_CONTACTS),
      database_(phone.folder() / ("mirror-" + ToUtf8(qvapi::ToHex(mode)) + ".db"),
                *phone.Lock().mutex()) {
  // A large batch would otherwise spill its pages and savepoints to disk, item by item.
  database_.Execute("PRAGMA cache_size = -65536; PRAGMA temp_store = MEMORY");
  Transaction transaction = Begin();
  database_.Execute(kSchema);
  transaction.Commit();
}

void PhoneDatabase::Write(const DatabaseItem& item) {
  Transaction transaction = Begin();
  if (const std::optional<DatabaseItem> old = Read(item.uid); old != item) {
    database_.Run(
        "INSERT INTO items VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, NULL) ON CONFLICT (uid) DO UPDATE "
        "SET folder = ?2, body = ?3, text = ?4, stamp = ?5, name = ?6, status = ?7",
        item.uid, item.folder, item.body, ToUtf16(item.text), item.stamp, ToUtf16(item.name),
        item.status);
    if (holds_contacts_) IndexContact(item);
    Log({item.uid, item.folder, old ? DBLOG_CHANGED : DBLOG_ADDED});
  }
  transaction.Commit();
}

void PhoneDatabase::IndexContact(const DatabaseItem& item) {
  database_.Run("DELETE FROM contacts_data WHERE uid = ?", item.uid);
  database_.Run("INSERT INTO contacts_data VALUES (?)", item.uid);
  for (const versit::Field& field : ContactOf(item).fields) {
    const String* text = std::get_if<String>(&field.value);
    if (text && field.type == CA_FIELD_TYPE_CONTACT_GENERAL) {
      database_.Run("INSERT INTO string_data VALUES (?, ?)", item.uid, *text);
    } else if (text && field.type == CA_FIELD_TYPE_CONTACT_NUMBER) {
      database_.Run("INSERT INTO number_data VALUES (?, ?, ?)", item.uid, Dialled(*text),
                    field.sub_type);
    }
  }
}

void PhoneDatabase::Delete(uint64_t uid) {
  Transaction transaction = Begin();
  if (const auto folder = database_.Integer("SELECT folder FROM items WHERE uid = ?", uid)) {
    database_.Run("DELETE FROM items WHERE uid = ?", uid);
    Log({uid, static_cast<uint64_t>(*folder), DBLOG_DELETED});
  }
  transaction.Commit();
}

std::optional<DatabaseItem> PhoneDatabase::Read(uint64_t uid) {
  Rows row = database_.Query(
      "SELECT folder, body, text, stamp, name, status FROM items WHERE uid = ?", uid);
  if (!row.Next()) return std::nullopt;
  return DatabaseItem{uid,
                      Unsigned(row, 0),
                      row.Blob(1),
                      FromUtf16(row.Blob(2)),
                      Unsigned(row, 3),
                      FromUtf16(row.Blob(4)),
                      row.Word(5)};
}

std::vector<uint64_t> PhoneDatabase::List(uint64_t folder) {
  std::vector<uint64_t> uids;
  Rows rows = database_.Query("SELECT uid FROM items WHERE folder = ? ORDER BY rowid", folder);
  while (rows.Next()) uids.push_back(Unsigned(rows, 0));
  return uids;
}

void PhoneDatabase::SetFileData(uint64_t uid, ByteView data) {
  if (database_.Run("UPDATE items SET file_data = ? WHERE uid = ?", data, uid) == 0) {
    Refuse(QV_ERR_NOT_FOUND);
  }
}

std::optional<Bytes> PhoneDatabase::FileData(uint64_t uid) {
  Rows row = database_.Query("SELECT file_data FROM items WHERE uid = ?", uid);
  if (!row.Next() || row.IsNull(0)) return std::nullopt;
  return row.Blob(0);
}

// Not through Database::Query, which would keep every statement.
std::vector<uint64_t> PhoneDatabase::Search(StringView statement) {
  const std::string sql = ToUtf8(statement);
  const auto lock = phone_.Lock();
  sqlite3* const connection = database_.connection();
  sqlite3_stmt* query = nullptr;
  sqlite3_set_authorizer(connection, AuthorizeSearch, nullptr);
  const qvapi::ScopeExit finish([&] {
    sqlite3_finalize(query);
    sqlite3_set_authorizer(connection, nullptr, nullptr);
  });

  const char* rest = nullptr;
  if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &query, &rest) != SQLITE_OK || !query ||
      sql.find_first_not_of(" \t\r\n", static_cast<size_t>(rest - sql.c_str())) != sql.npos) {
    Refuse(QV_ERR_REQUEST_FAILED);
  }
  std::vector<uint64_t> uids;
  for (int status; (status = sqlite3_step(query)) != SQLITE_DONE;) {
    if (status != SQLITE_ROW) Refuse(QV_ERR_REQUEST_FAILED);
    uids.push_back(static_cast<uint64_t>(sqlite3_column_int64(query, 0)));
  }
  return uids;
}

void PhoneDatabase::PutFolder(const DatabaseFolder& folder) {
  database_.Run(
      "INSERT INTO folders VALUES (?1, ?2, ?3, ?4) "
      "ON CONFLICT (uid) DO UPDATE SET name = ?2, parent = ?3, extra = ?4",
      folder.uid, folder.name, folder.parent, folder.extra);
}

void PhoneDatabase::DeleteFolder(uint64_t uid) {
  Transaction transaction = Begin();
  for (const uint64_t item : List(uid)) Delete(item);
  database_.Run("DELETE FROM folders WHERE uid = ?", uid);
  transaction.Commit();
}

std::vector<DatabaseFolder> PhoneDatabase::Folders(std::optional<uint64_t> parent) {
  Rows rows =
      parent ? database_.Query("SELECT * FROM folders WHERE parent = ? ORDER BY rowid", *parent)
             : database_.Query("SELECT * FROM folders ORDER BY rowid");
  std::vector<DatabaseFolder> folders;
  while (rows.Next()) {
    folders.push_back({Unsigned(rows, 0), rows.Text(1), Unsigned(rows, 2), rows.Text(3)});
  }
  return folders;
}

void PhoneDatabase::Log(LogEntry entry) {
  const auto lock = phone_.Lock();
  if (entry.time == 0) {
    const FILETIME now = ToFileTime(Now());
    const auto latest =
        static_cast<uint64_t>(database_.Integer("SELECT MAX(time) FROM log").value_or(0));
    entry.time = std::max(uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime, latest + 1);
  }
  database_.Run("INSERT INTO log VALUES (?, ?, ?, ?, ?)", entry.item, entry.folder, entry.kind,
                entry.flag, entry.time);
}

std::vector<LogEntry> PhoneDatabase::LogSince(uint64_t time) {
  std::vector<LogEntry> entries;
  Rows rows = database_.Query("SELECT * FROM log WHERE time > ? ORDER BY time, rowid",
                              std::min<uint64_t>(time, INT64_MAX));
  while (rows.Next()) {
    entries.push_back(
        {Unsigned(rows, 0), Unsigned(rows, 1), rows.Word(2), rows.Word(3), Unsigned(rows, 4)});
  }
  return entries;
}

void PhoneDatabase::DamageNextAnswer(DWORD command, Damage damage) {
  const auto lock = phone_.Lock();
  damages_[command] = std::move(damage);
}

void PhoneDatabase::ApplyDamage(DWORD command, Bytes& answer) {
  const auto lock = phone_.Lock();
  if (const auto damage = damages_.extract(command)) damage.mapped()(answer);
}

}  // namespace qvsim
