#pragma once

#include "backup/core/handler_base.h"

namespace qvapi {

// The platform handler of feature phones without a backup server. It reads each content through
// the phone's numbered requests or as the phone's own files, and keeps one section for each,
// whose first byte tells which of the two ways it took.
class CDEHandlerKel final : public CDEHandlerBase {
 public:
  using CDEHandlerBase::CDEHandlerBase;

  QVRESULT Backup(const PassRequest& request) override;
  QVRESULT Restore(const PassRequest& request) override;
};

}  // namespace qvapi
