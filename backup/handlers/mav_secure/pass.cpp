#include "backup/handlers/mav_secure/pass.h"

#include "backup/handlers/common/phone_access.h"
#include "platform/clock.h"

namespace qvapi {
namespace {

DWORD WithSinglePhoneMemories(DWORD sub_mask) {
  if (!(sub_mask & DE_MEMORY_ALL_PHONE)) return sub_mask;
  return (sub_mask & ~DE_MEMORY_ALL_PHONE) | kBothPhoneMemories;
}

}  // namespace

SecurePass::SecurePass(CDEHandlerBase& handler, DWORD operation, const PassRequest& request)
    : handler_(handler),
      operation_(operation),
      memories_(WithSinglePhoneMemories(request.sub)),
      selection_(handler, operation, request.content),
      last_tick_ms_(Clock::Get().TicksMs()) {}

void SecurePass::Connect() {
  constexpr RetryRule kOpenRule = {kNotReadyToOpen, 5000, 2};
  service_.emplace(handler_, files_, drives_);
  Report({.notify_class = DE_NOTIFY_OPENING});
  const QVRESULT opened = OpenForBackup(files_, handler_.device(), kOpenRule, handler_);
  Report({.notify_class = DE_NOTIFY_OPENED});
  ThrowIfFailed(opened);
  drives_.ReadMassMemoryFolders(files_);
  Report({.notify_class = DE_NOTIFY_BEGIN});
}

void SecurePass::ReadPhoneDrives() {
  drives_.ReadPhoneDrives(files_, memories_, handler_.context().client_version);
}

SecurePass::~SecurePass() {
  if (!finished_) CleanUp([&] { Report({.notify_class = DE_NOTIFY_END}); });
}

QVRESULT SecurePass::Finish(QVRESULT result) {
  finished_ = true;
  if (Failed(result)) Report({.notify_class = DE_NOTIFY_FAILURE, .value2 = result});
  Report({.notify_class = DE_NOTIFY_END});
  return result;
}

void SecurePass::Report(Notice notice) {
  notice.content = DE_CONTENT_DEVICE_IMAGE;
  handler_.NotifyProgress(operation_, notice);
}

void SecurePass::ReportFileFailure(QVRESULT result, StringView name) {
  Report({.notify_class = DE_NOTIFY_FAILURE,
          .value1 = memories_ | DE_VALUE_FILE,
          .value2 = result,
          .text = name});
}

void SecurePass::SetProgress(double percent, StringView text) {
  progress_ = percent;
  Report({.notify_class = DE_NOTIFY_PROGRESS, .value2 = static_cast<DWORD>(percent), .text = text});
}

void SecurePass::Advance(const Pace& pace) {
  SetProgress(progress_ < pace.ceiling ? progress_ + pace.step : progress_);
}

bool SecurePass::Tick(const Pace& pace) {
  const uint64_t now = Clock::Get().TicksMs();
  if (now - last_tick_ms_ <= pace.interval_ms) return false;
  last_tick_ms_ = now;
  Advance(pace);
  return true;
}

}  // namespace qvapi
