#include "content/core/mailbox.h"

#include <algorithm>
#include <utility>

#include "platform/owners.h"

namespace qvapi {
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
    interfaces_.Clear();
    callbacks_.Clear();
    pending_.reset();
    idle_.notify_all();
  }
  CRuqThread::Stop(kStopWaitMs);
}

void CNotifyMailbox::AddCallback(CANotifyCallback callback) { callbacks_.Add(callback); }

void CNotifyMailbox::AddInterface(ICANotify* listener) { interfaces_.Add(listener); }

void CNotifyMailbox::RemoveCallback(CANotifyCallback callback) { callbacks_.Remove(callback); }

void CNotifyMailbox::RemoveInterface(ICANotify* listener) { interfaces_.Remove(listener); }

bool CNotifyMailbox::HasListeners() const { return !interfaces_.empty() || !callbacks_.empty(); }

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
                    [&] { return !HasListeners() || (!pending_ && !delivering_); });
}

void CNotifyMailbox::OnEvent1() {
  std::unique_lock lock(mutex_);
  if (!pending_) return;
  Notification notification = *std::exchange(pending_, std::nullopt);
  delivering_ = true;
  lock.unlock();

  // Whatever way the delivery ends, a waiter learns of it at once.
  const ScopeExit delivered([&] {
    lock.lock();
    delivering_ = false;
    idle_.notify_all();
  });
  Deliver(notification);
}

void CNotifyMailbox::MarkCancelled() {
  const std::lock_guard lock(mutex_);
  cancelled_ = true;
}

// A listener's cancel holds from its answer on, so the poster hears of it while the listeners after
// it are still being called. All are called all the same.
void CNotifyMailbox::Deliver(Notification& notification) {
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

  const auto noted = [&](QVRESULT answer) {
    if (answer == QV_ERR_CANCELLED) MarkCancelled();
    return answer;
  };
  // Both lists are taken before the first call, so that a listener that registers another does
  // not hear this notification twice.
  const auto interfaces = interfaces_.Snapshot<ICANotify*>();
  const auto callbacks = callbacks_.Snapshot<CANotifyCallback>();
  // Every listener hears it, whichever answers the cancel.
  const bool cancelled_by_interface = ListenerSet::DeliverTo<ICANotify*>(
      interfaces,
      [&](ICANotify* listener) { return noted(listener->Notify(type, value, record)); });
  const bool cancelled_by_callback = ListenerSet::DeliverTo<CANotifyCallback>(
      callbacks,
      [&](CANotifyCallback callback) { return noted(callback(nullptr, type, value, record)); });
  // Also when a listener threw it.
  if (cancelled_by_interface || cancelled_by_callback) MarkCancelled();
}

}  // namespace qvapi
