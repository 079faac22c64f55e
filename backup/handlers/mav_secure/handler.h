#pragma once

#include "backup/core/handler_base.h"

namespace qvapi {

// The platform handler of the smartphones that have a secure backup service. All that the service
// hands out goes into one section, the device image. Backup and Restore answer the pass's result as
// a code, once they have reported a failure and announced the end; the session filters it. Only
// memory running out and faults of ours are thrown.
class CDEHandlerMavSP final : public CDEHandlerBase {
 public:
  using CDEHandlerBase::CDEHandlerBase;

  QVRESULT Backup(const PassRequest& request) override;
  QVRESULT Restore(const PassRequest& request) override;
};

}  // namespace qvapi
