#include "backup/handlers/mav_list/handler.h"

#include "backup/handlers/mav_list/pass.h"

namespace qvapi {

QVRESULT CDEHandlerMav::Backup(const PassRequest& request) {
  if (!(request.options & DE_PLATFORM_BACKUP)) return QV_ERR_INVALID_PARAMETER;
  return BackUpListedContents(*this, request.content);
}

QVRESULT CDEHandlerMav::Restore(const PassRequest& request) {
  if (request.options != DE_PLATFORM_RESTORE) return QV_ERR_INVALID_PARAMETER;
  return RestoreListedContents(*this, request.content);
}

}  // namespace qvapi
