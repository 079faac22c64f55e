#include "backup/handlers/common/large_file.h"

#include "frame/date_time.h"

namespace qvapi {
namespace {

// The years that the phone's file system can hold.
constexpr WORD kFirstYear = 1980;
constexpr WORD kLastYear = 2038;

}  // namespace

QVRESULT ReadInChunks(const CDEHandlerBase& handler, PcFile& file, uint64_t size,
                      const std::function<void(ByteView)>& consume, int tolerated_failures) {
  Bytes chunk;
  for (uint64_t done = 0; done < size;) {
    handler.ThrowIfCancelled();
    chunk.resize(static_cast<size_t>(std::min<uint64_t>(kChunkSize, size - done)));
    QVRESULT result = file.Seek(done);
    if (Succeeded(result)) result = file.Read(chunk);
    if (Succeeded(result)) {
      consume(chunk);
      done += chunk.size();
    } else if (tolerated_failures-- == 0) {
      return result;
    }
  }
  return QV_OK;
}

void FillTemporaryFile(const CDEHandlerBase& handler, CFileAccess& source, const UFFileEntry& entry,
                       TemporaryFile& temporary, const std::function<void()>& on_chunk) {
  PcFile copy;
  ThrowIfFailed(temporary.Create(QVTEXT("TFR"), QVTEXT(".tmp")));
  ThrowIfFailed(copy.Open(temporary.path(), PcFile::Mode::kUpdate));
  ReadFileData(source, entry, kChunkSize, [&](ByteView chunk) {
    handler.ThrowIfCancelled();
    ThrowIfFailed(copy.Write(chunk));
    on_chunk();
  });
  const WORD year = UInt64ToSystemTime(FileTimeToUInt64(entry.time)).wYear;
  if (year >= kFirstYear && year <= kLastYear) copy.SetTimes(entry.time);
}

}  // namespace qvapi
