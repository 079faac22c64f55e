#include "backup/core/file/user_file_index.h"

#include <iterator>

namespace qvapi {
namespace {

constexpr DWORD kIndexVersion = 1;
constexpr size_t kSmallestEntry = 32;

Bytes EncodeEntry(const UFFileEntry& entry) {
  ByteWriter writer;
  writer.U64(entry.offset);
  PutString(writer, entry.folder);
  PutString(writer, entry.name);
  writer.U32(entry.attributes).U32(entry.size);
  PutTime(writer, entry.time);
  return writer.U32(entry.head).Take();
}

UFFileEntry ReadEntry(FieldReader& fields, const Memory& memory) {
  UFFileEntry entry = {.offset = fields.U64(), .memory = &memory};
  entry.folder = fields.Text();
  entry.name = fields.Text();
  entry.attributes = fields.U32();
  entry.size = fields.U32();
  entry.time = fields.Time();
  entry.head = fields.U32();
  return entry;
}

}  // namespace

DWORD HeadOf(ByteView data) { return data.size() < sizeof(DWORD) ? 0 : ByteReader(data).U32(); }

uint64_t TotalSize(const UFFileList& entries) {
  uint64_t total = 0;
  for (const UFFileEntry& entry : entries) total += entry.size;
  return total;
}

UserFileSectionWriter::UserFileSectionWriter(CFileAccess& file, const Memory& memory)
    : file_(file), memory_(memory), section_(file, memory.section) {
  file_.BeginSubSection(kUserFileDataId);
}

void UserFileSectionWriter::Add(UFFileEntry entry) {
  entry.memory = &memory_;
  entries_.push_back(std::move(entry));
}

UFFileList UserFileSectionWriter::Commit() {
  if (entries_.empty()) ThrowError(QV_ERR_NOT_FOUND);
  const auto count = static_cast<DWORD>(entries_.size());
  file_.SetSectionFlags(count);
  file_.EndSubSection();

  file_.BeginSubSection(kUserFileIndexId);
  file_.WriteDWord(kIndexVersion);
  file_.WriteDWord(count);
  for (const UFFileEntry& entry : entries_) file_.WriteBytes(EncodeEntry(entry));
  file_.EndSubSection();
  section_.Commit();
  return std::move(entries_);
}

UFFileList ReadFileIndex(CFileAccess& file, const Memory& memory) {
  const SectionReader section(file, memory.section);
  ThrowIfFailed(file.FindSubSection(kUserFileIndexId));
  FieldReader fields = file.Fields();
  if (fields.U32() != kIndexVersion) ThrowError(QV_ERR_BAD_FILE_FORMAT);
  const DWORD count = fields.U32();
  fields.Require(count, kSmallestEntry);

  UFFileList entries;
  for (DWORD i = 0; i < count; ++i) entries.push_back(ReadEntry(fields, memory));
  return entries;
}

UFFileList ReadAllFileIndexes(CFileAccess& file) {
  UFFileList all;
  for (const Memory& memory : kMemories) {
    if (!file.HasSection(memory.section)) continue;
    CodeOfFailure([&] { std::ranges::move(ReadFileIndex(file, memory), std::back_inserter(all)); });
  }
  return all;
}

void RequireFileData(const CFileAccess& file, const UFFileEntry& entry) {
  if (!file.SectionHolds(entry.offset, entry.size)) ThrowError(QV_ERR_FILE_CORRUPT);
}

void ReadFileData(CFileAccess& file, const UFFileEntry& entry, size_t chunk_size,
                  const std::function<void(ByteView)>& consume) {
  RequireFileData(file, entry);
  Bytes chunk;
  for (size_t done = 0; done < entry.size; done += chunk.size()) {
    chunk.resize(std::min<size_t>(chunk_size, entry.size - done));
    ThrowIfFailed(file.ReadAt(entry.offset + done, chunk));
    consume(chunk);
  }
}

}  // namespace qvapi
