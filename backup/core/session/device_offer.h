// What a phone offers for backing up.
#pragma once

#include <vector>

#include "backup/core/backup_device.h"
#include "backup/core/file/sections.h"

namespace qvapi {

struct MemorySurvey {
  QVRESULT result = QV_OK;  // After a failure, the rest is what was learnt before it.
  DWORD bits = 0;
  std::vector<DE_FILE_SECTION_INFO> memories;  // Those that told their size.
};

// Answers its failure as the survey's result, since a caller may use what was learnt before it;
// the failure of one memory that the operation's filter only reports does not end the survey.
MemorySurvey CheckDeviceMemory(const BackupDevice& device, DWORD client_version, bool skip_cards,
                               CVEXUFSNotify& listener);

// Fills the caller's record. When it throws, the record keeps what was filled.
void DescribeDevice(const BackupDevice& device, DWORD client_version, CVEXUFSNotify& listener,
                    DE_DEVICE_INFO& record);

}  // namespace qvapi
