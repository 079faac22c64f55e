#pragma once

#include "backup/core/handler_base.h"

namespace qvapi {

// The platform handler of feature phones without a backup server. It reads each content through
// the phone's numbered requests or as the phone's own files, and keeps one section for each,
// whose first byte tells which of the two ways it took.
//
// Backup and Restore answer the pass's result. A content's failure, answered or thrown, is reported
// and ends the pass only where the pass's filter keeps it; memory running out and faults are not
// caught, and end the pass at the boundary.
class CDEHandlerKel final : public CDEHandlerBase {
 public:
  using CDEHandlerBase::CDEHandlerBase;

  QVRESULT Backup(const PassRequest& request) override;
  QVRESULT Restore(const PassRequest& request) override;
};

}  // namespace qvapi
