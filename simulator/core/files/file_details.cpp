#include "simulator/core/files/file_details.h"

namespace qvsim {

FileDetailsTable::FileDetailsTable(Database& database) : database_(database) {
  database_.Execute(R"(
    CREATE TABLE IF NOT EXISTS file_details (
      folder TEXT, name TEXT, attributes INTEGER, modified INTEGER, mime_type TEXT,
      reported_name TEXT, reported_size INTEGER, reported_file_count INTEGER, rank INTEGER,
      PRIMARY KEY (folder, name));
    CREATE INDEX IF NOT EXISTS file_aliases ON file_details (folder)
      WHERE reported_name IS NOT NULL)");
}

namespace {

constexpr const char* kDetailColumns =
    "attributes, modified, mime_type, reported_name, reported_size, reported_file_count, rank";

// The columns of kDetailColumns, from `first` on.
FileDetails DetailsOf(const Rows& row, int first) {
  enum { kAttributes, kModified, kMimeType, kName, kSize, kFileCount, kRank };
  const auto null = [&](int column) { return row.IsNull(first + column); };
  FileDetails details;
  if (!null(kAttributes)) details.attributes = row.Word(first + kAttributes);
  if (!null(kModified)) details.modified = ToFileTime(row.Integer(first + kModified));
  if (!null(kMimeType)) details.mime_type = row.Text(first + kMimeType);
  if (!null(kName)) details.reported_name = row.Text(first + kName);
  if (!null(kSize)) details.reported_size = row.Word(first + kSize);
  if (!null(kFileCount)) details.reported_file_count = row.Word(first + kFileCount);
  if (!null(kRank)) details.rank = static_cast<int>(row.Integer(first + kRank));
  return details;
}

}  // namespace

FileDetails FileDetailsTable::Get(StringView folder, StringView name) {
  Rows row = database_.Query(
      std::string("SELECT ") + kDetailColumns + " FROM file_details WHERE folder = ? AND name = ?",
      folder, name);
  return row.Next() ? DetailsOf(row, 0) : FileDetails();
}

std::map<String, FileDetails> FileDetailsTable::InFolder(StringView folder) {
  Rows rows = database_.Query(
      std::string("SELECT name, ") + kDetailColumns + " FROM file_details WHERE folder = ?",
      folder);
  std::map<String, FileDetails> details;
  while (rows.Next()) details.emplace(rows.Text(0), DetailsOf(rows, 1));
  return details;
}

std::vector<FileDetailsTable::Alias> FileDetailsTable::Aliases(StringView folder) {
  Rows rows = database_.Query(
      "SELECT reported_name, name FROM file_details INDEXED BY file_aliases"
      " WHERE folder = ? AND reported_name IS NOT NULL",
      folder);
  std::vector<Alias> aliases;
  while (rows.Next()) aliases.push_back({rows.Text(0), rows.Text(1)});
  return aliases;
}

void FileDetailsTable::Update(StringView folder, StringView name, const FileDetails& details) {
  std::optional<int64_t> modified;
  if (details.modified) modified = ToSeconds(*details.modified);
  database_.Run(R"(
    INSERT INTO file_details VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9) ON CONFLICT DO UPDATE SET
      attributes = coalesce(?3, attributes), modified = coalesce(?4, modified),
      mime_type = coalesce(?5, mime_type), reported_name = coalesce(?6, reported_name),
      reported_size = coalesce(?7, reported_size),
      reported_file_count = coalesce(?8, reported_file_count), rank = coalesce(?9, rank))",
                folder, name, details.attributes, modified, details.mime_type,
                details.reported_name, details.reported_size, details.reported_file_count,
                details.rank);
}

void FileDetailsTable::ForgetContents(StringView folder, StringView name) {
  database_.Run(
      "UPDATE file_details SET attributes = NULL, mime_type = NULL, reported_size = NULL"
      " WHERE folder = ? AND name = ?",
      folder, name);
}

void FileDetailsTable::Remove(StringView folder, StringView name) {
  database_.Run("DELETE FROM file_details WHERE (folder = ? AND name = ?) OR folder = ?", folder,
                name, KeyOf(folder, name));
}

void FileDetailsTable::Rename(StringView folder, StringView name, StringView new_name) {
  Transaction transaction(database_);
  database_.Run(
      "UPDATE OR REPLACE file_details SET name = ?3, reported_name = NULL"
      " WHERE folder = ?1 AND name = ?2",
      folder, name, new_name);
  database_.Run(
      "UPDATE OR REPLACE file_details SET folder = ?2 || substr(folder, length(?1) + 1)"
      " WHERE substr(folder, 1, length(?1)) = ?1",
      KeyOf(folder, name), KeyOf(folder, new_name));
  transaction.Commit();
}

}  // namespace qvsim
