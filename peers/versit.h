// The Versit conversion library, Zimbrel.dll. It is loaded at run time and has two interfaces:
// ZRAPI converts between item records and Versit texts, and TUBAPI parses data objects.
//
// Texts in its records are BSTRs and all other buffers are blocks of the process heap, so either
// side can free what the other made. Its Free procedures clear the record and keep the size word.
#pragma once

#include <qvapi/content_items.h>

#include "platform/layout.h"

// Conversion kinds, with the record of each.
inline constexpr DWORD VERSIT_KIND_CONTACT = 1;       // CA_DATA_CONTACT, as a vCard.
inline constexpr DWORD VERSIT_KIND_CALENDAR = 2;      // CA_DATA_CALENDAR, as a vCalendar.
inline constexpr DWORD VERSIT_KIND_MESSAGE = 3;       // CA_DATA_MESSAGE, as a vMessage.
inline constexpr DWORD VERSIT_KIND_BOOKMARK = 4;      // CA_DATA_BOOKMARK
inline constexpr DWORD VERSIT_KIND_CALLER_GROUP = 5;  // CA_DATA_CALLER_GROUP

// The data object that is an MMS PDU. It parses into a TUBAPI_MESSAGE.
inline constexpr DWORD TUBAPI_OBJECT_MMS = 5;

struct TUBAPI_ADDRESS {
  DWORD reserved1;
  DWORD kind;  // CA_MESSAGE_ADDRESS_
  DWORD reserved2;
  BSTR address;
};
QV_ASSERT_SIZE(TUBAPI_ADDRESS, 16);

// All zeros when it is handed in.
struct TUBAPI_MESSAGE {
  DWORD reserved1;
  DWORD status;  // Without a state and a type.
  DWORD reserved2;
  BYTE address_count;
  TUBAPI_ADDRESS* addresses;
  CA_DATA_DATE date;
  DWORD reserved3[2];
};
QV_ASSERT_SIZE(TUBAPI_MESSAGE, 48);
QV_ASSERT_OFFSET(TUBAPI_MESSAGE, address_count, 12);
QV_ASSERT_OFFSET(TUBAPI_MESSAGE, date, 20);

extern "C" {

// `level`, from 12 to 16, says which generation of the item records the client knows.
QVRESULT QVCALL ZRAPI_Initialize(DWORD level, DWORD reserved);
QVRESULT QVCALL ZRAPI_Terminate(DWORD reserved);

// A positive result is no failure, but promises no usable output either.
QVRESULT QVCALL ConvertToVersit(DWORD kind, const void* record, CA_DATA_VERSIT* versit);
QVRESULT QVCALL ConvertFromVersit(DWORD kind, const CA_DATA_VERSIT* versit, void* record);

// ConvertToVersit in the dialect of one phone, for the item with that uid (0 for a new one).
QVRESULT QVCALL ConvertToVersit2(DWORD device_type, DWORD platform_value, DWORD uid_low,
                                 DWORD uid_high, DWORD kind, const void* record,
                                 CA_DATA_VERSIT* versit);

// QV_ERR_BAD_FILE_FORMAT unless the text is a well-formed object of the kind.
QVRESULT QVCALL ValidateVersitData(DWORD kind, const CA_DATA_VERSIT* versit);

QVRESULT QVCALL FreeConverterData(DWORD kind, void* record);
QVRESULT QVCALL FreeVersitData(CA_DATA_VERSIT* versit);

QVRESULT QVCALL TUBAPI_Initialize(DWORD version, DWORD reserved);
QVRESULT QVCALL TUBAPI_Terminate(DWORD reserved);

QVRESULT QVCALL TUBAPI_ParseDataObject(DWORD kind, const CA_DATA_VERSIT* object,
                                       TUBAPI_MESSAGE* parsed);
QVRESULT QVCALL TUBAPI_FreeParsedData(DWORD kind, TUBAPI_MESSAGE* parsed);

}  // extern "C"
