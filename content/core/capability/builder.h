// The capability documents of contacts and calendar, from what a content has learnt of its phone.
#pragma once

#include <optional>
#include <vector>

#include "content/core/capability/device_params.h"
#include "platform/text.h"

namespace qvapi {

// A contact field that the phone accepts.
struct CapabilitySubTypeEntry {
  DWORD field_type = 0;  // 1 to 4.
  DWORD sub_type = 0;
  DWORD max_length = 0;  // In characters; 0 when the phone states none.
};

// The sub-type of an entry for the postal address that a feature phone keeps as one text.
inline constexpr DWORD kUndividedPostalAddress = 0x1000100;

// The field of a vCard property such as "TEL;CELL", whose case does not matter.
std::optional<CapabilitySubTypeEntry> LookupContactProperty(StringView property);

struct CapabilityFieldPair {
  DWORD sub_type = 0;
  DWORD max_length = 0;
};

// A kind of calendar entry that the phone keeps.
struct CapabilityItemTypeEntry {
  DWORD item_type = 0;
  DWORD max_item_count = 0;  // 0 for no limit. Only meetings and to-dos show theirs.
  std::vector<CapabilityFieldPair> fields;
};

// Collects the entries of one request: make a new one for each, so that none is ever left over.
// Failures are thrown.
class CContentCapabilityBase {
 public:
  // ---- Contacts

  // Entries are shown by field type in the order of adding, duplicates too.
  void AddContactField(DWORD field_type, DWORD sub_type, DWORD max_length);
  const std::vector<CapabilitySubTypeEntry>& contact_fields() const { return contact_fields_; }

  // The first entry of the sub-type, or null. It lasts until the next addition.
  const CapabilitySubTypeEntry* FindContactField(DWORD sub_type) const;
  bool HasContactFieldOfType(DWORD field_type) const;

  String BuildContactsCapability(const CapabilityDeviceParams& device) const;

  // ---- Calendar

  void AddItemType(DWORD item_type, DWORD max_item_count = 0);
  bool HasItemTypes() const { return !item_types_.empty(); }

  // Adds the item types that a smartphone reports through its named properties.
  void ReadCalendarItemTypes(StringView device_id);

  // Nothing happens for an item type that was not added.
  void AddItemTypeField(DWORD item_type, DWORD sub_type, DWORD max_length);

  // Empty when there is no item type.
  String BuildCalendarCapability(const CapabilityDeviceParams& device,
                                 bool extended_recurrence) const;

 private:
  std::vector<CapabilitySubTypeEntry> contact_fields_;
  std::vector<CapabilityItemTypeEntry> item_types_;
};

}  // namespace qvapi
