// The fuzzer's input as the data of one section of a new backup file, for the readers of
// sections.
#pragma once

#include "backup/core/file/file_access.h"

namespace qvapi {

// The file is removed when this goes. `sub_section` 0 puts the data in the section itself.
class SectionInput {
 public:
  SectionInput(ByteView data, const GUID& section, DWORD sub_section = 0, DWORD flags = 0) {
    ThrowIfFailed(input_.Create(QVTEXT("fuzz"), QVTEXT(".qvk")));
    file_.Open(input_.path(), CFileAccess::Mode::kCreate);
    SectionWriter writer(file_, section);
    if (sub_section) file_.BeginSubSection(sub_section);
    file_.WriteBytes(data);
    if (sub_section) file_.EndSubSection();
    file_.SetSectionFlags(flags);
    writer.Commit();
  }

  CFileAccess& file() { return file_; }

 private:
  TemporaryFile input_;
  CFileAccess file_;
};

}  // namespace qvapi
