// Takes its input as the data of a smartphone's section, and reads it as each kind of sub-section.
#include "backup/handlers/mav_secure/section.h"
#include "frame/exports/error.h"

using namespace qvapi;

namespace {

void ReadOwners(CFileAccess& file) {
  OwnerMap owners;
  for (DWORD left = file.Fields().U32(); left > 0; --left) {
    for (CSPDataOwner& owner : ReadOwnerChain(file)) FileOwner(owners, std::move(owner));
  }
}

void ReadPublicFiles(CFileAccess& file) {
  for (DWORD left = file.Fields().U32(); left > 0; --left) {
    const std::optional<StoredPublicFile> stored = ReadPublicFile(file);
    if (stored && !file.SectionHolds(stored->entry.offset, stored->entry.size)) __builtin_trap();
  }
}

template <WORD kFormat>
void ReadData(CFileAccess& file) {
  ForEachDataRecord(file, kFormat, [&](const DataRecord& record) {
    if (!file.SectionHolds(file.GetPosition(), record.size)) __builtin_trap();
    file.Fields().Take(record.size / 2);
    return true;
  });
}

void ReadListedFiles(CFileAccess& file) {
  FileRecord record;
  for (DWORD left = file.Fields().U32(); left > 0; --left) {
    if (Failed(file.ReadFileRecord(record)) || record.folder.empty()) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TemporaryFile input;
  CFileAccess file;
  ThrowIfFailed(input.Create(QVTEXT("fuzz"), QVTEXT(".qvk")));
  file.Open(input.path(), CFileAccess::Mode::kCreate);
  SectionWriter writer(file, kDeviceImageSection);
  file.WriteBytes({data, size});
  writer.Commit();

  for (const auto read : {ReadOwners, ReadPublicFiles, ReadData<1>, ReadData<2>, ReadListedFiles}) {
    const SectionReader section(file, kDeviceImageSection);
    Guard([&] { read(file); });
  }
  return 0;
}
