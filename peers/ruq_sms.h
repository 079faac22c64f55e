// The short-message messages of the message library, for phones whose messages are reached by
// numbered requests. The phone keeps each segment of a message at a location of a folder.
#pragma once

#include <qvapi/content_records.h>

#include "peers/ruqapi.h"
#include "platform/com.h"
#include "platform/layout.h"

// Each with its record. An answer that points to something is marked "freed".
inline constexpr DWORD RUQ_MSG_SMS_LIST_LOCATIONS = 0x1401;  // RUQ_SMS_LOCATIONS, freed
inline constexpr DWORD RUQ_MSG_SMS_SEND = 0x1402;            // RUQ_SMS_SEND
inline constexpr DWORD RUQ_MSG_SMS_READ = 0x1403;            // RUQ_SMS_MESSAGE, freed
inline constexpr DWORD RUQ_MSG_SMS_WRITE = 0x1404;           // RUQ_SMS_MESSAGE
inline constexpr DWORD RUQ_MSG_SMS_DELETE = 0x1405;          // RUQ_SMS_DELETE
inline constexpr DWORD RUQ_MSG_SMS_GET_INFO = 0x1406;        // RUQ_SMS_INFO
inline constexpr DWORD RUQ_MSG_SMS_GET_SETTINGS = 0x1407;    // RUQ_SMS_SETTINGS, freed
inline constexpr DWORD RUQ_MSG_SMS_LIST_FOLDERS = 0x1408;    // RUQ_SMS_FOLDERS, freed
inline constexpr DWORD RUQ_MSG_SMS_CREATE_FOLDER = 0x1409;   // RUQ_SMS_CREATE_FOLDER
inline constexpr DWORD RUQ_MSG_SMS_DELETE_FOLDER = 0x140A;   // RUQ_SMS_DELETE_FOLDER
inline constexpr DWORD RUQ_MSG_SMS_GET_REFERENCE = 0x140F;   // RUQ_SMS_REFERENCE
inline constexpr DWORD RUQ_MSG_SMS_OPEN_INFO = 0x1903;       // RUQ_SMS_OPEN_INFO, freed

inline constexpr DWORD RUQ_NTF_SMS_MESSAGE_EVENT = 0x20E;  // RUQ_SMS_EVENT
inline constexpr DWORD RUQ_NTF_SMS_STORE_EVENT = 0x140C;   // A record that means nothing.

// The phone's statuses whose meaning is known.
inline constexpr QVRESULT RUQ_SMS_STATUS_EMPTY_PLACE = 3;  // A listed template place, unused.
inline constexpr QVRESULT RUQ_SMS_STATUS_BAD_RECORD = 0x202;
inline constexpr QVRESULT RUQ_SMS_STATUS_BAD_VALUE = 0x208;
inline constexpr QVRESULT RUQ_SMS_STATUS_NOT_SENT = 0x1402;
inline constexpr QVRESULT RUQ_SMS_STATUS_FULL = 0x1403;
inline constexpr QVRESULT RUQ_SMS_STATUS_NO_LOCATION = 0x1405;
inline constexpr QVRESULT RUQ_SMS_STATUS_NO_FOLDER = 0x140A;

// The phone's own folders. Others are the user's.
inline constexpr BYTE RUQ_SMS_FOLDER_INBOX = 2;
inline constexpr BYTE RUQ_SMS_FOLDER_SENT = 3;
inline constexpr BYTE RUQ_SMS_FOLDER_ARCHIVE = 4;
inline constexpr BYTE RUQ_SMS_FOLDER_TEMPLATES = 5;
inline constexpr BYTE RUQ_SMS_FOLDER_HIDDEN = 0x1A;  // The phone's own, never shown.
inline constexpr BYTE RUQ_SMS_FIRST_USER_FOLDER = 6;

// ---- Folders.

struct RUQ_SMS_OPEN_INFO {
  DWORD size;
  DWORD reserved[2];  // Answer.
};
QV_ASSERT_SIZE(RUQ_SMS_OPEN_INFO, 12);

struct RUQ_SMS_FOLDER {
  DWORD size;
  BYTE code;
  WCHAR* name;
};
QV_ASSERT_SIZE(RUQ_SMS_FOLDER, 12);

struct RUQ_SMS_FOLDERS {
  DWORD size;
  BYTE folder_count;        // Answer.
  RUQ_SMS_FOLDER* folders;  // Answer.
};
QV_ASSERT_SIZE(RUQ_SMS_FOLDERS, 12);

struct RUQ_SMS_CREATE_FOLDER {
  DWORD size;
  BYTE code;  // Answer.
  BSTR name;
};
QV_ASSERT_SIZE(RUQ_SMS_CREATE_FOLDER, 12);

struct RUQ_SMS_DELETE_FOLDER {
  DWORD size;
  BYTE code;
};
QV_ASSERT_SIZE(RUQ_SMS_DELETE_FOLDER, 8);

// ---- Locations.

inline constexpr BYTE RUQ_SMS_ALL_LOCATIONS = 15;

struct RUQ_SMS_LOCATIONS {
  DWORD size;
  BYTE reserved1;
  BYTE folder;
  BYTE selection;  // RUQ_SMS_ALL_LOCATIONS
  BYTE reserved2;
  WORD location_count;  // Answer.
  WORD* locations;      // Answer, in the phone's order.
};
QV_ASSERT_SIZE(RUQ_SMS_LOCATIONS, 16);
QV_ASSERT_OFFSET(RUQ_SMS_LOCATIONS, locations, 12);

inline constexpr BYTE RUQ_SMS_LOCATION_EMPTY = 0x80;

// What a location holds, by the concatenation header of its segment.
struct RUQ_SMS_INFO {
  DWORD size;
  BYTE reserved1;
  BYTE folder;
  WORD location;
  BYTE reserved2[5];
  BYTE occupancy;  // Answer: RUQ_SMS_LOCATION_EMPTY for a free location.
  BYTE reserved3[3];
  BYTE segment_count;  // Answer: 0 for a message that is not concatenated.
  BYTE sequence;       // Answer: from 1.
  BYTE reserved4;
  WORD reference;  // Answer.
  BYTE reserved5[30];
};
QV_ASSERT_SIZE(RUQ_SMS_INFO, 52);
QV_ASSERT_OFFSET(RUQ_SMS_INFO, occupancy, 13);
QV_ASSERT_OFFSET(RUQ_SMS_INFO, segment_count, 17);
QV_ASSERT_OFFSET(RUQ_SMS_INFO, reference, 20);

// ---- Segments.

// The first octet of a PDU, as the records carry it.
inline constexpr BYTE RUQ_SMS_SINGLE = 0x11;
inline constexpr BYTE RUQ_SMS_CONCATENATED = 0x51;
inline constexpr BYTE RUQ_SMS_HAS_HEADER = 0x40;
inline constexpr BYTE RUQ_SMS_REPORT_REQUESTED = 0x20;

inline constexpr BYTE RUQ_SMS_TYPE_DELIVER = 0;
inline constexpr BYTE RUQ_SMS_TYPE_SUBMIT = 2;

// The statuses of stored segments.
inline constexpr BYTE RUQ_SMS_STATUS_READ = 1;
inline constexpr BYTE RUQ_SMS_STATUS_SENT = 2;
inline constexpr BYTE RUQ_SMS_STATUS_UNREAD = 3;
inline constexpr BYTE RUQ_SMS_STATUS_SENT_TOO = 5;
inline constexpr BYTE RUQ_SMS_STATUS_UNSENT = 7;

inline constexpr BYTE RUQ_SMS_READ_REQUEST = 1;    // The `storage` of a read.
inline constexpr BYTE RUQ_SMS_STORE_RECEIVED = 2;  // The `origin` of a received message.
inline constexpr BYTE RUQ_SMS_SLOT_PARTY = 1;      // The other party of the message.
inline constexpr BYTE RUQ_SMS_SLOT_CENTRE = 2;     // The service centre.

// An address field of TS 23.040, as the requests carry it.
struct RUQ_SMS_ADDRESS {
  BYTE kind;  // RUQ_SMS_SLOT_
  DWORD length;
  BYTE* field;
};
QV_ASSERT_SIZE(RUQ_SMS_ADDRESS, 12);

// A run of bytes that the phone keeps with a message; its meaning is the phone's own.
struct RUQ_SMS_BYTES {
  DWORD length;
  BYTE* bytes;
};
QV_ASSERT_SIZE(RUQ_SMS_BYTES, 8);

// A write stores one segment where the phone chooses; a read answers the segment at `location`.
struct RUQ_SMS_MESSAGE {
  DWORD size;  // Its size in a read, 0 in a write.
  WORD location;
  BYTE folder;
  BYTE origin;   // RUQ_SMS_STORE_RECEIVED, or 0.
  BYTE storage;  // A write's RUQ_SMS_STATUS_; a read's RUQ_SMS_READ_REQUEST.
  BYTE reserved1[7];
  BYTE type;         // RUQ_SMS_TYPE_
  BYTE status;       // Answer: that of the write.
  BYTE first_octet;  // RUQ_SMS_SINGLE or RUQ_SMS_CONCATENATED
  BYTE reserved2;
  BYTE scheme;     // The data coding scheme.
  BYTE reference;  // The message reference of the PDU.
  BYTE time_stamp_length;
  BYTE reserved3;
  BYTE* time_stamp;  // Of a received message: seven octets of TS 23.040.
  RUQ_SMS_BYTES kept1;
  CA_DATA_DATE* date;  // Of a message to be sent, when it has one.
  DWORD reserved5;
  RUQ_SMS_ADDRESS slots[2];
  RUQ_SMS_BYTES kept2;
  WORD user_data_length;  // Septets, header included, or octets, header left out.
  WORD reserved7;
  DWORD user_data_size;
  BYTE* user_data;
};
QV_ASSERT_SIZE(RUQ_SMS_MESSAGE, 88);
QV_ASSERT_OFFSET(RUQ_SMS_MESSAGE, type, 16);
QV_ASSERT_OFFSET(RUQ_SMS_MESSAGE, time_stamp, 24);
QV_ASSERT_OFFSET(RUQ_SMS_MESSAGE, kept1, 28);
QV_ASSERT_OFFSET(RUQ_SMS_MESSAGE, date, 36);
QV_ASSERT_OFFSET(RUQ_SMS_MESSAGE, slots, 44);
QV_ASSERT_OFFSET(RUQ_SMS_MESSAGE, kept2, 68);
QV_ASSERT_OFFSET(RUQ_SMS_MESSAGE, user_data_length, 76);
QV_ASSERT_OFFSET(RUQ_SMS_MESSAGE, user_data, 84);

// The values that a send carries in its fields of unknown meaning.
inline constexpr BYTE RUQ_SMS_SEND_RESERVED1 = 2;
inline constexpr BYTE RUQ_SMS_SEND_RESERVED3 = 1;

struct RUQ_SMS_SEND {
  DWORD size;
  BYTE reserved1;  // RUQ_SMS_SEND_RESERVED1
  BYTE reserved2;
  BYTE reserved3;  // RUQ_SMS_SEND_RESERVED3
  BYTE reserved4[2];
  BYTE first_octet;
  BYTE reserved5;
  BYTE scheme;
  BYTE reference;
  BYTE reserved6[7];
  RUQ_SMS_ADDRESS slots[2];
  DWORD validity_count;  // 1
  BYTE* validity;        // The relative validity period.
  WORD user_data_length;
  WORD reserved7;
  DWORD user_data_size;
  BYTE* user_data;
};
QV_ASSERT_SIZE(RUQ_SMS_SEND, 64);
QV_ASSERT_OFFSET(RUQ_SMS_SEND, first_octet, 9);
QV_ASSERT_OFFSET(RUQ_SMS_SEND, slots, 20);
QV_ASSERT_OFFSET(RUQ_SMS_SEND, validity_count, 44);
QV_ASSERT_OFFSET(RUQ_SMS_SEND, user_data, 60);

struct RUQ_SMS_DELETE {
  DWORD size;
  BYTE reserved;
  BYTE folder;
  WORD location;
};
QV_ASSERT_SIZE(RUQ_SMS_DELETE, 8);

// ---- Settings.

inline constexpr BYTE RUQ_SMS_SETTINGS_RESERVED = 1;  // The phone wants it in a request.

struct RUQ_SMS_CENTRE {
  DWORD length;
  BYTE* address;  // As a send carries it.
  DWORD reserved;
};

struct RUQ_SMS_SETTINGS {
  DWORD size;
  BYTE reserved1;  // RUQ_SMS_SETTINGS_RESERVED
  BYTE reserved2[10];
  BYTE validity;  // Answer: the relative validity period.
  DWORD reserved3;
  RUQ_SMS_CENTRE centres[2];  // Answer: the first that has an address serves.
  DWORD reserved4;
};
QV_ASSERT_SIZE(RUQ_SMS_SETTINGS, 48);
QV_ASSERT_OFFSET(RUQ_SMS_SETTINGS, validity, 15);
QV_ASSERT_OFFSET(RUQ_SMS_SETTINGS, centres, 20);

inline constexpr BYTE RUQ_SMS_REFERENCE_GIVEN = 0;

struct RUQ_SMS_REFERENCE {
  DWORD size;
  BYTE status;  // Answer: RUQ_SMS_REFERENCE_GIVEN, or none was.
  BYTE reserved;
  WORD reference;  // Answer: joins the segments of a message.
};
QV_ASSERT_SIZE(RUQ_SMS_REFERENCE, 8);

// ---- Notifications.

inline constexpr BYTE RUQ_SMS_EVENT_REPORT = 1;  // A status report.

// A message has arrived.
struct RUQ_SMS_EVENT {
  BYTE reserved1[48];
  DWORD header_length;
  BYTE* header;  // The user data header.
  DWORD reserved2;
  BYTE kind;  // RUQ_SMS_EVENT_REPORT, or a message.
  BYTE reserved3;
  BYTE first_octet;
  BYTE reserved4;
};
QV_ASSERT_SIZE(RUQ_SMS_EVENT, 64);
QV_ASSERT_OFFSET(RUQ_SMS_EVENT, kind, 60);
