// The section of one memory's user files: their bytes back to back, and then an index of them.
#pragma once

#include <functional>
#include <vector>

#include "backup/core/file/file_access.h"

namespace qvapi {

inline constexpr DWORD kUserFileDataId = 0x1001;
inline constexpr DWORD kUserFileIndexId = 0x1002;

struct UFFileEntry {
  String folder;  // On the phone, with its final backslash.
  String name;
  DWORD attributes = 0;
  FILETIME time{};
  DWORD size = 0;
  DWORD head = 0;       // HeadOf its data.
  uint64_t offset = 0;  // Of its data in the backup file.
  const Memory* memory = nullptr;

  String path() const { return folder + name; }
};

using UFFileList = std::vector<UFFileEntry>;

// The first four bytes, or 0 when there are fewer.
DWORD HeadOf(ByteView data);

uint64_t TotalSize(const UFFileList& entries);

// Writes one such section. The data of its files goes through the file's own WriteBytes. The
// section is dropped unless it is committed. Everything throws.
class UserFileSectionWriter {
 public:
  UserFileSectionWriter(CFileAccess& file, const Memory& memory);

  // Lists a file whose data has been written.
  void Add(UFFileEntry entry);

  // Writes the index and answers its entries. QV_ERR_NOT_FOUND when there are none.
  UFFileList Commit();

 private:
  CFileAccess& file_;
  const Memory& memory_;
  SectionWriter section_;
  UFFileList entries_;
};

// Needs that no section is open. Throws what FindSection and FindSubSection answer,
// QV_ERR_BAD_FILE_FORMAT for an unknown version, and QV_ERR_FILE_CORRUPT. The entries' offsets and
// sizes are not tested here.
UFFileList ReadFileIndex(CFileAccess& file, const Memory& memory);

// The entries of all memories in the order of kMemories. A damaged section adds none.
UFFileList ReadAllFileIndexes(CFileAccess& file);

// Throws QV_ERR_FILE_CORRUPT unless the entry's data lies in the open section.
void RequireFileData(const CFileAccess& file, const UFFileEntry& entry);

// Hands the data to `consume` in pieces of at most `chunk_size`, and an empty file in none. The
// entry's section must be open. Throws what RequireFileData does and ReadAt answers.
void ReadFileData(CFileAccess& file, const UFFileEntry& entry, size_t chunk_size,
                  const std::function<void(ByteView)>& consume);

}  // namespace qvapi
