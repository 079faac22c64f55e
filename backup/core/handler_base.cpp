#include "backup/core/handler_base.h"

#include "frame/device/com_holder.h"
#include "peers/pim_access.h"

namespace qvapi {

void ResultList::Add(ContentResult result) {
  const std::lock_guard lock(mutex_);
  results_.push_back(std::move(result));
}

void ResultList::Clear() {
  const std::lock_guard lock(mutex_);
  results_.clear();
}

std::vector<ContentResult> ResultList::Get() const {
  const std::lock_guard lock(mutex_);
  return results_;
}

bool StepProgress::InitProgressStep(DWORD steps) {
  step_ = steps ? 100.0 / steps : 0;
  progress_ = 0;
  return steps != 0;
}

DWORD StepProgress::AdvanceProgress() {
  constexpr DWORD kUnknown = 50;
  constexpr double kHighest = 99;
  progress_ += step_;
  return step_ == 0 ? kUnknown : static_cast<DWORD>(std::min(progress_, kHighest));
}

void CDEHandlerBase::Cancel() {
  cancelled_ = true;
  OnCancel();
}

void CDEHandlerBase::ThrowIfCancelled() const {
  if (cancelled_) ThrowError(QV_ERR_CANCELLED);
}

void CDEHandlerBase::NotifyProgress(DWORD operation, const Notice& notice) {
  if (notice.content != 0) current_content_ = notice.content;
  Notice named = notice;
  named.content = current_content_;
  context_.sink.Send(operation, named);
}

DWORD CDEHandlerBase::GetSubSectionIds(DWORD content) const {
  const GUID* section = PlatformSectionOf(content);
  return section ? static_cast<DWORD>(file_.ListSubSectionIds(*section).size()) : 0;
}

void CDEHandlerBase::RefreshDataStore(DWORD kind) const {
  CodeOfFailure([&] {
    CRQSrvPtr<IRuqPIMAccessHandler, IID_IRuqPIMAccessHandler, RQ_SERVICE_PIM_ACCESS> access;
    access.Init(device().device_id);
    ComPtr<IUnknown> object;
    ThrowIfFailed(access.GetInterface()->GetDataStoreHandler(kind, 0, object.put()));
    ComPtr<IRuqPIMDataStoreHandler> store;
    if (object) object->QueryInterface(IID_IRuqPIMDataStoreHandler, store.put_void());
    if (store) store->Refresh(0);
  });
}

}  // namespace qvapi
