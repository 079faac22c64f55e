#include <algorithm>

#include "peers/ruqapi.h"
#include "simulator/core/counts.h"
#include "simulator/core/phone.h"
#include "simulator/ruqapi/module.h"

using namespace qvsim;

namespace {

HandleTable<Link>& Connections() {
  static HandleTable<Link> connections("message connections");
  return connections;
}

Call CallOn(std::string name, RUQ_CONNECTION connection) {
  const std::shared_ptr<Link> link = Connections().Find(connection);
  return {std::move(name), link ? link->phone().id() : String()};
}

}  // namespace

QVRESULT QVCALL RuqOpenConnection(DWORD connection_id, RUQ_CONNECTION* connection) {
  return MessageLibrary().Serve({"RuqOpenConnection"}, [&] {
    if (!connection) Refuse(QV_ERR_INVALID_POINTER);
    auto link = std::make_shared<Link>(Link::ToConnection(connection_id));
    if (!link->phone().IsFeaturePhone()) Refuse(QV_ERR_DEVICE_NOT_SUPPORTED);
    *connection = static_cast<RUQ_CONNECTION>(Connections().Add(std::move(link)));
  });
}

QVRESULT QVCALL RuqCloseConnection(RUQ_CONNECTION connection) {
  return MessageLibrary().Serve(CallOn("RuqCloseConnection", connection),
                                [&] { Connections().Remove(connection); });
}

QVRESULT QVCALL RuqMsgSupportQuery(RUQ_CONNECTION connection, DWORD message, DWORD* answer) {
  Call call = CallOn("RuqMsgSupportQuery", connection);
  call.arguments["message"] = uint64_t{message};
  return MessageLibrary().Serve(call, [&] {
    if (!answer) Refuse(QV_ERR_INVALID_POINTER);
    const std::shared_ptr<Link> link = Connections().Get(connection);
    link->Check();
    *answer =
        std::ranges::count(link->phone().profile().Words("messages.unsupported"), message) == 0;
    return *answer ? QV_OK : QV_ERR_DEVICE_NOT_SUPPORTED;
  });
}
