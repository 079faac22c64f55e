// What the calendar and messages sections hold, read back before anything is sent to the phone.
// Each reader starts behind the section's form byte and throws QV_ERR_FILE_CORRUPT for a record
// that does not lie within the section.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "backup/core/file/file_access.h"
#include "peers/ruq_calendar.h"
#include "peers/ruq_sms.h"

namespace qvapi {

struct CalendarStore {
  BYTE kind;  // RUQ_CAL_STORE_
  DWORD sub_section;
  DWORD part;  // Value 1 of its notifications.
};

struct StoredCalendarField {
  WORD id = 0;
  DWORD number = 0;
  String text;
  RUQ_CAL_DATE date{};
};

struct StoredCalendarEntry {
  DWORD id = 0;
  std::vector<StoredCalendarField> fields;
};

struct StoredCalendarStore {
  const CalendarStore* store = nullptr;
  std::vector<StoredCalendarEntry> entries;
};

std::vector<StoredCalendarStore> ReadStoredCalendar(CFileAccess& file);

// One message as the phone's record holds it.
struct StoredMessage {
  WORD location = 0;
  std::array<BYTE, 6> flags{};  // type, status, first octet, a reserved byte, scheme, reference
  Bytes time_stamp;
  Bytes kept1;
  std::optional<CA_DATA_DATE> date;
  BYTE party_kind = 0;
  Bytes party;
  BYTE centre_kind = 0;
  Bytes centre;
  Bytes kept2;
  WORD user_data_length = 0;
  Bytes user_data;
};

struct StoredFolder {
  BYTE code = 0;
  std::vector<StoredMessage> messages;
};

struct StoredMessages {
  std::vector<std::pair<BYTE, String>> named;  // The user's folders.
  std::vector<StoredFolder> folders;
};

StoredMessages ReadStoredMessages(CFileAccess& file);

}  // namespace qvapi
