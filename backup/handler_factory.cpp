#include "backup/core/handler_factory.h"

#include <map>

#include "backup/handlers/content_type/handler.h"
#include "backup/handlers/kel/handler.h"
#include "backup/handlers/kel_server/handler.h"
#include "backup/handlers/mav_list/handler.h"
#include "backup/handlers/mav_secure/handler.h"
#include "backup/handlers/older_files/converter.h"
#include "backup/handlers/user_files/handler.h"

namespace qvapi {
namespace {

using Creator = std::unique_ptr<CDEHandlerBase> (*)(const HandlerContext&);

template <class Handler>
std::unique_ptr<CDEHandlerBase> Create(const HandlerContext& context) {
  return std::make_unique<Handler>(context);
}

template <const ContentTypePlatform& kPlatform>
std::unique_ptr<CDEHandlerBase> CreateContentType(const HandlerContext& context) {
  return std::make_unique<CDECTHandler>(context, kPlatform);
}

}  // namespace

std::unique_ptr<CDEHandlerBase> CreateHandler(HandlerKind kind, const HandlerContext& context) {
  // One row for each handler: {its kind, Create<its class>}.
  const std::map<HandlerKind, Creator> creators = {
      {HandlerKind::kContentKel, CreateContentType<kFeaturePhoneContentTypes>},
      {HandlerKind::kContentMav, CreateContentType<kSmartphoneContentTypes>},
      {HandlerKind::kKel, Create<CDEHandlerKel>},
      {HandlerKind::kBackupServer, Create<CDEHandlerKelBUSRV>},
      {HandlerKind::kMavList, Create<CDEHandlerMav>},
      {HandlerKind::kMavSecure, Create<CDEHandlerMavSP>},
  };
  const auto found = creators.find(kind);
  if (found == creators.end()) ThrowError(QV_ERR_NOT_SUPPORTED);
  return found->second(context);
}

std::unique_ptr<UserFilesHandler> CreateUserFilesHandler(const HandlerContext& context) {
  return std::make_unique<CDEHandlerUF>(context);
}

String ConvertOlderFile(const String& path, const HandlerContext& context) {
  return ConvertBeforeRestore(path, context.sink);
}

}  // namespace qvapi
