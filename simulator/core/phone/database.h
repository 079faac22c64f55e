// A phone's SQLite database, which its stores share. Any thread may use it: rows and transactions
// hold the phone's lock. An SQL error throws std::runtime_error.
#pragma once

#include <concepts>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "simulator/core/base.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qvsim {

class Database;

// for (Rows rows = database.Query("SELECT name FROM t WHERE id > ?", id); rows.Next();) ...
class Rows {
 public:
  Rows(Rows&& other) noexcept;
  ~Rows();

  bool Next();

  // Columns count from 0. NULL reads as 0 or as empty.
  bool IsNull(int column) const;
  int64_t Integer(int column) const;
  DWORD Word(int column) const { return static_cast<DWORD>(Integer(column)); }
  std::string Utf8(int column) const;
  String Text(int column) const { return FromUtf8(Utf8(column)); }
  Bytes Blob(int column) const;

 private:
  friend class Database;
  Rows(Database& database, std::string_view sql);

  void Bind(std::nullopt_t);
  void Bind(std::string_view text);
  void Bind(StringView text) { Bind(ToUtf8(text)); }
  void Bind(ByteView bytes);
  void BindInteger(int64_t number);
  template <class T>
  requires std::integral<T> || std::is_enum_v<T>
  void Bind(T number) { BindInteger(static_cast<int64_t>(number)); }
  template <class T>
  void Bind(const std::optional<T>& value) {
    value ? Bind(*value) : Bind(std::nullopt);
  }

  Database& database_;
  std::unique_lock<std::recursive_mutex> lock_;
  std::vector<sqlite3_stmt*>& spares_;
  sqlite3_stmt* statement_ = nullptr;
  int bound_ = 0;
};

class Database {
 public:
  Database(const std::filesystem::path& file, std::recursive_mutex& mutex);
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Several statements without parameters, such as a schema.
  void Execute(const std::string& script);

  // Parameters are numbers, texts of either width, bytes, or optionals of these. A statement is
  // prepared once and kept, so put values in parameters and not in `sql`.
  template <class... Parameters>
  [[nodiscard]] Rows Query(std::string_view sql, const Parameters&... parameters) {
    Rows rows(*this, sql);
    (rows.Bind(parameters), ...);
    return rows;
  }

  // Answers the number of rows changed.
  template <class... Parameters>
  int Run(std::string_view sql, const Parameters&... parameters) {
    Rows rows = Query(sql, parameters...);
    rows.Next();
    return Changes();
  }

  // Answers the new row's id.
  template <class... Parameters>
  int64_t Insert(std::string_view sql, const Parameters&... parameters) {
    Rows rows = Query(sql, parameters...);
    rows.Next();
    return LastRowId();
  }

  // The first column of the first row; nothing without a row, or for NULL.
  template <class... Parameters>
  std::optional<int64_t> Integer(std::string_view sql, const Parameters&... parameters) {
    Rows rows = Query(sql, parameters...);
    if (!rows.Next() || rows.IsNull(0)) return std::nullopt;
    return rows.Integer(0);
  }

  // For what the wrapper lacks, such as SQL functions. Hold the phone's lock.
  sqlite3* connection() const { return connection_; }

 private:
  friend class Rows;
  friend class Transaction;

  int Changes() const;
  int64_t LastRowId() const;
  void Check(int status) const;

  std::recursive_mutex& mutex_;
  sqlite3* connection_ = nullptr;
  std::map<std::string, std::vector<sqlite3_stmt*>, std::less<>> spare_statements_;
};

// Rolled back unless it is committed. Transactions nest. Many writes are much faster inside one.
class Transaction {
 public:
  explicit Transaction(Database& database);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  void Commit();

 private:
  Database& database_;
  const std::lock_guard<std::recursive_mutex> lock_;
  const bool outermost_;
  bool committed_ = false;
};

}  // namespace qvsim
