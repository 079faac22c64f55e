#include "backup/core/file/buffered_file.h"

#include <algorithm>

namespace qvapi {

QVRESULT BufferedFile::Open(const String& path, PcFile::Mode mode) {
  Close();
  const QVRESULT result = file_.Open(path, mode);
  return Failed(result) ? result : file_.GetSize(size_);
}

bool BufferedFile::Read(uint64_t offset, std::span<uint8_t> buffer) {
  if (offset > size_ || buffer.size() > size_ - offset || Failed(Flush())) return false;
  if (buffer.empty()) return true;
  if (buffer.size() >= kBufferSize) return ReadThrough(offset, buffer);

  if (offset < cached_.offset || offset + buffer.size() > cached_.end()) {
    cached_.offset = offset;
    cached_.bytes.resize(static_cast<size_t>(std::min<uint64_t>(kBufferSize, size_ - offset)));
    if (!ReadThrough(offset, cached_.bytes)) {
      // What could not be read may lie beyond the bytes that are wanted.
      cached_.bytes.clear();
      return ReadThrough(offset, buffer);
    }
  }
  std::copy_n(&cached_.bytes[static_cast<size_t>(offset - cached_.offset)], buffer.size(),
              buffer.data());
  return true;
}

QVRESULT BufferedFile::Write(uint64_t offset, ByteView bytes) {
  cached_.bytes.clear();
  if (offset != pending_.end() || pending_.bytes.size() + bytes.size() > kBufferSize) {
    if (const QVRESULT result = Flush(); Failed(result)) return result;
    pending_.offset = offset;
  }
  if (bytes.size() <= kBufferSize) {
    pending_.bytes.insert(pending_.bytes.end(), bytes.begin(), bytes.end());
  } else if (const QVRESULT result = WriteThrough(offset, bytes); Failed(result)) {
    return result;
  }
  size_ = std::max(size_, offset + bytes.size());
  return QV_OK;
}

QVRESULT BufferedFile::Flush() {
  if (pending_.bytes.empty()) return QV_OK;
  const QVRESULT result = WriteThrough(pending_.offset, pending_.bytes);
  if (Succeeded(result)) pending_.bytes.clear();
  return result;
}

QVRESULT BufferedFile::Truncate(uint64_t size) {
  cached_.bytes.clear();
  if (pending_.end() > size) {
    pending_.bytes.resize(static_cast<size_t>(size - std::min(size, pending_.offset)));
  }
  size_ = size;
  return file_.Truncate(size);
}

bool BufferedFile::ReadThrough(uint64_t offset, std::span<uint8_t> buffer) {
  return Succeeded(file_.Seek(offset)) && Succeeded(file_.Read(buffer));
}

QVRESULT BufferedFile::WriteThrough(uint64_t offset, ByteView bytes) {
  const QVRESULT result = file_.Seek(offset);
  return Failed(result) ? result : file_.Write(bytes);
}

}  // namespace qvapi
