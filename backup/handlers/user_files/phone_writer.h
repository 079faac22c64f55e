// What both restores do to put a stored file onto the phone. Everything here throws its failure,
// and needs the entry's section open.
#pragma once

#include "backup/core/file/user_file_index.h"
#include "backup/handlers/user_files/run.h"

namespace qvapi {

// A file up to this size is not worth asking the phone about.
inline constexpr DWORD kLargestUncheckedFile = 1024;

// The phone's own city data, which must not be overwritten.
bool IsCitiesFolder(StringView folder);

// Gives the folder its final backslash. QV_ERR_BAD_FILE_NAME for an entry that would lead out of
// its target.
void RequireSafeEntry(UFFileEntry& entry);

// QV_ERR_FILE_CORRUPT unless the data lies in the section and begins as the index says.
void RequireIntactData(CFileAccess& file, const UFFileEntry& entry);

// Smartphones refuse a folder that ends with a full stop.
void CleanFolder(const BackupDevice& device, String& folder);

// The phone folder for a stored one: its old place when that lies within `target`, and otherwise
// the same path below `target`.
String PlaceBelow(const String& target, StringView stored_folder);

// The name under which to write the entry; nothing when the phone has the file already (its size,
// and its time to a card's two-second step). With `protect`, another file of that name is spared
// by taking "name_(1)", "name_(2)" and so on, and it is a failure when the phone does not tell
// whether a name is taken.
std::optional<String> ChooseFileName(UserFileRun& run, const UFFileEntry& entry, StringView folder,
                                     bool protect);

// `on_chunk` hears of each piece of a large file as it is read.
void WriteToPhone(
    UserFileRun& run, const UFFileEntry& entry, const String& name, StringView folder,
    const std::function<void()>& on_chunk = [] {});

}  // namespace qvapi
