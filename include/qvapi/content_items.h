/* Item data: what CAReadItem and CAFindNext fill, CAWriteItem takes and CAFreeItemData releases.
 *
 * A record handed in for a read is empty: zeros but for its size. */
#ifndef QVAPI_CONTENT_ITEMS_H_
#define QVAPI_CONTENT_ITEMS_H_

#include <qvapi/content_records.h>

#define CA_DATA_FORMAT_RECORD 1u /* The content's own record: CA_DATA_CONTACT and so on. */
#define CA_DATA_FORMAT_VERSIT 2u /* CA_DATA_VERSIT */
#define CA_DATA_FORMAT_RAW 3u    /* CA_DATA_RAW; from API version 35. */

/* A vCard, vCalendar or vMessage text, without a terminator. */
typedef struct CA_DATA_VERSIT {
  DWORD size;
  DWORD kind; /* Not examined by the library; 0 in what it hands out. */
  DWORD length;
  BYTE* data;
} CA_DATA_VERSIT;
#define CA_DATA_VERSIT_SIZE ((DWORD)sizeof(CA_DATA_VERSIT))

typedef struct CA_DATA_RAW {
  DWORD size;
  DWORD length;
  BYTE* data;
} CA_DATA_RAW;
#define CA_DATA_RAW_SIZE ((DWORD)sizeof(CA_DATA_RAW))

/* ---- Fields of contacts and calendar entries. A value is `text` unless noted. */

#define CA_FIELD_TYPE_CONTACT_GENERAL 1u
#define CA_FIELD_SUB_TYPE_NAME 1u
#define CA_FIELD_SUB_TYPE_FN 2u /* First name. */
#define CA_FIELD_SUB_TYPE_MN 3u /* Middle name. */
#define CA_FIELD_SUB_TYPE_LN 4u /* Last name. */
#define CA_FIELD_SUB_TYPE_TITLE 5u
#define CA_FIELD_SUB_TYPE_SUFFIX 6u
#define CA_FIELD_SUB_TYPE_COMPANY 7u
#define CA_FIELD_SUB_TYPE_JOB_TITLE 8u
#define CA_FIELD_SUB_TYPE_BIRTHDAY 9u /* `date` */
#define CA_FIELD_SUB_TYPE_PICTURE 10u /* `picture` */
#define CA_FIELD_SUB_TYPE_NICKNAME 11u
#define CA_FIELD_SUB_TYPE_FORMAL_NAME 12u
#define CA_FIELD_SUB_TYPE_GIVEN_NAME_PRONUNCIATION 13u
#define CA_FIELD_SUB_TYPE_FAMILY_NAME_PRONUNCIATION 14u
#define CA_FIELD_SUB_TYPE_COMPANY_NAME_PRONUNCIATION 15u
#define CA_FIELD_SUB_TYPE_SPOUSE 16u
#define CA_FIELD_SUB_TYPE_CHILDREN 17u
#define CA_FIELD_SUB_TYPE_ASSISTANT 18u
#define CA_FIELD_SUB_TYPE_ANNIVERSARY 19u /* `date` */
#define CA_FIELD_SUB_TYPE_DEPARTMENT 20u

#define CA_FIELD_TYPE_CONTACT_NUMBER 2u
#define CA_FIELD_SUB_TYPE_TEL 0x20u
#define CA_FIELD_SUB_TYPE_TEL_HOME 0x21u
#define CA_FIELD_SUB_TYPE_TEL_WORK 0x22u
#define CA_FIELD_SUB_TYPE_TEL_PREF 0x23u
#define CA_FIELD_SUB_TYPE_TEL_CAR 0x24u
#define CA_FIELD_SUB_TYPE_PAGER 0x30u
#define CA_FIELD_SUB_TYPE_MOBILE 0x40u
#define CA_FIELD_SUB_TYPE_MOBILE_HOME 0x41u
#define CA_FIELD_SUB_TYPE_MOBILE_WORK 0x42u
#define CA_FIELD_SUB_TYPE_FAX 0x50u
#define CA_FIELD_SUB_TYPE_FAX_HOME 0x51u
#define CA_FIELD_SUB_TYPE_FAX_WORK 0x52u
#define CA_FIELD_SUB_TYPE_VIDEO 0x60u
#define CA_FIELD_SUB_TYPE_VIDEO_HOME 0x61u
#define CA_FIELD_SUB_TYPE_VIDEO_WORK 0x62u
#define CA_FIELD_SUB_TYPE_VOIP 0x70u
#define CA_FIELD_SUB_TYPE_VOIP_HOME 0x71u
#define CA_FIELD_SUB_TYPE_VOIP_WORK 0x72u
#define CA_FIELD_SUB_TYPE_ASSISTANT_TEL 0x73u

#define CA_FIELD_TYPE_CONTACT_ADDRESS 3u
#define CA_FIELD_SUB_TYPE_POSTAL 0x100u          /* `postal` */
#define CA_FIELD_SUB_TYPE_POSTAL_BUSINESS 0x101u /* `postal` */
#define CA_FIELD_SUB_TYPE_POSTAL_PRIVATE 0x102u  /* `postal` */
#define CA_FIELD_SUB_TYPE_EMAIL 0x103u
#define CA_FIELD_SUB_TYPE_EMAIL_HOME 0x104u
#define CA_FIELD_SUB_TYPE_EMAIL_WORK 0x105u
#define CA_FIELD_SUB_TYPE_WEB 0x110u
#define CA_FIELD_SUB_TYPE_WEB_HOME 0x111u
#define CA_FIELD_SUB_TYPE_WEB_WORK 0x112u
#define CA_FIELD_SUB_TYPE_PTT 0x120u
#define CA_FIELD_SUB_TYPE_SIP_FOR_VIDEO 0x121u
#define CA_FIELD_SUB_TYPE_GOLT 0x130u
#define CA_FIELD_SUB_TYPE_OTHER_ADDRESS 0x1FFu

/* Personal information. */
#define CA_FIELD_TYPE_CONTACT_PI 4u
#define CA_FIELD_SUB_TYPE_NOTE 0x200u
#define CA_FIELD_SUB_TYPE_OTHER_TEXT_1 0x201u
#define CA_FIELD_SUB_TYPE_OTHER_TEXT_2 0x202u
#define CA_FIELD_SUB_TYPE_WIRELESS_VILLAGE 0x203u
#define CA_FIELD_SUB_TYPE_SYNC_OPTION 0x204u   /* `number`; in calendar entries too. */
#define CA_FIELD_SUB_TYPE_GEO_INFO 0x205u      /* `geo`; in calendar entries too. */
#define CA_FIELD_SUB_TYPE_IMPP 0x206u          /* `impp` */
#define CA_FIELD_SUB_TYPE_FAVORITE 0x207u      /* `number` */
#define CA_FIELD_SUB_TYPE_CONTACT_GROUP 0x208u /* The name of a caller group. */
#define CA_FIELD_SUB_TYPE_GENDER 0x209u        /* `number` */

/* Calendar fields: every field of a calendar entry has this type, and one of these sub-types. */
#define CA_FIELD_TYPE_CALENDAR 16u
#define CA_FIELD_SUB_TYPE_DESCRIPTION 0x300u
#define CA_FIELD_SUB_TYPE_LOCATION 0x301u
#define CA_FIELD_SUB_TYPE_ITEM_DATA 0x302u     /* `number` for a birthday or an anniversary. */
#define CA_FIELD_SUB_TYPE_TODO_PRIORITY 0x303u /* `number` */
#define CA_FIELD_SUB_TYPE_TODO_STATUS 0x304u   /* `number` */
#define CA_FIELD_SUB_TYPE_DETAILS 0x305u
#define CA_FIELD_SUB_TYPE_EXTENSION 0x306u /* `extension`; read only. */

#define CA_SYNC_OPTION_PRIVATE 1u
#define CA_SYNC_OPTION_PUBLIC 2u
#define CA_SYNC_OPTION_NONE 3u

#define CA_CONTACT_GENDER_MALE 1u
#define CA_CONTACT_GENDER_FEMALE 2u
#define CA_CONTACT_GENDER_UNDEFINED 3u

#define CA_CALENDAR_TODO_PRIORITY_HIGH 1u
#define CA_CALENDAR_TODO_PRIORITY_NORMAL 2u
#define CA_CALENDAR_TODO_PRIORITY_LOW 3u

#define CA_CALENDAR_TODO_STATUS_NEEDS_ACTION 1u
#define CA_CALENDAR_TODO_STATUS_COMPLETED 2u

typedef struct CA_POSTAL_ADDRESS {
  DWORD size;
  BSTR post_office_box;
  BSTR extended_address;
  BSTR street;
  BSTR city;
  BSTR state;
  BSTR postal_code;
  BSTR country;
} CA_POSTAL_ADDRESS;
#define CA_POSTAL_ADDRESS_SIZE ((DWORD)sizeof(CA_POSTAL_ADDRESS))

typedef struct CA_PICTURE_DATA {
  DWORD size;
  BSTR text; /* Carried with the picture. */
  DWORD length;
  BYTE* data;
} CA_PICTURE_DATA;
#define CA_PICTURE_DATA_SIZE ((DWORD)sizeof(CA_PICTURE_DATA))

typedef struct CA_GEO_DATA {
  DWORD size;
  DWORD reserved;
  DWORD values[2]; /* Carried unchanged. */
  BSTR latitude;
  BSTR longitude;
} CA_GEO_DATA;
#define CA_GEO_DATA_SIZE ((DWORD)sizeof(CA_GEO_DATA))

/* An instant-messaging address. */
typedef struct CA_IMPP_DATA {
  DWORD size;
  DWORD values[2]; /* Carried unchanged. */
  BSTR address;
} CA_IMPP_DATA;
#define CA_IMPP_DATA_SIZE ((DWORD)sizeof(CA_IMPP_DATA))

/* What a feature phone keeps beside a birthday. */
typedef struct CA_EXTENSION_DATA {
  DWORD size;
  DWORD values[3];
} CA_EXTENSION_DATA;
#define CA_EXTENSION_DATA_SIZE ((DWORD)sizeof(CA_EXTENSION_DATA))

typedef union CA_FIELD_VALUE {
  BSTR text;
  DWORD number;
  CA_DATA_DATE* date;
  CA_PICTURE_DATA* picture;
  CA_POSTAL_ADDRESS* postal;
  CA_GEO_DATA* geo;
  CA_IMPP_DATA* impp;
  CA_EXTENSION_DATA* extension;
} CA_FIELD_VALUE;

typedef struct CA_FIELD_DATA {
  DWORD size;     /* May be 0 in the fields of a calendar entry. */
  DWORD position; /* Where a feature phone keeps the field in its entry. */
  DWORD type;
  DWORD sub_type;
  CA_FIELD_VALUE value;
} CA_FIELD_DATA;
#define CA_FIELD_DATA_SIZE ((DWORD)sizeof(CA_FIELD_DATA))

typedef struct CA_FIELD_LIST {
  BYTE count;
  CA_FIELD_DATA* fields;
} CA_FIELD_LIST;

/* ---- Contacts. */

typedef struct CA_DATA_CONTACT {
  DWORD size;
  CA_FIELD_LIST general;
  CA_FIELD_LIST numbers;
  CA_FIELD_LIST addresses;
  CA_FIELD_LIST personal;
} CA_DATA_CONTACT;
#define CA_DATA_CONTACT_SIZE ((DWORD)sizeof(CA_DATA_CONTACT))

/* What CAFindBegin looks for. Only `general` and `numbers` take part. */
typedef CA_DATA_CONTACT CA_FIND_CRITERIA;
#define CA_FIND_CRITERIA_SIZE CA_DATA_CONTACT_SIZE

/* ---- Calendar. */

#define CA_CALENDAR_ITEM_MEETING 1u
#define CA_CALENDAR_ITEM_CALL 2u
#define CA_CALENDAR_ITEM_BIRTHDAY 3u
#define CA_CALENDAR_ITEM_MEMO 4u
#define CA_CALENDAR_ITEM_REMINDER 5u
#define CA_CALENDAR_ITEM_TODO 7u
#define CA_CALENDAR_ITEM_ANNIVERSARY 8u /* Can be written from API version 37. */

#define CA_CALENDAR_ALARM_NONE 1u
#define CA_CALENDAR_ALARM_SILENT 2u
#define CA_CALENDAR_ALARM_TONE 3u

#define CA_CALENDAR_RECURRENCE_NONE 0u
#define CA_CALENDAR_RECURRENCE_DAILY 1u
#define CA_CALENDAR_RECURRENCE_WEEKLY 2u
#define CA_CALENDAR_RECURRENCE_MONTHLY 3u
#define CA_CALENDAR_RECURRENCE_YEARLY 4u

/* With its size set, it takes the place of the entry's `recurrence`. */
typedef struct CA_CALENDAR_RECURRENCE {
  DWORD size;
  DWORD type;      /* CA_CALENDAR_RECURRENCE_ */
  DWORD values[3]; /* The interval first. */
} CA_CALENDAR_RECURRENCE;
#define CA_CALENDAR_RECURRENCE_SIZE ((DWORD)sizeof(CA_CALENDAR_RECURRENCE))

typedef struct CA_CALENDAR_PERIOD {
  DWORD value; /* Carried unchanged. */
  CA_DATA_DATE start;
  CA_DATA_DATE end;
} CA_CALENDAR_PERIOD;

typedef struct CA_CALENDAR_EXTRAS {
  DWORD size;
  DWORD values[2]; /* Carried unchanged. */
  BYTE period_count;
  CA_CALENDAR_PERIOD* periods;
  BSTR texts[2];
} CA_CALENDAR_EXTRAS;
#define CA_CALENDAR_EXTRAS_SIZE ((DWORD)sizeof(CA_CALENDAR_EXTRAS))

typedef struct CA_DATA_CALENDAR {
  DWORD size;
  DWORD item_type; /* CA_CALENDAR_ITEM_ */
  CA_DATA_DATE start;
  CA_DATA_DATE end;
  DWORD alarm_state; /* CA_CALENDAR_ALARM_ */
  CA_DATA_DATE alarm;
  DWORD recurrence; /* The type in the low byte, and the rule's three values in the others. */
  CA_DATA_DATE repeat_until;
  CA_FIELD_LIST fields;
  BYTE exception_count;
  CA_DATA_DATE* exceptions;
  CA_CALENDAR_RECURRENCE rule;
  CA_CALENDAR_EXTRAS extras;
} CA_DATA_CALENDAR;
#define CA_DATA_CALENDAR_SIZE ((DWORD)sizeof(CA_DATA_CALENDAR))
/* The older forms end behind `fields`, `exceptions` and `rule`. */
#define CA_DATA_CALENDAR_SIZE_V1 ((DWORD)offsetof(CA_DATA_CALENDAR, exception_count))
#define CA_DATA_CALENDAR_SIZE_V2 ((DWORD)offsetof(CA_DATA_CALENDAR, rule))
#define CA_DATA_CALENDAR_SIZE_V3 ((DWORD)offsetof(CA_DATA_CALENDAR, extras))

/* ---- Notes. */

typedef struct CA_DATA_NOTE {
  DWORD size;
  BSTR text;
} CA_DATA_NOTE;
#define CA_DATA_NOTE_SIZE ((DWORD)sizeof(CA_DATA_NOTE))

/* ---- Messages. The status word is one value of each of four groups; an MMS has the last two. */

#define CA_MESSAGE_BODY_MASK 0x000Fu
#define CA_MESSAGE_BODY_TEXT 0x0001u /* UTF-16, without a terminator. */
#define CA_MESSAGE_BODY_BINARY 0x0002u

#define CA_MESSAGE_CODING_MASK 0x00F0u
#define CA_MESSAGE_CODING_GSM7 0x0010u
#define CA_MESSAGE_CODING_8BIT 0x0020u
#define CA_MESSAGE_CODING_UCS2 0x0040u

#define CA_MESSAGE_STATE_MASK 0x0F00u
#define CA_MESSAGE_STATE_SHIFT 8
#define CA_MESSAGE_STATE_SENT 0x0200u
#define CA_MESSAGE_STATE_UNREAD 0x0400u
#define CA_MESSAGE_STATE_READ 0x0500u
#define CA_MESSAGE_STATE_DRAFT 0x0600u /* The highest that can be written. */

#define CA_MESSAGE_TYPE_MASK 0xF000u
#define CA_MESSAGE_TYPE_SHIFT 12
#define CA_MESSAGE_TYPE_DELIVER 0x1000u /* Received. */
#define CA_MESSAGE_TYPE_DELIVER_REPORT 0x2000u
#define CA_MESSAGE_TYPE_SUBMIT 0x3000u /* Sent, or to be sent. */
#define CA_MESSAGE_TYPE_SUBMIT_REPORT 0x4000u
#define CA_MESSAGE_TYPE_STATUS_REPORT 0x5000u
#define CA_MESSAGE_TYPE_COMMAND 0x6000u

#define CA_MESSAGE_ADDRESS_EMAIL 1u
#define CA_MESSAGE_ADDRESS_NUMBER 2u

typedef struct CA_MESSAGE_ADDRESS {
  DWORD size;
  DWORD kind; /* CA_MESSAGE_ADDRESS_ */
  BSTR address;
} CA_MESSAGE_ADDRESS;
#define CA_MESSAGE_ADDRESS_SIZE ((DWORD)sizeof(CA_MESSAGE_ADDRESS))

/* An SMS. */
typedef struct CA_DATA_MESSAGE {
  DWORD size;
  DWORD status;
  DWORD length; /* In bytes. */
  BYTE* data;
  BYTE address_count;
  CA_MESSAGE_ADDRESS* addresses;
  CA_DATA_DATE date;
} CA_DATA_MESSAGE;
#define CA_DATA_MESSAGE_SIZE ((DWORD)sizeof(CA_DATA_MESSAGE))

/* An MMS. `data` is its whole PDU. */
typedef struct CA_DATA_MMS {
  DWORD size;
  DWORD status;
  BYTE address_count;
  CA_MESSAGE_ADDRESS* addresses;
  CA_DATA_DATE date;
  DWORD length;
  BYTE* data;
} CA_DATA_MMS;
#define CA_DATA_MMS_SIZE ((DWORD)sizeof(CA_DATA_MMS))

/* ---- Bookmarks. */

typedef struct CA_DATA_BOOKMARK {
  DWORD size;
  BSTR title;
  BSTR url;  /* A write needs it. */
  BSTR text; /* Carried with the bookmark. */
} CA_DATA_BOOKMARK;
#define CA_DATA_BOOKMARK_SIZE ((DWORD)sizeof(CA_DATA_BOOKMARK))

/* ---- Caller groups. */

/* A contact, named by `inline_id` or, when that is all zeros, by `id`. A read fills both. */
typedef struct CA_GROUP_MEMBER {
  DWORD size;
  DWORD reserved;
  DWORD id_length;
  CA_ITEM_ID* id;
  CA_ITEM_ID inline_id;
} CA_GROUP_MEMBER;
#define CA_GROUP_MEMBER_SIZE ((DWORD)sizeof(CA_GROUP_MEMBER))

typedef struct CA_DATA_CALLER_GROUP {
  DWORD size;
  BSTR name;
  DWORD member_count;
  CA_GROUP_MEMBER* members;
} CA_DATA_CALLER_GROUP;
#define CA_DATA_CALLER_GROUP_SIZE ((DWORD)sizeof(CA_DATA_CALLER_GROUP))

/* ---- Synchronised files. Only playlists can be written. */

typedef struct CA_BYTES {
  DWORD length;
  BYTE* data;
} CA_BYTES;

/* The library hands these three on as the phone's database holds them. */
#define CA_FILE_KIND_16 16u
#define CA_FILE_KIND_32 32u
#define CA_FILE_KIND_48 48u
/* These two have a CA_PLAYLIST. */
#define CA_FILE_KIND_PLAYLIST 64u
#define CA_FILE_KIND_ALBUM 80u

typedef struct CA_FILE_DETAILS_16 {
  DWORD size;
  BSTR texts[18];
  DWORD values[2];
  CA_BYTES bytes;
  DWORD last_value;
} CA_FILE_DETAILS_16;
#define CA_FILE_DETAILS_16_SIZE ((DWORD)sizeof(CA_FILE_DETAILS_16))

typedef struct CA_FILE_DETAILS_32 {
  DWORD size;
  BSTR texts[13];
  CA_BYTES bytes;
  ULONGLONG wide_value;
  DWORD values[49];
  BSTR last_texts[3];
} CA_FILE_DETAILS_32;
#define CA_FILE_DETAILS_32_SIZE ((DWORD)sizeof(CA_FILE_DETAILS_32))

typedef struct CA_FILE_DETAILS_48 {
  DWORD size;
  BSTR texts[7];
  CA_BYTES bytes;
  ULONGLONG wide_value;
  DWORD values[8];
} CA_FILE_DETAILS_48;
#define CA_FILE_DETAILS_48_SIZE ((DWORD)sizeof(CA_FILE_DETAILS_48))

typedef struct CA_PLAYLIST_ENTRY {
  DWORD size;
  BSTR name;
  BSTR location;
  BSTR text; /* Null in a write. */
} CA_PLAYLIST_ENTRY;
#define CA_PLAYLIST_ENTRY_SIZE ((DWORD)sizeof(CA_PLAYLIST_ENTRY))

#define CA_PLAYLIST_MIME_TYPE QVTEXT("audio/mpegurl")
#define CA_ALBUM_MIME_TYPE QVTEXT("image_video/album")

typedef struct CA_PLAYLIST {
  DWORD size;
  BSTR name;
  DWORD entry_count; /* At most 10000 in a write. */
  CA_PLAYLIST_ENTRY* entries;
  DWORD value;    /* Carried unchanged. */
  BSTR mime_type; /* A write needs CA_PLAYLIST_MIME_TYPE, else QV_ERR_BAD_FILE_FORMAT. */
} CA_PLAYLIST;
#define CA_PLAYLIST_SIZE ((DWORD)sizeof(CA_PLAYLIST))

typedef union CA_FILE_DETAILS {
  CA_FILE_DETAILS_16* kind16;
  CA_FILE_DETAILS_32* kind32;
  CA_FILE_DETAILS_48* kind48;
  CA_PLAYLIST* playlist;
} CA_FILE_DETAILS;

typedef struct CA_DATA_FILE {
  DWORD size;
  BSTR name; /* The file's location. */
  FILETIME stamp;
  DWORD status;            /* 0 in a write. */
  QVRESULT details_result; /* Why a read that succeeded has no details. */
  DWORD details_kind;      /* CA_FILE_KIND_ */
  CA_FILE_DETAILS details;
  DWORD reserved; /* 0 in a write. */
} CA_DATA_FILE;
#define CA_DATA_FILE_SIZE ((DWORD)sizeof(CA_DATA_FILE))

#endif /* QVAPI_CONTENT_ITEMS_H_ */
