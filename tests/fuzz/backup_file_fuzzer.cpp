// Opens a backup file, and reads all that its info block and its indexes point to.
#include "backup/core/file/file_info.h"
#include "backup/core/file/user_file_index.h"
#include "frame/exports/error.h"
#include "tests/fuzz/input_file.h"

using namespace qvapi;

namespace {

void ReadRecords(CFileAccess& file, const GUID& guid) {
  const SectionReader section(file, guid);
  for (const DWORD id : file.ListSubSectionIds(guid)) {
    FileRecord record;
    // Any answer will do: only a fault of the reader is a finding.
    if (Succeeded(file.FindSubSection(id))) static_cast<void>(file.ReadFileRecord(record));
  }
}

void ReadData(CFileAccess& file, const UFFileEntry& entry) {
  const SectionReader section(file, entry.memory->section);
  ReadFileData(file, entry, entry.size, [](ByteView) {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const InputFile input(data, size, QVTEXT(".qvk"));

  CFileAccess file;
  if (Failed(CodeOfFailure([&] { file.Open(input.path(), CFileAccess::Mode::kRead); }))) return 0;
  const FileSummary summary(input.path(), DEAPI_VERSION);
  static_cast<void>(file.CheckIntegrity());  // Damaged files are read all the same.
  for (const GUID& guid : file.ListSections()) Guard([&] { ReadRecords(file, guid); });
  for (const UFFileEntry& entry : ReadAllFileIndexes(file)) Guard([&] { ReadData(file, entry); });
  return 0;
}
