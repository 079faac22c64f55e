// HLVX_WEMBAPI.dll, the messaging service of smartphones. The library uses it only to hear of
// messages as they arrive.
#pragma once

#include <qvapi/results.h>

#include "platform/layout.h"

using WEMBAPI_HANDLE = struct WembapiHandle*;

inline constexpr DWORD WEMBAPI_REGISTER = 0x10;
inline constexpr DWORD WEMBAPI_UNREGISTER = 0x20;

// A message has arrived on the phone.
inline constexpr DWORD WEMBAPI_NOTIFY_NEW_MESSAGE = 0x6FF;

inline constexpr BYTE WEMBAPI_MESSAGE_SMS = 1;
inline constexpr BYTE WEMBAPI_MESSAGE_MMS = 2;

struct WEMBAPI_NOTIFICATION {
  DWORD size;
  DWORD id;           // WEMBAPI_NOTIFY_
  BYTE message_kind;  // WEMBAPI_MESSAGE_
  BYTE reserved[3];
};
QV_ASSERT_SIZE(WEMBAPI_NOTIFICATION, 12);
QV_ASSERT_OFFSET(WEMBAPI_NOTIFICATION, message_kind, 8);

// Called on a thread of the library, and never after its unregistering has returned.
struct IWEMBAPINotification {
  // `record` is the library's, and lasts for the call.
  virtual QVRESULT QVCALL Notify(const WEMBAPI_NOTIFICATION* record) = 0;
  virtual QVRESULT QVCALL Notify2(const void* record) = 0;

 protected:
  ~IWEMBAPINotification() = default;
};

extern "C" {

// The medium that is chosen replaces QV_MEDIA_ANY in `media`.
QVRESULT QVCALL WEMBAPI_OpenHandle(const WCHAR* device_id, DWORD* media, WEMBAPI_HANDLE* handle);
QVRESULT QVCALL WEMBAPI_CloseHandle(WEMBAPI_HANDLE handle);

// A listener hears of the notifications that are registered.
QVRESULT QVCALL WEMBAPI_RegisterNotificationIF(WEMBAPI_HANDLE handle, DWORD state,
                                               IWEMBAPINotification* listener);
QVRESULT QVCALL WEMBAPI_RegisterNotification(WEMBAPI_HANDLE handle, DWORD state,
                                             DWORD notification);

}  // extern "C"
