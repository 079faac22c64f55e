// The procedures of the message library. Calling one needs a SiblingUse of RuqAPI().
#pragma once

#include "frame/sibling.h"
#include "peers/ruqapi.h"

namespace qvapi {

QV_BIND(RuqAPI, RuqOpenConnection);
QV_BIND(RuqAPI, RuqCloseConnection);
QV_BIND(RuqAPI, RuqMsgSupportQuery);

}  // namespace qvapi
