#include "simulator/core/calls/sibling.h"

#include "simulator/core/calls/listeners.h"

namespace qvsim {

QVRESULT Sibling::Start(DWORD version, DWORD reserved) {
  const Call call{.name = family_ + "_Initialize",
                  .arguments = {{"version", version}, {"reserved", reserved}}};
  return qvsim::Serve(call, [&] {
    const std::lock_guard lock(mutex_);
    if (starts_++ == 0) version_ = version;
    Count(family_, +1);
  });
}

QVRESULT Sibling::End(DWORD reserved) {
  return Serve({.name = family_ + "_Terminate", .arguments = {{"reserved", reserved}}}, [&] {
    std::unique_lock lock(mutex_);
    Count(family_, -1);
    if (--starts_ != 0) return;
    const auto tasks = end_tasks_;
    lock.unlock();
    Settle();  // What was posted may be code of the module, which is about to be unloaded.
    for (const auto& task : tasks) task();
  });
}

DWORD Sibling::version() const {
  const std::lock_guard lock(mutex_);
  if (starts_ == 0) Refuse(QV_ERR_NOT_INITIALIZED);
  return version_;
}

void Sibling::AtEnd(std::function<void()> task) {
  const std::lock_guard lock(mutex_);
  end_tasks_.push_back(std::move(task));
}

}  // namespace qvsim
