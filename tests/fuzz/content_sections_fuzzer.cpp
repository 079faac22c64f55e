// Takes its input as a content-type section, its first word as the section's record count, and
// reads it as the restore workers do before they touch the phone: as counted lists of each kind of
// record, as caller groups, and as a folder's sub-section (the calendar's folder form, bookmark and
// message folders). A reader must refuse, never overrun.
#include "backup/core/file/sections.h"
#include "backup/handlers/content_type/records.h"
#include "tests/fuzz/section_input.h"

using namespace qvapi;

namespace {

constexpr DWORD kFolderPart = 0x10;

template <class Record>
void ReadList(CFileAccess& file, Record (*read)(CFileAccess&, RecordData)) {
  static_cast<void>(ReadCountedList(file, read));
}

void ReadGroups(CFileAccess& file) {
  for (DWORD left = file.GetSectionFlags(); left > 0; --left)
    static_cast<void>(ReadGroupRecord(file));
}

template <class Record>
void ReadFolder(CFileAccess& file, Record (*read)(CFileAccess&, RecordData)) {
  for (const DWORD id : file.ListSubSectionIds(kCalendarSection)) {
    if (Failed(file.FindSubSection(id))) continue;
    const FolderHead head = ReadFolderHead(file);
    std::vector<Record> records;
    for (DWORD k = 0; k < head.count; ++k) records.push_back(read(file, RecordData::kTake));
    file.EndSubSection();
  }
}

struct Reader {
  bool in_folder;
  void (*read)(CFileAccess& file);
};

const Reader kReaders[] = {
    {false, [](CFileAccess& file) { ReadList(file, &ReadVersitRecord); }},
    {false, [](CFileAccess& file) { ReadList(file, &ReadNoteRecord); }},
    {false, [](CFileAccess& file) { ReadList(file, &ReadMessageRecord); }},
    {false, ReadGroups},
    {true, [](CFileAccess& file) { ReadFolder(file, &ReadVersitRecord); }},
    {true, [](CFileAccess& file) { ReadFolder(file, &ReadMessageRecord); }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(DWORD)) return 0;
  const DWORD count = data[0] | data[1] << 8 | data[2] << 16 | DWORD{data[3]} << 24;
  const ByteView records(data + sizeof(DWORD), size - sizeof(DWORD));
  for (const Reader& reader : kReaders) {
    SectionInput(records, kCalendarSection, reader.in_folder ? kFolderPart : 0, count)
        .ReadSection(reader.read, /*within=*/!reader.in_folder);
  }
  return 0;
}
