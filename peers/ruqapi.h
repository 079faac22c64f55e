// RuqAPI.dll, the message library: numbered requests to feature phones.
#pragma once

#include <qvapi/results.h>

using RUQ_CONNECTION = struct RuqConnection*;

extern "C" {

// `connection_id` is that of a VEXUAPI_CONNECTION.
QVRESULT QVCALL RuqOpenConnection(DWORD connection_id, RUQ_CONNECTION* connection);
QVRESULT QVCALL RuqCloseConnection(RUQ_CONNECTION connection);

// Answers 0 when the phone serves that message or group of messages.
QVRESULT QVCALL RuqMsgSupportQuery(RUQ_CONNECTION connection, DWORD message, DWORD* answer);

}  // extern "C"
