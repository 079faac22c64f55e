// What the phone-database service keeps on the PC of one content of a phone. The service, the
// smartphone's stores and tests all use it directly, from any thread.
#pragma once

#include <functional>

#include "peers/phone_database.h"
#include "simulator/core/phone/phone.h"

namespace qvsim {

struct DatabaseItem {
  uint64_t uid = 0;
  uint64_t folder = 0;
  Bytes body = {};
  String text = {};
  uint64_t stamp = 0;
  String name = {};
  DWORD status = 0;
  bool operator==(const DatabaseItem&) const = default;
};

struct DatabaseFolder {
  uint64_t uid = 0;
  String name = {};
  uint64_t parent = 0;
  String extra = {};
  bool operator==(const DatabaseFolder&) const = default;
};

struct LogEntry {
  uint64_t item = 0;
  uint64_t folder = 0;
  DWORD kind = 0;  // DBLOG_
  DWORD flag = 0;
  uint64_t time = 0;  // A FILETIME.
  bool operator==(const LogEntry&) const = default;
};

class PhoneDatabase {
 public:
  // The phone's database of a DBMODE_, which lives as long as the phone. Refuses any other mode.
  static PhoneDatabase& Of(Phone& phone, DWORD mode);

  PhoneDatabase(Phone& phone, DWORD mode);

  // Many changes are much faster inside one.
  Transaction Begin() { return Transaction(database_); }

  // ---- Items. Every change is logged; a write that changes nothing is no change.

  void Write(const DatabaseItem& item);  // Adds or replaces by uid.
  void Delete(uint64_t uid);
  std::optional<DatabaseItem> Read(uint64_t uid);
  std::vector<uint64_t> List(uint64_t folder);  // In the order of first writing.

  // What DBCMD_READ_FILE_DATA answers for an item. It goes with the item.
  void SetFileData(uint64_t uid, ByteView data);
  std::optional<Bytes> FileData(uint64_t uid);

  // The first column of a SELECT over the search tables. Refuses any other statement with
  // QV_ERR_REQUEST_FAILED.
  std::vector<uint64_t> Search(StringView statement);

  // ---- Folders

  void PutFolder(const DatabaseFolder& folder);  // Adds or replaces by uid.
  void DeleteFolder(uint64_t uid);               // With its items, but not its sub-folders.

  // In the order of first writing: all of them, or those of one parent.
  std::vector<DatabaseFolder> Folders(std::optional<uint64_t> parent = std::nullopt);

  // ---- The log

  // An entry without a time gets the present one, or one later than all others.
  void Log(LogEntry entry);
  std::vector<LogEntry> LogSince(uint64_t time);  // Later than that, oldest first.

  // ---- Faults

  // The service's next answer to that command passes through `damage`.
  using Damage = std::function<void(Bytes& answer)>;
  void DamageNextAnswer(DWORD command, Damage damage);
  void ApplyDamage(DWORD command, Bytes& answer);

 private:
  void IndexContact(const DatabaseItem& item);

  Phone& phone_;
  const bool holds_contacts_;
  Database database_;
  std::map<DWORD, Damage> damages_;
};

}  // namespace qvsim
