// The older content file (.kpx) of an earlier desktop program: a header and a flat run of folder
// and file elements. It is only ever read, to be converted into a backup file.
#pragma once

#include "backup/core/file/buffered_file.h"

namespace qvapi {

// A file element's data stays in the source; only where it lies is kept.
struct KPXElement {
  enum class Kind : DWORD { kFile = 1, kFolder = 2 };

  Kind kind = Kind::kFile;
  String name;    // A folder's name, or a file's stem: its name without folder and extension.
  String folder;  // Of a file: the folder element before it.
  uint64_t data_offset = 0;
  DWORD length = 0;  // Declared; bytes beyond the end of the source read as zeros.
  DWORD time = 0;    // Seconds since 1970.
  Bytes made;        // The data of an element that the conversion made, such as a vCard.
};

// The roles that a file element's stem gives it, by case-sensitive prefix.
enum class KpxRole {
  kInfoIndex,
  kFolderIndex,
  kLanguage,
  kApiInformation,
  kPhonebook,
  kCalendar,
  kOrdinary
};
KpxRole ClassifyName(StringView stem);

// One user file's name and folder from the info index.
struct KPXInfoIndexItem {
  String name;
  String folder;  // Relative, ending with a backslash, or empty.
};

// Entry number and item, in file order.
std::vector<std::pair<DWORD, KPXInfoIndexItem>> ParseInfoIndex(ByteView payload);

class CKpxFile {
 public:
  // Reads the header. Throws the failure to open, and the codes of the reads.
  void Open(const String& path);

  DWORD version() const { return version_; }
  const String& type_designator() const { return type_designator_; }
  const String& device_name() const { return device_name_; }
  DWORD element_count() const { return element_count_; }
  uint64_t size() const { return file_.size(); }

  // QV_OK for an element, QV_ERR_NO_MORE_ITEMS after the last. Throws QV_ERR_NOT_SUPPORTED for an
  // unknown version, and QV_ERR_FAILED, QV_ERR_FILE_CORRUPT, QV_ERR_FILE_READ and
  // QV_ERR_INVALID_PARAMETER for damage.
  QVRESULT ReadNextElement(KPXElement& element);

  // Up to `count` bytes at the offset, zero-filled past the end of the file.
  Bytes ReadData(uint64_t offset, size_t count);

 private:
  DWORD ReadWord();
  String ReadText();

  BufferedFile file_;
  uint64_t position_ = 0;
  DWORD version_ = 0;
  String type_designator_;
  String device_name_;
  DWORD element_count_ = 0;
  DWORD next_element_ = 1;
};

}  // namespace qvapi
