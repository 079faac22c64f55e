// Files and paths on the PC. Failures are returned; those of the system come as the HRESULT of its
// error unless a function says otherwise.
#pragma once

#include <span>

#include "frame/bytes.h"
#include "frame/failure.h"
#include "platform/owners.h"

namespace qvapi {

constexpr QVRESULT SystemResult(DWORD win32_error) { return 0x80070000 | (win32_error & 0xFFFF); }

// Gives a missing file, a missing folder and a denied access their own codes. Others pass.
QVRESULT MapFileError(QVRESULT system_result);

bool IsDiskFull(QVRESULT system_result);

// An open file. One thread at a time.
class PcFile {
 public:
  enum class Mode {
    kRead,    // An existing file, which others may read too.
    kCreate,  // A new or emptied file, to read and write, and not shared.
    kUpdate,  // The same, but an existing file keeps its bytes.
  };

  // Failures go through MapFileError.
  QVRESULT Open(const String& path, Mode mode);
  void Close() { handle_.reset(); }
  bool is_open() const { return static_cast<bool>(handle_); }

  // Fills the buffer, or what the end of the file allows.
  QVRESULT ReadSome(std::span<uint8_t> buffer, size_t& bytes_read);

  // A short read is a failure.
  QVRESULT Read(std::span<uint8_t> buffer);
  QVRESULT Write(ByteView bytes);

  QVRESULT Seek(uint64_t offset);
  QVRESULT GetSize(uint64_t& size) const;
  QVRESULT Truncate(uint64_t size);

  // Becomes the time of creation, last access and last write.
  QVRESULT SetTimes(FILETIME utc);

 private:
  UniqueHandle handle_;
};

// A file of a unique name in the user's temporary folder, which is deleted when this goes.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  // Makes it, empty and closed. Once only. QV_ERR_FAILED when there is no temporary folder.
  QVRESULT Create(StringView prefix, StringView extension);

  const String& path() const { return path_; }

 private:
  String path_;
};

// A path cut after its last separator of either kind, or after a bare drive. Both parts point into
// the path, and either may be empty.
struct PcPathParts {
  StringView folder;
  StringView name;
};
PcPathParts SplitPcPath(StringView path);

// With a backslash between the two, unless the folder ends with a separator.
String JoinPcPath(StringView folder, StringView name);

// The path without the separators of either kind that end it.
StringView WithoutTrailingSeparators(StringView path);

// What follows the last full stop of a name; empty when there is none.
StringView ExtensionOf(StringView name);

// What precedes the last full stop of a name; the whole name when there is none.
StringView StemOf(StringView name);

enum class PcEntry { kMissing, kFile, kFolder };
PcEntry GetPcEntry(const String& path);

// A path beside `path` that names nothing yet: `path` with a letter and digits put before its end
// `kept_end` (which may be empty), the digits differing between threads. QV_ERR_OUT_OF_MEMORY,
// thrown, when every such name is taken.
String UnusedSiblingPath(StringView path, StringView kept_end = {});

// One level. An existing folder is a success.
QVRESULT CreatePcFolder(const String& path);

// Whether a name from outside, put after a PC folder, names an entry of that very folder: it holds
// no separator, colon or zero, and is more than full stops and blanks, which Windows would drop.
bool IsSafeName(StringView name);

// Whether Windows takes the name for a device in every folder, as it does "NUL" and "com1.txt".
bool IsDeviceName(StringView name);

inline bool IsSafePcName(StringView name) { return IsSafeName(name) && !IsDeviceName(name); }

}  // namespace qvapi
