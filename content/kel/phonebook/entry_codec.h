// Between a contact's record and the fields of a phonebook entry.
#pragma once

#include <deque>
#include <functional>

#include "content/core/items/records.h"
#include "content/kel/phonebook/field_map.h"

namespace qvapi {

// A field of these sub-types is not stored: it repeats the text of the one that is preferred.
inline constexpr DWORD kPreferredNumber = 0xFF;
inline constexpr DWORD kPreferredAddress = CA_FIELD_SUB_TYPE_OTHER_ADDRESS;

// The bytes behind a picture field's value; nothing when they cannot be had.
using PictureFetcher = std::function<std::optional<std::vector<BYTE>>(DWORD value)>;

// Fields that a contact has no place for are left out, as is a picture that cannot be fetched.
Owned<CA_DATA_CONTACT> DecodeEntry(std::span<const RUQ_PB_FIELD> fields,
                                   const PictureFetcher& fetch_picture);

// The fields of a write: as much as the memory takes. The rest is dropped, and counted, so that the
// caller can tell what the phone will not keep. They point into the caller's data, which must
// outlive them.
class EncodedEntry {
 public:
  EncodedEntry(const CA_DATA_CONTACT& contact, const MemoryStatus& status, size_t field_limit);
  EncodedEntry(const CA_FIELD_DATA& field, const MemoryStatus& status);
  EncodedEntry(const EncodedEntry&) = delete;
  EncodedEntry& operator=(const EncodedEntry&) = delete;

  std::span<RUQ_PB_FIELD> fields() { return fields_; }
  // The contact's fields that the write leaves out: those that the memory does not list, those
  // over its limits, and a picture with data. First and last names joined into one name, and the
  // fields that only repeat a preferred number or address, are not lost.
  size_t left_out() const { return left_out_; }

 private:
  bool Add(const CA_FIELD_DATA& field);
  void AddGeneral(std::span<const CA_FIELD_DATA> general);
  void AddUpTo(size_t most, std::span<const CA_FIELD_DATA> list);

  const MemoryStatus& status_;
  String combined_name_;
  std::deque<String> joined_addresses_;  // Stay where they are as more are added.
  std::vector<RUQ_PB_FIELD> fields_;
  size_t left_out_ = 0;
};

}  // namespace qvapi
