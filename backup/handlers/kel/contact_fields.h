// How the fields of contacts and caller groups lie in the contacts section: a type byte and a value
// whose form the type decides. Records carry no length, so a type that is not known here is never
// stored.
#pragma once

#include <array>
#include <vector>

#include "backup/core/file/file_access.h"
#include "peers/ruq_phonebook.h"

namespace qvapi {

enum class FieldForm {
  kText,
  kNumberedText,  // A number kind, then a text.
  kNumber,        // A u32.
  kAddress,       // Stored as one text for each part, as the types kFirstAddressPart on.
  kDate,          // A u16, then four u8.
  kFile,          // A file record of the phone file behind the field.
};

struct FieldEncoding {
  BYTE type;
  FieldForm form;
  bool in_groups;  // Whether a caller group keeps it.
};

// Null for a type that is not stored.
const FieldEncoding* FindFieldEncoding(BYTE type);

// The types of the six parts of an address, in the order of RUQ_PB_POSTAL.
inline constexpr BYTE kFirstAddressPart = 75;

// Stands for a file field whose file was missing: the real type and the file's path follow.
inline constexpr BYTE kMissingFileMarker = 0xFE;

// A field read back from the section, ready to go to the phone.
struct StoredField {
  BYTE type = 0;
  BYTE number_kind = 0;
  DWORD number = 0;
  String text;
  std::array<String, RUQ_PB_POSTAL_PART_COUNT> postal;
  RUQ_PB_DATE date{};
};

// A contact, or a caller group with its number.
struct StoredEntry {
  WORD group = 0;
  std::vector<StoredField> fields;
  // A stored file behind a field, such as a picture: the phone takes none from a PC, so the entry
  // is written without it and the loss is reported.
  bool file_left_out = false;
};

struct StoredContacts {
  std::vector<StoredEntry> groups;
  std::optional<std::vector<StoredEntry>> entries;  // Nothing without their sub-section.
};

// The sub-sections of a stored contacts section.
inline constexpr DWORD kCallerGroupsSubSection = 0x302;
inline constexpr DWORD kContactEntriesSubSection = 0x301;

// Reads both sub-sections of an open contacts section, from behind its form byte. Throws
// QV_ERR_FILE_CORRUPT for a record that does not lie within the section.
StoredContacts ReadStoredContacts(CFileAccess& file);

// The fields as the phone takes them. They point into `entry`, which must outlive them.
std::vector<RUQ_PB_FIELD> ToPhoneFields(StoredEntry& entry);

}  // namespace qvapi
