// Takes its input as the data of a feature phone's sections, and reads it as each kind of content.
// The readers run before a restore changes the phone, so they must refuse, never overrun.
#include "backup/handlers/kel/contact_fields.h"
#include "backup/handlers/kel/phone_files.h"
#include "backup/handlers/kel/stored_records.h"
#include "tests/fuzz/section_input.h"

using namespace qvapi;

namespace {

// Where the reader finds its input: in a sub-section, or as the whole data.
struct Reader {
  DWORD sub_section;  // 0 for none.
  void (*read)(CFileAccess& file);
};

const Reader kReaders[] = {
    {kCallerGroupsSubSection, [](CFileAccess& file) { ReadStoredContacts(file); }},
    {kContactEntriesSubSection, [](CFileAccess& file) { ReadStoredContacts(file); }},
    {0x312, [](CFileAccess& file) { ReadStoredCalendar(file); }},
    {0, [](CFileAccess& file) { ReadStoredMessages(file); }},
    {0, [](CFileAccess& file) { CheckFileRecords(file, file.Fields().U32()); }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (const Reader& reader : kReaders) {
    SectionInput({data, size}, kPlatformContactsSection, reader.sub_section)
        .ReadSection(reader.read);
  }
  return 0;
}
