// Copying, releasing and owning the item records of <qvapi/content_items.h>.
#pragma once

#include <cstring>

#include "content/core/items/fields.h"

namespace qvapi {

// What the older, shorter forms of a calendar record lack must not be touched.
inline bool HasExceptions(const CA_DATA_CALENDAR& entry) {
  return entry.size >= CA_DATA_CALENDAR_SIZE_V2;
}
inline bool HasRule(const CA_DATA_CALENDAR& entry) {
  return entry.size >= CA_DATA_CALENDAR_SIZE_V3;
}
inline bool HasExtras(const CA_DATA_CALENDAR& entry) { return entry.size >= CA_DATA_CALENDAR_SIZE; }

template <class Record>
bool HasValidSize(const Record& record) {
  return record.size == sizeof(Record);
}
bool HasValidSize(const CA_DATA_CALENDAR& entry);

// Releases all that the record points to and zeroes it, keeping its size word. It serves the
// converter's records too, and passes over what is unreadable.
void ReleaseRecord(CA_DATA_CONTACT& contact) noexcept;
void ReleaseRecord(CA_FIELD_DATA& contact_field) noexcept;
void ReleaseRecord(CA_DATA_CALENDAR& entry) noexcept;
void ReleaseRecord(CA_DATA_NOTE& note) noexcept;
void ReleaseRecord(CA_DATA_MESSAGE& message) noexcept;
void ReleaseRecord(CA_DATA_MMS& message) noexcept;
void ReleaseRecord(CA_DATA_BOOKMARK& bookmark) noexcept;
void ReleaseRecord(CA_DATA_CALLER_GROUP& group) noexcept;
void ReleaseRecord(CA_DATA_FILE& file) noexcept;
void ReleaseRecord(CA_DATA_VERSIT& versit) noexcept;
void ReleaseRecord(CA_DATA_RAW& raw) noexcept;

// Copies deeply into an empty record that is already owned. Most empty texts become null. Throws
// QV_ERR_INVALID_POINTER for a count or a length that its pointer does not hold.
void CopyRecord(const CA_DATA_CONTACT& source, CA_DATA_CONTACT& target);
void CopyRecord(const CA_DATA_CALENDAR& source, CA_DATA_CALENDAR& target);
void CopyRecord(const CA_DATA_NOTE& source, CA_DATA_NOTE& target);
void CopyRecord(const CA_DATA_MESSAGE& source, CA_DATA_MESSAGE& target);
void CopyRecord(const CA_DATA_MMS& source, CA_DATA_MMS& target);
void CopyRecord(const CA_DATA_BOOKMARK& source, CA_DATA_BOOKMARK& target);
void CopyRecord(const CA_DATA_CALLER_GROUP& source, CA_DATA_CALLER_GROUP& target);
void CopyRecord(const CA_DATA_FILE& source, CA_DATA_FILE& target);
void CopyRecord(const CA_DATA_VERSIT& source, CA_DATA_VERSIT& target);
void CopyRecord(const CA_DATA_RAW& source, CA_DATA_RAW& target);

// A record that releases what it points to. It begins empty, with its size set. Build a caller's
// record in one of these, and hand it over last:
//
//   Owned<CA_DATA_NOTE> note;
//   note->text = NewBstr(text);
//   note.MoveInto(data.As<CA_DATA_NOTE>());
template <class Record>
class Owned {
 public:
  Owned() { record_.size = sizeof(Record); }
  Owned(Owned&& other) noexcept : Owned() { std::swap(record_, other.record_); }
  Owned& operator=(Owned&& other) noexcept {
    std::swap(record_, other.record_);
    return *this;
  }
  ~Owned() { ReleaseRecord(record_); }

  Record* get() { return &record_; }
  const Record* get() const { return &record_; }
  Record& operator*() { return record_; }
  const Record& operator*() const { return record_; }
  Record* operator->() { return &record_; }
  const Record* operator->() const { return &record_; }

  // Overwrites a record of a valid size. What a shorter form has no room for stays here.
  void MoveInto(Record& target) noexcept {
    const DWORD own_size = record_.size;
    record_.size = target.size;
    std::memcpy(&target, &record_, record_.size);
    std::memset(&record_, 0, record_.size);
    record_.size = own_size;
  }

 private:
  Record record_{};
};

// Fills an empty member of an owned group, with the identifier in both places.
void SetGroupMember(CA_GROUP_MEMBER& member, const CA_ITEM_ID& id);

// The identifier that names the member, or null when it has none.
const CA_ITEM_ID* GroupMemberId(const CA_GROUP_MEMBER& member);

// A record over bytes that it does not own, to hand to the converter.
inline CA_DATA_VERSIT VersitView(ByteView text) {
  return {CA_DATA_VERSIT_SIZE, 0, static_cast<DWORD>(text.size()), const_cast<BYTE*>(text.data())};
}

// A message's type follows from the folder that it was read through.
constexpr DWORD MessageTypeOf(DWORD folder_id) {
  return folder_id == CA_MESSAGE_FOLDER_INBOX ? CA_MESSAGE_TYPE_DELIVER : CA_MESSAGE_TYPE_SUBMIT;
}

}  // namespace qvapi
