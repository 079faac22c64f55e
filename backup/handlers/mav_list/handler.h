#pragma once

#include "backup/core/handler_base.h"

namespace qvapi {

// The platform handler of the smartphones that name their files in a backup list. It keeps a
// section of file records for each content.
class CDEHandlerMav final : public CDEHandlerBase {
 public:
  using CDEHandlerBase::CDEHandlerBase;

  QVRESULT Backup(const PassRequest& request) override;
  QVRESULT Restore(const PassRequest& request) override;
};

}  // namespace qvapi
