// Where on the phone the files of a section can go.
#pragma once

#include "backup/handlers/user_files/run.h"

namespace qvapi {

struct UFRestoreTarget {
  const Memory* memory;
  String folder;
  uint64_t free_bytes;
};

using TargetList = std::vector<UFRestoreTarget>;

// The first target with room for a file; null when there is none. Only a content-type restore
// minds the room.
UFRestoreTarget* ChooseTarget(TargetList& targets, DWORD size, bool content_restore);

// Its functions throw the failures that end the restore.
class TargetFinder {
 public:
  // `phone` lists the top-level folders.
  TargetFinder(UserFileRun& run, const PhoneListing& phone) : run_(run), phone_(phone) {}

  // Best first, until they have room for `bytes`. Nothing when there is none because the phone did
  // not tell its free space.
  std::optional<TargetList> Find(const Memory& section, uint64_t bytes);

  // The target folder of this very memory, if the phone has it and it is not full.
  std::optional<String> RootOf(const Memory& memory);

 private:
  TargetList FindByCandidates(const Memory& section, uint64_t bytes);
  TargetList FindOnLegacyPhone(const Memory& section);
  std::optional<uint64_t> FreeSpace(StringView type, bool refresh);
  String TargetFolder(const VEXUAPI_FOLDER_CONTENT& top);
  String FolderForOtherPhone(const String& parent);

  UserFileRun& run_;
  const PhoneListing& phone_;
  bool refresh_ = true;  // Not right after a search that has failed.
  bool query_failed_ = false;
};

}  // namespace qvapi
