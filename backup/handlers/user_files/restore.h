#pragma once

#include "backup/core/user_file_rules.h"
#include "backup/handlers/user_files/run.h"

namespace qvapi {

// Opens the phone and restores the memories that the sub-mask chooses. Each file goes to the memory
// it came from, to another one, or else to the PC. Throws what fails the pass, as SettleRestore
// decides it.
void RestoreMemories(UserFileRun& run, DWORD sub_mask, const ExtensionFilter& filter);

// Once a section has been restored, only an interruption fails a restore.
inline QVRESULT SettleRestore(QVRESULT result, bool restored_any) {
  return restored_any && !IsInterruption(result) ? QV_OK : result;
}

}  // namespace qvapi
