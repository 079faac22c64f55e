// What a phone knows of its files beyond what the host's folders hold.
#pragma once

#include <map>

#include "simulator/core/phone/database.h"

namespace qvsim {

// What is left out stays as it is, or has its default.
struct FileDetails {
  std::optional<DWORD> attributes;
  std::optional<FILETIME> modified;  // UTC.
  std::optional<String> mime_type;

  // For tests: what the phone claims. It also finds the entry by the name that it claims.
  std::optional<String> reported_name;
  std::optional<DWORD> reported_size;        // Of a file; a read gives the true size.
  std::optional<DWORD> reported_file_count;  // Of a folder's tree.
  std::optional<int> rank;                   // Listings go by rank, which is 0, and then by name.
};

// Entries are named as the host has them, and folders by a key that ends with a slash.
class FileDetailsTable {
 public:
  struct Alias {
    String reported_name;
    String name;
  };

  explicit FileDetailsTable(Database& database);

  FileDetails Get(StringView folder, StringView name);
  std::map<String, FileDetails> InFolder(StringView folder);  // By name, in one query.
  std::vector<Alias> Aliases(StringView folder);
  void Update(StringView folder, StringView name, const FileDetails& details);
  void ForgetContents(StringView folder, StringView name);  // The file is being replaced.

  // These take along what lies below a folder.
  void Remove(StringView folder, StringView name);
  void Rename(StringView folder, StringView name, StringView new_name);

  static String KeyOf(StringView folder, StringView name) { return Concat(folder, name, '/'); }

 private:
  Database& database_;
};

}  // namespace qvsim
