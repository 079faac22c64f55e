// The records of the content-type sections, as they lie in a backup file. One reader and one
// writer serve the backup, the restore, the item find and the converter of older files.
//
// Size words are stored as the 32-bit records have them, so that files move between builds.
#pragma once

#include <qvapi/content_items.h>

#include <array>
#include <vector>

#include "backup/core/file/file_access.h"

namespace qvapi {

inline constexpr DWORD kStoredVersitSize = 16;
inline constexpr DWORD kStoredNoteSize = 8;
inline constexpr DWORD kStoredMessageSize = 44;
inline constexpr DWORD kStoredAddressSize = 12;
inline constexpr size_t kStoredDateSize = 20;

// Whether a reader keeps the data of a record or only notes where it lies.
enum class RecordData { kTake, kSkip };

struct VersitRecord {
  DWORD size = kStoredVersitSize;
  DWORD kind = 0;  // The second word of CA_DATA_VERSIT, as the content gave it.
  Bytes data;      // Empty when skipped.
  uint64_t data_offset = 0;
  DWORD length = 0;
};

struct NoteRecord {
  DWORD size = kStoredNoteSize;
  String text;
  uint64_t text_offset = 0;  // Of its first unit.
};

struct StoredAddress {
  DWORD size = 0;
  DWORD kind = 0;
  String text;
};

// A multimedia message: CA_DATA_MMS with its lists inline.
struct MessageRecord {
  DWORD size = kStoredMessageSize;
  DWORD status = 0;
  std::vector<StoredAddress> addresses;
  std::array<uint8_t, kStoredDateSize> date{};  // A CA_DATA_DATE, size word first.
  Bytes data;
  uint64_t data_offset = 0;
  DWORD length = 0;
};

// A caller group's sub-section. Members are 1-based positions among the stored contacts.
struct GroupRecord {
  String name;
  std::vector<DWORD> members;
  uint64_t members_offset = 0;
};

// The head of a folder sub-section: the name, or a bookmark folder's path, and its record count.
struct FolderHead {
  String name;
  DWORD count = 0;
};

// ---- Writing into the open section. Each throws what the file's writes throw.

void WriteVersitRecord(CFileAccess& file, DWORD kind, ByteView data);
void WriteNoteRecord(CFileAccess& file, StringView text);
void WriteMessageRecord(CFileAccess& file, const CA_DATA_MMS& message);
void WriteGroupRecord(CFileAccess& file, StringView name, std::span<const DWORD> members);

// Writes a folder's head with its listed count. Answers where the count lies, for EndFolder.
uint64_t WriteFolderHead(CFileAccess& file, StringView name, DWORD count);

// Ends the folder's sub-section, its count lowered to the records stored when fewer than listed.
void EndFolder(CFileAccess& file, uint64_t count_at, size_t listed, DWORD stored);

// ---- Reading from the file's position in the open section. Each throws QV_ERR_FILE_CORRUPT for
// a record that reaches past the end of the section, before it allocates anything.

VersitRecord ReadVersitRecord(CFileAccess& file, RecordData mode = RecordData::kTake);
NoteRecord ReadNoteRecord(CFileAccess& file, RecordData mode = RecordData::kTake);
MessageRecord ReadMessageRecord(CFileAccess& file, RecordData mode = RecordData::kTake);
GroupRecord ReadGroupRecord(CFileAccess& file, RecordData mode = RecordData::kTake);
FolderHead ReadFolderHead(CFileAccess& file);

// The records of a counted list, whose number is the section's flags word. The listed count that
// leads the data is dropped.
template <class Record>
std::vector<Record> ReadCountedList(CFileAccess& file, Record (*read)(CFileAccess&, RecordData),
                                    RecordData mode = RecordData::kTake) {
  file.Fields().U32();
  const DWORD count = file.GetSectionFlags();
  std::vector<Record> records;
  for (DWORD i = 0; i < count; ++i) records.push_back(read(file, mode));
  return records;
}

// A record's date, or the FILETIME 0 when it is no date.
FILETIME MessageTime(const MessageRecord& message);

// Rebuilds what the content layer takes. The record keeps the data that the result points to.
CA_DATA_VERSIT VersitData(VersitRecord& record);

}  // namespace qvapi
