#pragma once

#include "backup/core/user_files_handler.h"
#include "backup/handlers/user_files/run.h"

namespace qvapi {

// The work of RestoreByExtension. The phone is open, and `phone` lists its top-level folders.
// Throws what fails the pass, as SettleRestore decides it.
void RestoreListedFiles(UserFileRun& run, const PhoneListing& phone, DWORD sub_mask,
                        bool only_listed, std::span<const LocationPair> pairs);

}  // namespace qvapi
