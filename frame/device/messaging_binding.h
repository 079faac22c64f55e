// The procedures of the messaging service, callable by their own names while a SiblingUse of
// WEMBAPI() exists.
#pragma once

#include "frame/device/sibling.h"
#include "peers/wembapi.h"

namespace qvapi {

QV_BIND(WEMBAPI, WEMBAPI_OpenHandle);
QV_BIND(WEMBAPI, WEMBAPI_CloseHandle);
QV_BIND(WEMBAPI, WEMBAPI_RegisterNotificationIF);
QV_BIND(WEMBAPI, WEMBAPI_RegisterNotification);

}  // namespace qvapi
