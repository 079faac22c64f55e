// Whole phone files between the phone and the backup file, as file records. Each answers the
// phone's result, and throws a lost phone, a cancel and what the backup file's reads and writes
// throw.
#pragma once

#include <functional>

#include "backup/handlers/kel/pass.h"

namespace qvapi {

// File-name patterns, which are case-sensitive: "name", "*.ext" or "name.*".
using MaskList = std::span<const StringView>;

bool MatchesMask(StringView name, MaskList masks);

// Writes the files directly in `folder`, but those that a mask matches, as records, and adds their
// number to `count`. A file that cannot be read is reported, and skipped unless
// `stop_at_unreadable`. Throws a failed write.
QVRESULT StoreFolderFiles(KelPass& pass, StringView folder, MaskList masks, DWORD part,
                          DWORD& count, bool stop_at_unreadable = false);

// The same for every file of a tree, each with its own folder. A file that cannot be read is
// reported and skipped, unless the pass's filter keeps its failure, which is thrown.
void StoreListingFiles(KelPass& pass, const VEXUAPI_FOLDER_CONTENT& tree, DWORD part, DWORD& count);

// Writes the path of each folder below the tree's top, a parent before its children, and adds
// their number to `count`.
void WriteFolderPaths(KelPass& pass, const VEXUAPI_FOLDER_CONTENT& tree, DWORD& count);

// Deletes every file in and below the folder, and the folders below it.
QVRESULT ClearPhoneFolder(KelPass& pass, StringView folder);

// Lists the whole tree of a folder, with its files.
QVRESULT ListPhoneFolder(KelPass& pass, StringView folder, PhoneListing& tree);

// How a restore treats a record's folder that the phone lacks.
enum class FolderMode { kAsIs, kCreate };

// Writes a stored file back to the folder that its record names, and adds its path to `written`.
QVRESULT RestoreStoredFile(KelPass& pass, const FileRecord& record, FolderMode mode,
                           std::vector<String>& written);

// Deletes the files of each folder that are not in `written`. The masks spare files of the first
// folder alone. Folders and names compare without regard to ASCII case.
void RemoveUnrestoredFiles(KelPass& pass, std::span<const String> folders,
                           std::span<const String> written, MaskList masks);

// Checks that the `count` records that follow lie within the section, and moves past them.
// Throws QV_ERR_FILE_CORRUPT otherwise. Answers the number of files that the list holds, which is
// less than `count` when an empty record ends it early.
DWORD CheckFileRecords(CFileAccess& file, DWORD count);

// Reads `count` stored files, which the caller has checked, and hands each to `restore` while it
// and FilterResult answer 0. An empty folder ends the list. Answers the last result.
QVRESULT ForEachStoredFile(KelPass& pass, DWORD count, DWORD part,
                           const std::function<QVRESULT(const FileRecord&)>& restore);

}  // namespace qvapi
