// The fuzzer's input as the data of one section of a new backup file, for the readers of
// sections.
#pragma once

#include "backup/core/file/file_access.h"
#include "backup/core/file/sections.h"
#include "frame/exports/error.h"

namespace qvapi {

// The file is removed when this goes. `sub_section` 0 puts the data in the section itself; `lead`
// comes before the sub-section, as a form byte does.
class SectionInput {
 public:
  SectionInput(ByteView data, const GUID& section, DWORD sub_section = 0, DWORD flags = 0,
               ByteView lead = {})
      : section_(section) {
    ThrowIfFailed(input_.Create(QVTEXT("fuzz"), QVTEXT(".qvk")));
    file_.Open(input_.path(), CFileAccess::Mode::kCreate);
    SectionWriter writer(file_, section);
    if (!lead.empty()) file_.WriteBytes(lead);
    if (sub_section) file_.BeginSubSection(sub_section);
    file_.WriteBytes(data);
    if (sub_section) file_.EndSubSection();
    file_.SetSectionFlags(flags);
    writer.Commit();
  }

  CFileAccess& file() { return file_; }

  // Reads the section as `read` does, which must refuse what it cannot read: a reader that
  // succeeds past the section's end stops the fuzzer, unless `within` is false for one that may
  // leave it for sub-sections.
  template <class Read>
  void ReadSection(Read&& read, bool within = true) {
    const SectionReader section(file_, section_);
    const uint64_t end = file_.GetPosition() + file_.GetRemaining();
    const QVRESULT result = Guard([&] { read(file_); });
    if (within && Succeeded(result) && file_.GetPosition() > end) __builtin_trap();
  }

 private:
  const GUID section_;
  TemporaryFile input_;
  CFileAccess file_;
};

}  // namespace qvapi
