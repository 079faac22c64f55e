// A calendar stored folder by folder, mapped onto the phone's calendar folders by name.
#pragma once

#include <vector>

#include "backup/handlers/content_type/records.h"

namespace qvapi {

// A stored calendar folder. The first of a section is the default calendar.
struct BackupFolder {
  DWORD id = 0;  // Of its sub-section.
  bool is_default = false;
  String name;
  std::vector<VersitRecord> entries;
};

// A phone folder that receives entries: the phone's folders in their order, then those created.
struct PhoneFolder {
  DWORD id = 0;
  bool is_default = false;
  String name;
  std::vector<DWORD> mapped;  // Sub-section ids, in the order they were assigned.
};

// Assigns to the phone folder what it takes of `left`, which loses it: on a flat phone all of
// them; else the first of the same name, ignoring case, and failing that the default calendar to
// a default folder.
void MapBackupFolders(PhoneFolder& phone, bool flat, std::vector<const BackupFolder*>& left);

// Creates phone folders through the phone's content.
class FolderMaker {
 public:
  // Buffers a creation. A refusal is a failure.
  virtual QVRESULT Create(StringView name) = 0;

  // Commits the creations, and answers for each its new folder id, or its failure.
  struct Made {
    DWORD folder_id = 0;
    QVRESULT result = QV_OK;
  };
  virtual QVRESULT Commit(std::vector<Made>& made) = 0;

 protected:
  ~FolderMaker() = default;
};

// Creates a folder for each stored folder left, but for the default calendar, which is dropped.
// What cannot be created goes to the phone's default calendar, when there is one. Answers the
// result of the commit; `left` is empty afterwards.
QVRESULT CreateMissingFolders(FolderMaker& maker, std::vector<const BackupFolder*>& left,
                              std::vector<PhoneFolder>& phone);

}  // namespace qvapi
