// The records of the secure-backup section; docs/backup.md has the layout. Each reader throws
// QV_ERR_FILE_CORRUPT for a record that reaches past the section's end, its data included.
#pragma once

#include "backup/core/file/user_file_index.h"
#include "backup/handlers/mav_secure/owners.h"

namespace qvapi {

inline constexpr WORD kSecureFormat = 2;

inline constexpr DWORD kOwnersId = 0x1001;
inline constexpr DWORD kPublicFilesId = 0x1008;

// The sub-section that holds all data of one transfer-data type.
struct DataPass {
  DWORD id;
  int data_type;
};

inline constexpr DataPass kSystemFilesPass = {0x1002, DUBREX_DATA_SYSTEM_FILES};
inline constexpr DataPass kActivePass = {0x1004, DUBREX_DATA_ACTIVE};
inline constexpr DataPass kPassivePass = {0x1006, DUBREX_DATA_PASSIVE};

void WriteOwnerChain(CFileAccess& file, const OwnerChain& chain);
OwnerChain ReadOwnerChain(CFileAccess& file);

// What precedes the data of one owner on one drive.
struct DataRecord {
  String uid;
  String type;
  String data_type;
  String drive;
  uint64_t size = 0;
};

void WriteDataHead(CFileAccess& file, const DataRecord& record);
void WriteEndOfData(CFileAccess& file);

// Calls `visit` with the position at the data of each record, of which it may read any part, for as
// long as it answers true.
void ForEachDataRecord(CFileAccess& file, WORD format,
                       const std::function<bool(const DataRecord&)>& visit);

// A public file within the backup file.
struct StoredPublicFile {
  UFFileEntry entry;
  String mime_type;
};

// What precedes its data. In place of a file that could not be read there is only the failure.
void WritePublicFileHead(CFileAccess& file, const StoredPublicFile& stored);

// Moves past the data. Nothing for the record of a failure.
std::optional<StoredPublicFile> ReadPublicFile(CFileAccess& file);

}  // namespace qvapi
