// Data that is too large for memory goes through a temporary file, in chunks.
#pragma once

#include "backup/core/file/user_file_index.h"
#include "backup/core/handler_base.h"

namespace qvapi {

inline constexpr DWORD kLargeFileSize = 5'000'000;
inline constexpr size_t kChunkSize = 8'000'000;

// Hands the first `size` bytes of a file to `consume`, and answers the failure of a read once more
// than `tolerated_failures` have failed. A cancel is thrown, as is whatever `consume` throws.
QVRESULT ReadInChunks(const CDEHandlerBase& handler, PcFile& file, uint64_t size,
                      const std::function<void(ByteView)>& consume, int tolerated_failures = 0);

// Creates `temporary` with the data and the time of a stored file, whose section is open in
// `source`. `on_chunk` hears of each piece. Throws its failure, and a cancel of `handler`.
void FillTemporaryFile(
    const CDEHandlerBase& handler, CFileAccess& source, const UFFileEntry& entry,
    TemporaryFile& temporary, const std::function<void()>& on_chunk = [] {});

}  // namespace qvapi
