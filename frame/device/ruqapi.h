// The procedures of the message library. Calling one needs a SiblingUse of RuqAPI().
#pragma once

#include "frame/device/sibling.h"
#include "peers/ruqapi.h"

namespace qvapi {

QV_BIND(RuqAPI, RuqOpenConnection);
QV_BIND(RuqAPI, RuqOpenConnectionUsingSN);
QV_BIND(RuqAPI, RuqCloseConnection);
QV_BIND(RuqAPI, RuqSendMessage);
QV_BIND(RuqAPI, RuqFreeMessage);
QV_BIND(RuqAPI, RuqRegisterNotificationIF);
QV_BIND(RuqAPI, RuqRegisterNotification);
QV_BIND(RuqAPI, RuqMsgSupportQuery);

}  // namespace qvapi
