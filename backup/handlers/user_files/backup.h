// The two backups of user files. Each opens the phone, writes a section for every memory of which
// it could store a file, and adds those files to `stored`. What they throw ends the pass, and the
// section being written is then dropped.
#pragma once

#include "backup/core/user_files_handler.h"
#include "backup/handlers/user_files/run.h"
#include "backup/handlers/user_files/stored_files.h"

namespace qvapi {

// `memories` as ChosenMemories gives them.
void BackUpMemories(UserFileRun& run, DWORD memories, StoredFiles& stored);

void BackUpChosenFiles(UserFileRun& run, std::span<const ChosenFile> files, StoredFiles& stored);

}  // namespace qvapi
