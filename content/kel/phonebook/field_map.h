// Which of the phone's fields stands for which field of a contact, and which of them a memory
// takes.
#pragma once

#include <qvapi/content_items.h>

#include <optional>
#include <vector>

#include "peers/ruq_phonebook.h"

namespace qvapi {

struct FieldMapping {
  DWORD type;
  DWORD sub_type;
  BYTE code;
  BYTE number_kind = 0;
};

// What a memory has told of itself.
struct MemoryStatus {
  struct Descriptor {
    BYTE kind;  // RUQ_PB_DESCRIBES_
    BYTE code;
    WORD max_bytes;
    std::vector<BYTE> number_kinds;
  };

  static MemoryStatus From(const RUQ_PB_MEMORY_STATUS& answer);

  bool ListsCode(BYTE code) const;
  bool ListsNumberKind(BYTE number_kind) const;

  BYTE memory = 0;
  std::vector<Descriptor> descriptors = {};
};

// Both answer the first row that matches.
std::optional<FieldMapping> MappingOfCode(BYTE code);  // Never that of a number.
std::optional<FieldMapping> MappingOfNumberKind(BYTE number_kind);

// What a field of the phone is read as, if it is read.
std::optional<FieldMapping> MappingForReading(const RUQ_PB_FIELD& field);

// What a field is written as, if it can be written into that memory.
std::optional<FieldMapping> MappingForWriting(const CA_FIELD_DATA& field,
                                              const MemoryStatus& status);

// The code by which the phone knows a field that it holds; 0 for one that it cannot hold.
BYTE CodeForDeleting(const CA_FIELD_DATA& field, const MemoryStatus& status);

}  // namespace qvapi
