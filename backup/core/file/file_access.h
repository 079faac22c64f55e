// The one reader and writer of backup files. docs/backup.md describes the format.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "backup/core/file/info_block.h"
#include "backup/core/file/sections.h"
#include "frame/retry.h"

namespace qvapi {

// Throws a failed write as QV_ERR_OUT_OF_MEMORY for a full disk, and as QV_ERR_REQUEST_FAILED
// otherwise.
void ThrowIfNotWritten(QVRESULT system_result);

// A phone file kept inside a section. A list of them ends with an empty folder.
struct FileRecord {
  String folder;
  String name;
  DWORD attributes = 0;
  FILETIME time{};
  String mime_type;
  Bytes data;
};

// One open backup file, with at most one open section and one sub-section in it. One thread at a
// time. A writer that is destroyed without Close leaves a file without a valid info block.
//
// Each function has one way to fail. Those that return a QVRESULT answer their failures as codes,
// which their callers branch on, and throw only when memory runs out. Those that return nothing,
// and Fields and GetSectionSize, throw them as a Failure. The readers of values (ReadByte to
// ReadString) and the other queries cannot fail: a read that fails gives 0 or the empty text.
// A failed write is QV_ERR_OUT_OF_MEMORY for a full disk and QV_ERR_REQUEST_FAILED otherwise, and
// may show only at EndSection.
//
// Reading or writing needs an open section. Without one nothing is read, written or moved, and each
// kind of call fails as its callers expect: the calls on a section's state (AbortSection, the
// sub-section calls, GetSectionSize and the setters of the section) with QV_ERR_FAILED, ReadAt with
// QV_ERR_NOT_INITIALIZED, and the other calls that read, write or end a section (Fields and
// EndSection included) with QV_ERR_FILE_READ. Skip answers QV_OK, the readers of values give 0 or
// the empty text, and GetSectionFlags and GetSectionFormat give 0.
class CFileAccess {
 public:
  enum class Mode { kRead = 1, kCreate = 2, kAppend = 3 };

  // The format word of a section that came from the phone's backup server.
  static constexpr DWORD kServerFormat = 2;

  // The client version decides the bits of the phone memories. A cancel of `cancel` ends the pause
  // before a second try to make room for a record's data; without one the pause runs its course.
  explicit CFileAccess(DWORD client_version = 0, const Cancellable* cancel = nullptr)
      : client_version_(client_version), cancel_(cancel) {}
  CFileAccess(const CFileAccess&) = delete;
  CFileAccess& operator=(const CFileAccess&) = delete;
  virtual ~CFileAccess() = default;

  // Whether the path names a file, existing or not, with a usable name in an existing folder.
  [[nodiscard]] static QVRESULT CheckPath(StringView path);
  [[nodiscard]] static QVRESULT CheckFileName(StringView name);

  // ---- The file.

  // Leaves the object closed when it fails.
  void Open(const String& path, Mode mode);

  // Ends an open section. A writer completes the file. It is closed whatever the result.
  [[nodiscard]] QVRESULT Close();

  [[nodiscard]] QVRESULT CheckIntegrity();

  const String& path() const { return path_; }
  DWORD client_version() const { return client_version_; }
  DWORD GetVersion() const { return version_; }
  const InfoBlock& info() const { return info_; }
  void SetDeviceInfo(DeviceIdentity device) { info_.device = std::move(device); }

  // Both in file order.
  std::vector<GUID> ListSections() const;
  std::vector<DWORD> ListSubSectionIds(const GUID& section) const;
  bool HasSection(const GUID& section) const { return ListedSection(section) != nullptr; }

  // ---- Sections. SectionWriter and SectionReader pair these calls.

  // QV_ERR_ALREADY_EXISTS when the file has such a section, QV_ERR_FAILED while one is open.
  void BeginSection(const GUID& section);

  // QV_ERR_FILE_READ when it is missing or damaged, QV_ERR_ALREADY_EXISTS while one is open.
  [[nodiscard]] QVRESULT FindSection(const GUID& section);

  // A new section ends at the position, and is dropped when it cannot be completed.
  [[nodiscard]] QVRESULT EndSection();

  // Cuts a new section off the file, and closes a found one.
  [[nodiscard]] QVRESULT AbortSection();

  // A new section has size 0 until it ends.
  uint64_t GetSectionSize() const {
    if (!section_) ThrowError(QV_ERR_FAILED);
    return section_->entry.size;
  }
  DWORD GetSectionFlags() const { return section_ ? section_->entry.flags : 0; }
  DWORD GetSectionFormat() const { return section_ ? section_->format : 0; }

  void SetSectionFlags(DWORD flags) { RequireSection(QV_ERR_FAILED).entry.flags = flags; }
  void MarkServerSection() { RequireSection(QV_ERR_FAILED).format = kServerFormat; }

  // Platform contents that the new section holds. The file names them only once it has ended well.
  void AddContentFlags(DWORD bits) { RequireSection(QV_ERR_FAILED).platform_contents |= bits; }

  uint64_t GetPosition() const { return position_; }

  // The bytes of the open section that follow the position.
  uint64_t GetRemaining() const;

  // Whether these bytes of the file lie in the data of the open section.
  bool SectionHolds(uint64_t offset, uint64_t count) const;

  // QV_ERR_FILE_CORRUPT beyond the end of the section.
  [[nodiscard]] QVRESULT Skip(uint64_t count);

  // ---- Sub-sections of the open section.

  // QV_ERR_ALREADY_EXISTS when the section has that id.
  void BeginSubSection(DWORD id);

  // Moves behind its id, or answers QV_ERR_NOT_FOUND.
  [[nodiscard]] QVRESULT FindSubSection(DWORD id);

  // Lists a new sub-section in its section. A found one needs no end, and nothing happens.
  void EndSubSection();

  // Moves back to the start of a new sub-section, so that what follows overwrites it.
  void AbortSubSection();

  // ---- Reading.

  // Reads from the position on, and throws QV_ERR_FILE_CORRUPT at the end of the section. This is
  // the way to read whatever has a stored length or count.
  FieldReader Fields();

  // These answer 0 or the empty text when they fail, as they do for a value that would end beyond
  // the open section.
  BYTE ReadByte() { return ReadOrZero(&FieldReader::U8); }
  WORD ReadWord() { return ReadOrZero(&FieldReader::U16); }
  DWORD ReadDWord() { return ReadOrZero(&FieldReader::U32); }
  String ReadString() { return ReadOrZero(&FieldReader::Text); }

  // QV_ERR_FAILED unless the buffer was filled. Neither takes an empty one: ReadBytes answers
  // QV_ERR_INVALID_PARAMETER for it, ReadAt QV_ERR_FILE_READ. ReadAt leaves the position alone.
  [[nodiscard]] QVRESULT ReadBytes(std::span<uint8_t> buffer);
  [[nodiscard]] QVRESULT ReadAt(uint64_t offset, std::span<uint8_t> buffer);

  // QV_ERR_FILE_CORRUPT for a record that leaves the section. With QV_ERR_OUT_OF_MEMORY, the record
  // lacks only its data and the next one can be read: room for the data is asked for again once,
  // after a pause in which other work may give memory back. A cancel ends that pause, and the
  // answer is then QV_ERR_CANCELLED, with the record as for QV_ERR_OUT_OF_MEMORY.
  [[nodiscard]] QVRESULT ReadFileRecord(FileRecord& record);

  // ---- Writing.

  void WriteByte(BYTE value) { WriteBytes(ByteWriter().U8(value).view()); }
  void WriteWord(WORD value) { WriteBytes(ByteWriter().U16(value).view()); }
  void WriteDWord(DWORD value) { WriteBytes(ByteWriter().U32(value).view()); }
  void WriteBytes(ByteView bytes);

  // QV_ERR_INVALID_PARAMETER for more than 65535 units.
  void WriteString(StringView text);
  void WriteFileRecord(const FileRecord& record);

  // Leaves the position alone, and answers the system's own result.
  [[nodiscard]] QVRESULT WriteAt(uint64_t offset, ByteView bytes);

  // The same, with the failures of the other writes.
  void RewriteAt(uint64_t offset, ByteView bytes) {
    RequireSection(QV_ERR_FILE_READ);
    Store(offset, bytes);
  }

  // Moves back to an earlier position: in a new section, so that what follows overwrites the rest;
  // in a found one, so that it is read again.
  void TakeBackTo(uint64_t position) { position_ = std::min(position_, position); }

 private:
  static constexpr DWORD kCurrentVersion = 4;

  struct OpenSection {
    SectionEntry entry;
    bool is_new = false;
    DWORD format = 0;
    DWORD platform_contents = 0;
    uint64_t end = 0;                        // Of a found section.
    std::map<DWORD, uint64_t> offset_of_id;  // Of the entry's sub-sections.
    std::optional<SubSectionEntry> new_sub_section;
  };

  template <class Value>
  Value ReadOrZero(Value (FieldReader::*read)()) {
    Value value{};
    FieldReader reader(file_, position_, SectionEnd(), QV_ERR_FAILED);
    CodeOfFailure([&] { value = (reader.*read)(); });
    return value;
  }

  void ReadHeader();
  void WriteEmptyHeader();
  void Complete();
  void CompleteSection();
  void Store(uint64_t offset, ByteView bytes);
  void Forget();
  const SectionEntry* ListedSection(const GUID& section) const;
  OpenSection& RequireSection(QVRESULT otherwise);
  uint64_t SectionEnd() const;

  const DWORD client_version_;
  const Cancellable* const cancel_;
  BufferedFile file_;
  String path_;
  bool writing_ = false;
  uint64_t position_ = 0;
  DWORD version_ = kCurrentVersion;
  uint64_t info_offset_ = 0;
  InfoBlock info_;
  std::optional<OpenSection> section_;
};

// A new section, which is dropped unless it is committed. Both steps throw.
class SectionWriter {
 public:
  SectionWriter(CFileAccess& file, const GUID& section) : file_(file) {
    file_.BeginSection(section);
  }
  SectionWriter(const SectionWriter&) = delete;
  SectionWriter& operator=(const SectionWriter&) = delete;
  ~SectionWriter() {
    // Its only failure is a section that is no longer open, which leaves nothing to drop.
    if (open_) CleanUp([&] { static_cast<void>(file_.AbortSection()); });
  }

  void Commit() {
    open_ = false;
    ThrowIfFailed(file_.EndSection());
  }

 private:
  CFileAccess& file_;
  bool open_ = true;
};

// Keeps a section open for reading. Throws what FindSection answers.
class SectionReader {
 public:
  SectionReader(CFileAccess& file, const GUID& section) : file_(file) {
    ThrowIfFailed(file_.FindSection(section));
  }
  SectionReader(const SectionReader&) = delete;
  SectionReader& operator=(const SectionReader&) = delete;
  ~SectionReader() {
    // A found section ends well; it fails only when it is no longer open, and then it is closed.
    CleanUp([&] { static_cast<void>(file_.EndSection()); });
  }

 private:
  CFileAccess& file_;
};

}  // namespace qvapi
