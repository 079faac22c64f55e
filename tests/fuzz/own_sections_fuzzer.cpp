// Takes its input as a section of a phone's own backup, and reads it as the restores of the phones
// with a backup server and with a backup list do before they write to the phone: the server's
// object (its form byte, a count and file records), or a sub-section of the list's file records
// behind the list's form byte. A reader must refuse, never overrun.
#include "backup/handlers/mav_list/pass.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/section_input.h"

using namespace qvapi;

namespace {

constexpr BYTE kServerObjectForm = 4;

// The server's object is the last record read before the list ends.
void ReadServerObject(CFileAccess& file) {
  FieldReader fields = file.Fields();
  if (fields.U8() != kServerObjectForm) ThrowError(QV_ERR_FILE_CORRUPT);
  for (DWORD count = fields.U32(); count > 0; --count) {
    FileRecord record;
    const QVRESULT read = file.ReadFileRecord(record);
    if ((Succeeded(read) && record.folder.empty()) || read == QV_ERR_FILE_CORRUPT) break;
  }
}

void ReadListParts(CFileAccess& file) {
  if (file.ReadByte() != kListSectionForm) ThrowError(QV_ERR_BAD_FILE_FORMAT);
  for (const DWORD part : {kPlainPart, kAtomicPart}) {
    if (Failed(file.FindSubSection(part))) continue;
    const DWORD count = file.Fields().U32();
    for (DWORD i = 0; i < count; ++i) {
      FileRecord record;
      ThrowIfFailed(file.ReadFileRecord(record));
      if (record.folder.empty()) break;
    }
  }
}

struct Reader {
  DWORD sub_section;
  void (*read)(CFileAccess& file);
};

const Reader kReaders[] = {
    {0, ReadServerObject},
    {kPlainPart, ReadListParts},
    {kAtomicPart, ReadListParts},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ChosenInput input(data, size, std::size(kReaders));
  const Reader& reader = kReaders[input.reader];
  const BYTE form[] = {kListSectionForm};
  SectionInput(input.bytes, kPlatformContactsSection, reader.sub_section, 0,
               reader.sub_section ? ByteView(form) : ByteView())
      .ReadSection(reader.read);
  return 0;
}
