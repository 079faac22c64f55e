// Turns the progress of content connections and operation buffers into backup notifications, and
// answers them QV_ERR_CANCELLED once the handler is cancelled, which stops those layers.
#pragma once

#include <qvapi/content.h>

#include <atomic>

namespace qvapi {

class CDEHandlerBase;

// A member of its handler. Its reports come on the content layer's threads, while the handler's
// thread waits inside a content call; the handler sets the operation before it registers it.
// The content layer calls it as it calls a caller's listener, so each call is a boundary that
// answers a code and lets nothing out.
class CDEOperNotify final : public ICANotify, public ICAOperationNotify {
 public:
  explicit CDEOperNotify(CDEHandlerBase& owner) : owner_(owner) {}
  CDEOperNotify(const CDEOperNotify&) = delete;
  CDEOperNotify& operator=(const CDEOperNotify&) = delete;

  void SetOperation(DWORD content, DWORD part, DWORD operation);

  QVRESULT QVCALL Notify(DWORD type, DWORD value, CA_ID_LIST_ENTRY* item) override;
  QVRESULT QVCALL OperationState(DWORD kind, DWORD position, DWORD count, DWORD percent,
                                 DWORD reserved) override;

 private:
  QVRESULT Answer() const;

  CDEHandlerBase& owner_;
  std::atomic<DWORD> content_ = 0;
  std::atomic<DWORD> part_ = 0;
  std::atomic<DWORD> operation_ = 0;
};

}  // namespace qvapi
