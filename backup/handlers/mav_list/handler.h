#pragma once

#include "backup/core/handler_base.h"

namespace qvapi {

// The platform handler of the smartphones that name their files in a backup list. It keeps a
// section of file records for each content. Backup and Restore answer QV_ERR_INVALID_PARAMETER for
// a request that they do not serve and QV_OK for a pass that has run; what ends a pass midway is
// thrown, for the session to filter.
class CDEHandlerMav final : public CDEHandlerBase {
 public:
  using CDEHandlerBase::CDEHandlerBase;

  QVRESULT Backup(const PassRequest& request) override;
  QVRESULT Restore(const PassRequest& request) override;
};

}  // namespace qvapi
