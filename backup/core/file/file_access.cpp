#include "backup/core/file/file_access.h"

#include "backup/core/file/checksum.h"
#include "platform/clock.h"

namespace qvapi {
namespace {

constexpr GUID kMagic = {
    0xFC3352CC, 0x2CE9, 0x4818, {0xAF, 0xE3, 0x36, 0x30, 0x1A, 0x39, 0x40, 0x06}};
constexpr uint64_t kHeaderSize = 116;
constexpr uint64_t kSmallestFile = 100;
constexpr uint64_t kTrailerSize = 12;
constexpr uint64_t kSectionHeaderSize = 44;
constexpr DWORD kFirstVersionWithChecksum = 4;
constexpr DWORD kLastOlderContentFormat = 3;  // Such a file begins with its format, from 1 on.
constexpr QVRESULT kNoMemory[] = {QV_ERR_OUT_OF_MEMORY};
constexpr RetryRule kAllocateAgainOnce = {kNoMemory, 3'000, 1};

Bytes EncodeSectionHeader(const SectionEntry& section, DWORD format) {
  ByteWriter writer;
  PutGuid(writer, section.guid);
  writer.U64(section.size).U32(section.flags).U32(format);
  return writer.Zeros(kSectionHeaderSize - writer.size()).Take();
}

bool TryResize(Bytes& bytes, size_t size) {
  try {
    bytes.resize(size);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

void ThrowIfNotWritten(QVRESULT system_result) {
  if (Succeeded(system_result)) return;
  ThrowError(IsDiskFull(system_result) ? QV_ERR_OUT_OF_MEMORY : QV_ERR_REQUEST_FAILED);
}

QVRESULT CFileAccess::CheckFileName(StringView name) {
  constexpr StringView kForbidden = QVTEXT("\\/:*?\"<>|\r\n\t\v\f\b\a");
  const bool usable = IsSafeName(name) && name.front() != '.' && name.back() != ' ' &&
                      name.find_first_of(kForbidden) == StringView::npos;
  return usable ? QV_OK : QV_ERR_BAD_FILE_NAME;
}

QVRESULT CFileAccess::CheckPath(StringView path) {
  constexpr StringView kLongPathPrefix = QVTEXT("\\\\?\\");
  const size_t prefix = path.starts_with(kLongPathPrefix) ? kLongPathPrefix.size() : 0;
  const auto [folder, name] = SplitPcPath(path.substr(prefix));
  if (name.empty() || IsDeviceName(name) || folder.size() < 2 ||
      GetPcEntry(String(path)) == PcEntry::kFolder) {
    return QV_ERR_INVALID_PARAMETER;
  }

  // A drive's root is found only with its separator, and a file only without one.
  String parent(path.substr(0, prefix + folder.size()));
  if (GetPcEntry(parent) == PcEntry::kFolder) return CheckFileName(name);
  parent.pop_back();
  return GetPcEntry(parent) == PcEntry::kFile ? QV_ERR_INVALID_PARAMETER : QV_ERR_PATH_NOT_FOUND;
}

// ---- The file.

void CFileAccess::Open(const String& path, Mode mode) {
  Forget();
  ScopeExit forget([&] { Forget(); });  // Unless it opened.
  ThrowIfFailed(CheckPath(path));
  ThrowIfFailed(file_.Open(path, mode == Mode::kRead     ? PcFile::Mode::kRead
                                 : mode == Mode::kCreate ? PcFile::Mode::kCreate
                                                         : PcFile::Mode::kUpdate));
  path_ = path;
  writing_ = mode != Mode::kRead;
  if (writing_ && file_.size() < kSmallestFile) {
    WriteEmptyHeader();
  } else {
    ReadHeader();
  }
  forget.Dismiss();
}

void CFileAccess::WriteEmptyHeader() {
  ByteWriter header;
  PutGuid(header, kMagic);
  Store(0, header.Zeros(kHeaderSize - kGuidSize).view());
  ThrowIfNotWritten(file_.Flush());
  position_ = info_offset_ = kHeaderSize;
}

void CFileAccess::ReadHeader() {
  FieldReader header(file_, position_, file_.size(), QV_ERR_BAD_FILE_FORMAT);
  header.Require(kSmallestFile);
  if (const GUID magic = header.Guid(); magic != kMagic) {
    const bool older = magic.Data1 >= 1 && magic.Data1 <= kLastOlderContentFormat;
    ThrowError(older ? QV_ERR_FILE_OLD_FORMAT : QV_ERR_BAD_FILE_FORMAT);
  }
  version_ = header.U32();
  if (version_ < 1 || version_ > kCurrentVersion) ThrowError(QV_ERR_BAD_FILE_FORMAT);
  info_offset_ = header.U64();
  info_ = ReadInfoBlock(file_, info_offset_);
}

QVRESULT CFileAccess::Close() {
  const ScopeExit forget([&] { Forget(); });
  const QVRESULT ended = section_ ? EndSection() : QV_OK;
  const QVRESULT completed = writing_ ? CodeOfFailure([&] { Complete(); }) : QV_OK;
  return Failed(ended) ? ended : completed;
}

// The header comes after the info block, so that a failure here leaves an appended file with the
// info block that it had.
void CFileAccess::Complete() {
  ThrowIfNotWritten(file_.Flush());
  uint64_t start = 0;
  FieldReader header(file_, start, file_.size(), QV_ERR_FILE_READ);
  header.Require(kSmallestFile);
  if (header.Guid() != kMagic) ThrowError(QV_ERR_FILE_READ);

  info_.time = Clock::Get().Now();
  const Bytes block = EncodeInfoBlock(info_);
  const uint64_t trailer = info_offset_ + block.size();
  Store(info_offset_, block);
  Store(kGuidSize, ByteWriter().U32(version_).U64(info_offset_).view());
  ThrowIfNotWritten(file_.Flush());

  Store(trailer, ByteWriter().U64(trailer).U32(ComputeCrc(file_, trailer - 1)).view());
  ThrowIfNotWritten(file_.Flush());
  ThrowIfNotWritten(file_.Truncate(trailer + kTrailerSize));
}

void CFileAccess::Forget() {
  file_.Close();
  path_.clear();
  writing_ = false;
  position_ = info_offset_ = 0;
  version_ = kCurrentVersion;
  info_ = {};
  section_.reset();
}

QVRESULT CFileAccess::CheckIntegrity() {
  if (version_ < kFirstVersionWithChecksum) return QV_ERR_FILE_OLD_FORMAT;
  return CodeOfFailure([&] {
    uint64_t position = file_.size() - kTrailerSize;
    FieldReader trailer(file_, position, file_.size(), QV_ERR_FILE_CORRUPT);
    const uint64_t length = trailer.U64();
    const uint32_t stored = trailer.U32();
    const bool plausible = length != 0 && length < file_.size() && stored != 0;
    return plausible && ComputeCrc(file_, length - 1) == stored ? QV_OK : QV_ERR_FILE_CORRUPT;
  });
}

std::vector<GUID> CFileAccess::ListSections() const {
  std::vector<GUID> guids;
  for (const SectionEntry& section : info_.sections) guids.push_back(section.guid);
  return guids;
}

std::vector<DWORD> CFileAccess::ListSubSectionIds(const GUID& section) const {
  std::vector<DWORD> ids;
  if (const SectionEntry* listed = ListedSection(section)) {
    for (const SubSectionEntry& entry : listed->sub_sections) ids.push_back(entry.id);
  }
  return ids;
}

const SectionEntry* CFileAccess::ListedSection(const GUID& section) const {
  for (const SectionEntry& listed : info_.sections) {
    if (listed.guid == section) return &listed;
  }
  return nullptr;
}

// ---- Sections.

void CFileAccess::BeginSection(const GUID& section) {
  if (section_ || !writing_) ThrowError(QV_ERR_FAILED);
  if (HasSection(section)) ThrowError(QV_ERR_ALREADY_EXISTS);
  const SectionEntry entry = {.guid = section, .start = file_.size()};
  Store(entry.start, EncodeSectionHeader(entry, 0));
  position_ = entry.start + kSectionHeaderSize;
  section_ = OpenSection{.entry = entry, .is_new = true};
}

QVRESULT CFileAccess::FindSection(const GUID& section) {
  if (section_) return QV_ERR_ALREADY_EXISTS;
  const SectionEntry* listed = ListedSection(section);
  if (!listed || listed->start == 0) return QV_ERR_FILE_READ;
  return CodeOfFailure([&] {
    uint64_t position = listed->start;
    FieldReader header(file_, position, file_.size(), QV_ERR_FILE_READ);
    header.Require(kSectionHeaderSize);
    if (header.Guid() != section) ThrowError(QV_ERR_FILE_READ);
    const uint64_t room = header.remaining();
    if (header.U64() > room) ThrowError(QV_ERR_FILE_READ);
    header.U32();  // The flags, for which the info block holds.

    OpenSection found = {.entry = *listed, .format = header.U32()};
    found.end = listed->start + kGuidSize + std::min(listed->size, room);
    for (const auto& [id, offset] : listed->sub_sections) found.offset_of_id.emplace(id, offset);
    position_ = listed->start + kSectionHeaderSize;
    section_ = std::move(found);
  });
}

QVRESULT CFileAccess::EndSection() {
  if (!section_) return QV_ERR_FILE_READ;
  // Drops a new section left incomplete. One that ended is closed, and AbortSection only says so.
  const ScopeExit close([&] { static_cast<void>(AbortSection()); });
  const QVRESULT result = section_->is_new ? CodeOfFailure([&] { CompleteSection(); }) : QV_OK;
  if (Succeeded(result)) section_.reset();
  return result;
}

void CFileAccess::CompleteSection() {
  SectionEntry& entry = section_->entry;
  entry.size = position_ - entry.start - kGuidSize;
  Store(entry.start, EncodeSectionHeader(entry, section_->format));
  ThrowIfNotWritten(file_.Flush());
  info_.sections.push_back(entry);
  info_offset_ = position_;

  info_.platform.content |= section_->platform_contents;
  const SectionContent added =
      MapSectionContent(entry.guid, client_version_, info_.platform.content);
  const auto add_to = [&](ContentMasks& masks) {
    masks.content |= added.content;
    masks.sub |= added.sub;
  };
  if (added.kind & DE_KIND_PLATFORM) add_to(info_.platform);
  if (added.kind & DE_KIND_CONTENT_TYPE) add_to(info_.ct);
}

QVRESULT CFileAccess::AbortSection() {
  if (!section_) return QV_ERR_FAILED;
  if (section_->is_new) {
    // Should the cut fail, the bytes are overwritten or cut when the file is completed.
    position_ = section_->entry.start;
    file_.Truncate(position_);
  }
  section_.reset();
  return QV_OK;
}

CFileAccess::OpenSection& CFileAccess::RequireSection(QVRESULT otherwise) {
  if (!section_) ThrowError(otherwise);
  return *section_;
}

uint64_t CFileAccess::SectionEnd() const {
  if (!section_) return 0;
  return section_->is_new ? file_.size() : section_->end;
}

uint64_t CFileAccess::GetRemaining() const {
  return SectionEnd() - std::min(position_, SectionEnd());
}

bool CFileAccess::SectionHolds(uint64_t offset, uint64_t count) const {
  return section_ && offset >= section_->entry.start + kSectionHeaderSize &&
         offset <= SectionEnd() && count <= SectionEnd() - offset;
}

QVRESULT CFileAccess::Skip(uint64_t count) {
  if (!section_) return QV_OK;
  if (count > GetRemaining()) return QV_ERR_FILE_CORRUPT;
  position_ += count;
  return QV_OK;
}

// ---- Sub-sections.

void CFileAccess::BeginSubSection(DWORD id) {
  OpenSection& section = RequireSection(QV_ERR_FAILED);
  if (section.offset_of_id.contains(id)) ThrowError(QV_ERR_ALREADY_EXISTS);
  const uint64_t offset = position_;
  WriteDWord(id);
  section.new_sub_section = {id, offset};
}

QVRESULT CFileAccess::FindSubSection(DWORD id) {
  if (!section_) return QV_ERR_FAILED;
  const auto found = section_->offset_of_id.find(id);
  if (found == section_->offset_of_id.end() || !SectionHolds(found->second, sizeof id)) {
    return QV_ERR_NOT_FOUND;
  }
  const uint64_t before = std::exchange(position_, found->second);
  if (ReadDWord() == id) return QV_OK;
  position_ = before;
  return QV_ERR_NOT_FOUND;
}

void CFileAccess::EndSubSection() {
  OpenSection& section = RequireSection(QV_ERR_FAILED);
  if (const auto ended = std::exchange(section.new_sub_section, std::nullopt)) {
    section.entry.sub_sections.push_back(*ended);
    section.offset_of_id.emplace(ended->id, ended->offset);
  }
}

void CFileAccess::AbortSubSection() {
  OpenSection& section = RequireSection(QV_ERR_FAILED);
  if (const auto dropped = std::exchange(section.new_sub_section, std::nullopt)) {
    position_ = dropped->offset;
  }
}

// ---- Reading.

FieldReader CFileAccess::Fields() {
  RequireSection(QV_ERR_FILE_READ);
  return {file_, position_, SectionEnd(), QV_ERR_FILE_CORRUPT};
}

QVRESULT CFileAccess::ReadBytes(std::span<uint8_t> buffer) {
  if (!section_) return QV_ERR_FILE_READ;
  if (buffer.empty()) return QV_ERR_INVALID_PARAMETER;
  const QVRESULT result = ReadAt(position_, buffer);
  if (Succeeded(result)) position_ += buffer.size();
  return result;
}

QVRESULT CFileAccess::ReadAt(uint64_t offset, std::span<uint8_t> buffer) {
  if (!section_) return QV_ERR_NOT_INITIALIZED;
  if (buffer.empty()) return QV_ERR_FILE_READ;
  return file_.Read(offset, buffer) ? QV_OK : QV_ERR_FAILED;
}

QVRESULT CFileAccess::ReadFileRecord(FileRecord& record) {
  record = {};
  return CodeOfFailure([&] {
    FieldReader fields = Fields();
    // The end of the section ends a list as well.
    if (fields.remaining() > 0) record.folder = fields.Text();
    if (record.folder.empty()) return QV_OK;
    record.name = fields.Text();
    record.attributes = fields.U32();
    record.time = fields.Time();
    const DWORD length = fields.U32();
    record.mime_type = fields.Text();
    fields.Require(length);
    if (length == 0) return QV_OK;

    const QVRESULT allocated = Retry(
        kAllocateAgainOnce,
        [&] { return TryResize(record.data, length) ? QV_OK : QV_ERR_OUT_OF_MEMORY; }, cancel_);
    if (Succeeded(allocated)) return ReadBytes(record.data);
    position_ += length;
    return allocated;
  });
}

// ---- Writing.

void CFileAccess::Store(uint64_t offset, ByteView bytes) {
  if (!writing_) ThrowError(QV_ERR_REQUEST_FAILED);
  ThrowIfNotWritten(file_.Write(offset, bytes));
}

void CFileAccess::WriteBytes(ByteView bytes) {
  RequireSection(QV_ERR_FILE_READ);
  Store(position_, bytes);
  position_ += bytes.size();
}

void CFileAccess::WriteString(StringView text) {
  ByteWriter writer;
  PutString(writer, text);
  WriteBytes(writer.view());
}

void CFileAccess::WriteFileRecord(const FileRecord& record) {
  ByteWriter head;
  PutString(head, record.folder);
  PutString(head, record.name);
  head.U32(record.attributes);
  PutTime(head, record.time);
  head.U32(static_cast<DWORD>(record.data.size()));
  PutString(head, record.mime_type);
  WriteBytes(head.view());
  WriteBytes(record.data);
}

QVRESULT CFileAccess::WriteAt(uint64_t offset, ByteView bytes) {
  if (!section_) return QV_ERR_FILE_READ;
  return writing_ ? file_.Write(offset, bytes) : SystemResult(ERROR_ACCESS_DENIED);
}

}  // namespace qvapi
