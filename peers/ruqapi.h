// RuqAPI.dll, the message library: numbered requests to feature phones. Each family of messages has
// its records in a header of its own, such as peers/ruq_phonebook.h.
//
// A record is both request and answer, and begins with its size or with 0. Texts in answers are
// BSTRs. What a request points to stays the sender's, unless its message says otherwise.
#pragma once

#include <qvapi/results.h>

using RUQ_CONNECTION = struct RuqConnection*;

// The library's own answer to a request once the phone has gone away.
inline constexpr QVRESULT RUQ_ERR_PHONE_GONE = 0x8004360A;

inline constexpr DWORD RUQ_REGISTER = 0x10;
inline constexpr DWORD RUQ_UNREGISTER = 0x20;

// Called on a thread of the library, and never after its unregistering has returned.
struct IRuqNotify {
  virtual QVRESULT QVCALL ConnectionLost() = 0;

  // `record` is the library's, and lasts for the call.
  virtual QVRESULT QVCALL Notify(DWORD notification, const void* record) = 0;

 protected:
  ~IRuqNotify() = default;
};

extern "C" {

// `connection_id` is that of a VEXUAPI_CONNECTION.
QVRESULT QVCALL RuqOpenConnection(DWORD connection_id, RUQ_CONNECTION* connection);

// The medium that is chosen replaces QV_MEDIA_ANY in `media`.
QVRESULT QVCALL RuqOpenConnectionUsingSN(const WCHAR* device_id, DWORD* media,
                                         RUQ_CONNECTION* connection);
QVRESULT QVCALL RuqCloseConnection(RUQ_CONNECTION connection);

// Answers 0, a result code, or a positive status of the phone, whose meaning depends on the family.
QVRESULT QVCALL RuqSendMessage(RUQ_CONNECTION connection, DWORD message, void* record);

// Releases what the answer still points to, and clears those pointers. Harmless after a failed
// request and when repeated.
QVRESULT QVCALL RuqFreeMessage(RUQ_CONNECTION connection, DWORD message, void* record);

// A listener hears of the loss of the connection, and of the notifications that are registered.
QVRESULT QVCALL RuqRegisterNotificationIF(RUQ_CONNECTION connection, DWORD state,
                                          IRuqNotify* listener);
QVRESULT QVCALL RuqRegisterNotification(RUQ_CONNECTION connection, DWORD state, DWORD notification);

// Answers 0 when the phone serves that message or group of messages.
QVRESULT QVCALL RuqMsgSupportQuery(RUQ_CONNECTION connection, DWORD message, DWORD* answer);

}  // extern "C"
