#pragma once

#include "backup/core/handler_base.h"

namespace qvapi {

// The platform handler of the phones that run a backup server of their own. Between a start and a
// stop request, the server hands out each content as one object, which goes into the content's
// section whole; a restore writes the objects back. Only one runs in a process at a time.
//
// Backup and Restore answer the pass's result. An object's failure is reported and ends the pass
// only where FilterResult keeps it; the end of a restore answers the server's verdict.
class CDEHandlerKelBUSRV final : public CDEHandlerBase {
 public:
  using CDEHandlerBase::CDEHandlerBase;

  QVRESULT Backup(const PassRequest& request) override;
  QVRESULT Restore(const PassRequest& request) override;
};

}  // namespace qvapi
