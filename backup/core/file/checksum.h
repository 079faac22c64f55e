#pragma once

#include "backup/core/file/buffered_file.h"

namespace qvapi {

// The checksum of a backup file's bytes before `end`. It resembles CRC-32 and is not: stored files
// depend on each of its oddities (docs/backup.md). Throws QV_ERR_FILE_CORRUPT when a read fails.
uint32_t ComputeCrc(BufferedFile& file, uint64_t end);

}  // namespace qvapi
