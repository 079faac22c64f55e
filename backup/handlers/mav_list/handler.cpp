#include "backup/handlers/mav_list/handler.h"

#include "backup/handlers/mav_list/pass.h"

namespace qvapi {

QVRESULT CDEHandlerMav::Backup(const PassRequest& request) {
  if (!(request.options & DE_PLATFORM_BACKUP)) return QV_ERR_INVALID_PARAMETER;
  BackUpListedContents(*this, request.content);
  return QV_OK;
}

QVRESULT CDEHandlerMav::Restore(const PassRequest& request) {
  if (request.options != DE_PLATFORM_RESTORE) return QV_ERR_INVALID_PARAMETER;
  RestoreListedContents(*this, request.content);
  return QV_OK;
}

}  // namespace qvapi
