#include "content/core/mailbox.h"

#include <algorithm>
#include <utility>

namespace qvapi {
namespace {

template <class Listener, size_t kPlaces>
void Enter(std::array<Listener, kPlaces>& places, Listener listener) {
  if (std::ranges::find(places, listener) != places.end()) return;
  *std::find(places.begin(), places.end() - 1, nullptr) = listener;
}

}  // namespace

void CNotifyMailbox::Start() {
  const bool started = Succeeded(CRuqThread::Start(shared_from_this()));
  const std::lock_guard lock(mutex_);
  accepting_ = started;
  cancelled_ = false;
}

void CNotifyMailbox::Stop() {
  {
    const std::lock_guard lock(mutex_);
    accepting_ = false;
    listeners_ = {};
    pending_.reset();
    idle_.notify_all();
  }
  CRuqThread::Stop(kStopWaitMs);
}

void CNotifyMailbox::AddCallback(CANotifyCallback callback) {
  const std::lock_guard lock(mutex_);
  Enter(listeners_.callbacks, callback);
}

void CNotifyMailbox::AddInterface(ICANotify* listener) {
  const std::lock_guard lock(mutex_);
  Enter(listeners_.interfaces, listener);
}

void CNotifyMailbox::RemoveCallback(CANotifyCallback callback) {
  const std::lock_guard lock(mutex_);
  std::ranges::replace(listeners_.callbacks, callback, CANotifyCallback());
}

void CNotifyMailbox::RemoveInterface(ICANotify* listener) {
  const std::lock_guard lock(mutex_);
  std::ranges::replace(listeners_.interfaces, listener, nullptr);
}

bool CNotifyMailbox::HasListeners() const {
  const std::lock_guard lock(mutex_);
  return !listeners_.empty();
}

QVRESULT CNotifyMailbox::Post(Notification notification) {
  {
    const std::lock_guard lock(mutex_);
    const bool is_last = notification.type == CA_NOTIFY_CONNECTION_LOST;
    if (cancelled_ && !is_last) return QV_ERR_CANCELLED;
    if (!accepting_) return QV_OK;
    accepting_ = !is_last;
    pending_ = notification;
  }
  Wake();
  return QV_OK;
}

void CNotifyMailbox::ClearCancelled() {
  const std::lock_guard lock(mutex_);
  cancelled_ = false;
}

void CNotifyMailbox::WaitIdle() {
  if (IsWorkerThread()) return;
  std::unique_lock lock(mutex_);
  Clock::Get().Wait(kIdleWaitMs, idle_, lock,
                    [&] { return listeners_.empty() || (!pending_ && !delivering_); });
}

void CNotifyMailbox::OnEvent1() {
  std::unique_lock lock(mutex_);
  if (!pending_) return;
  Notification notification = *std::exchange(pending_, std::nullopt);
  const Listeners listeners = listeners_;
  delivering_ = true;
  lock.unlock();

  const bool cancelled = Deliver(listeners, notification);

  lock.lock();
  cancelled_ |= cancelled;
  delivering_ = false;
  idle_.notify_all();
}

// Whether a listener cancelled. All are called all the same.
bool CNotifyMailbox::Deliver(const Listeners& listeners, Notification& notification) {
  const DWORD type = notification.type;
  const DWORD value = notification.value;
  std::optional<ItemRef>& item = notification.item;
  CA_ID_LIST_ENTRY entry{.size = CA_ID_LIST_ENTRY_SIZE};
  if (item) {
    entry.folder_id = item->folder_id;
    entry.item_id = item->item_id;
    entry.id = item->id ? &*item->id : nullptr;
    entry.id_length = item->id ? sizeof(CA_ITEM_ID) : 0;
    entry.result = item->result;
  }
  CA_ID_LIST_ENTRY* const record = item ? &entry : nullptr;

  bool cancelled = false;
  const auto call = [&](auto&& listener) { cancelled |= Guard(listener) == QV_ERR_CANCELLED; };
  for (ICANotify* listener : listeners.interfaces) {
    if (listener) call([&] { return listener->Notify(type, value, record); });
  }
  for (const CANotifyCallback callback : listeners.callbacks) {
    if (callback) call([&] { return callback(nullptr, type, value, record); });
  }
  return cancelled;
}

}  // namespace qvapi
