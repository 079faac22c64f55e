#include "simulator/core/phone/database.h"

#include <sqlite3.h>

#include <stdexcept>
#include <utility>

namespace qvsim {
namespace {

constexpr int kBusyLimitMs = 30'000;

template <class Map>
auto& EntryOf(Map& map, std::string_view key) {
  const auto found = map.find(key);
  return found != map.end() ? found->second : map[std::string(key)];
}

}  // namespace

Rows::Rows(Database& database, std::string_view sql)
    : database_(database),
      lock_(database.mutex_),
      spares_(EntryOf(database.spare_statements_, sql)) {
  if (spares_.empty()) {
    database.Check(sqlite3_prepare_v2(database.connection_, sql.data(),
                                      static_cast<int>(sql.size()), &statement_, nullptr));
  } else {
    statement_ = spares_.back();
    spares_.pop_back();
  }
}

Rows::Rows(Rows&& other) noexcept
    : database_(other.database_),
      lock_(std::move(other.lock_)),
      spares_(other.spares_),
      statement_(std::exchange(other.statement_, nullptr)),
      bound_(other.bound_) {}

Rows::~Rows() {
  if (!statement_) return;
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  spares_.push_back(statement_);
}

bool Rows::Next() {
  const int status = sqlite3_step(statement_);
  if (status != SQLITE_ROW && status != SQLITE_DONE) database_.Check(status);
  return status == SQLITE_ROW;
}

bool Rows::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

int64_t Rows::Integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string Rows::Utf8(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  return std::string(text, text + sqlite3_column_bytes(statement_, column));
}

Bytes Rows::Blob(int column) const {
  const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, column));
  return Bytes(bytes, bytes + sqlite3_column_bytes(statement_, column));
}

void Rows::Bind(std::nullopt_t) { database_.Check(sqlite3_bind_null(statement_, ++bound_)); }

// SQLite takes a null pointer for NULL, so an empty value needs an address too.
void Rows::Bind(std::string_view text) {
  database_.Check(sqlite3_bind_text64(statement_, ++bound_, text.empty() ? "" : text.data(),
                                      text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Rows::Bind(ByteView bytes) {
  const void* data = bytes.empty() ? static_cast<const void*>("") : bytes.data();
  database_.Check(sqlite3_bind_blob64(statement_, ++bound_, data, bytes.size(), SQLITE_TRANSIENT));
}

void Rows::BindInteger(int64_t number) {
  database_.Check(sqlite3_bind_int64(statement_, ++bound_, number));
}

Database::Database(const std::filesystem::path& file, std::recursive_mutex& mutex) : mutex_(mutex) {
  const int status = sqlite3_open(ToUtf8(FromHostPath(file)).c_str(), &connection_);
  try {
    Check(status);
    sqlite3_busy_timeout(connection_, kBusyLimitMs);
    // A simulated phone outlives its process, but need not outlive a power cut.
    Execute("PRAGMA synchronous = OFF; PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON");
    // Else a large transaction spills its pages and the journal of every savepoint into files.
    Execute("PRAGMA temp_store = MEMORY; PRAGMA cache_size = -65536");
  } catch (...) {
    sqlite3_close(connection_);
    throw;
  }
}

Database::~Database() {
  for (const auto& [sql, statements] : spare_statements_) {
    for (sqlite3_stmt* statement : statements) sqlite3_finalize(statement);
  }
  sqlite3_close(connection_);
}

void Database::Execute(const std::string& script) {
  const std::lock_guard lock(mutex_);
  Check(sqlite3_exec(connection_, script.c_str(), nullptr, nullptr, nullptr));
}

int Database::Changes() const { return sqlite3_changes(connection_); }

int64_t Database::LastRowId() const { return sqlite3_last_insert_rowid(connection_); }

void Database::Check(int status) const {
  if (status != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(connection_));
}

Transaction::Transaction(Database& database)
    : database_(database),
      lock_(database.mutex_),
      outermost_(sqlite3_get_autocommit(database.connection_) != 0) {
  // Only a transaction that asks for the write lock at once waits for other processes.
  database_.Run(outermost_ ? "BEGIN IMMEDIATE" : "SAVEPOINT nested");
}

Transaction::~Transaction() {
  if (committed_) return;
  sqlite3_exec(database_.connection_,
               outermost_ ? "ROLLBACK" : "ROLLBACK TO nested; RELEASE nested", nullptr, nullptr,
               nullptr);
}

void Transaction::Commit() {
  database_.Run(outermost_ ? "COMMIT" : "RELEASE nested");
  committed_ = true;
}

}  // namespace qvsim
