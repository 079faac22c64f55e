#include "backup/core/session/notifier.h"

#include <new>

namespace qvapi {

void SessionNotifier::Notify(DWORD code, DWORD content, DWORD value1, DWORD value2,
                             StringView text) {
  // A notification for which there is no memory is dropped.
  try {
    Post({code, content, value1, value2, String(text)});
  } catch (const std::bad_alloc&) {
  }
}

void SessionNotifier::SetKeepAlive(DWORD code, DWORD content) {
  const std::lock_guard lock(keep_alive_mutex_);
  keep_alive_.code = code;
  keep_alive_.content = content;
}

void SessionNotifier::TrackKeepAlive(const CNotifyItem& item) {
  const DWORD notify_class = DE_NOTIFY_CLASS(item.code);
  if (notify_class == DE_NOTIFY_PHONE_BUSY || notify_class == DE_NOTIFY_PHONE_WAITING ||
      notify_class == DE_NOTIFY_OPENING) {
    SetKeepAlive(item.code, item.content);
    set_wait_timeout(kKeepAliveMs);
  } else {
    set_wait_timeout(Clock::kForever);
    const std::lock_guard lock(keep_alive_mutex_);
    keep_alive_.value2 = 0;
  }
}

void SessionNotifier::OnNotify(CNotifyItem& item) {
  TrackKeepAlive(item);
  WCHAR* const text = item.text.empty() ? nullptr : item.text.data();
  // What receivers answer is ignored.
  const auto tell = [&](auto* receiver) {
    receiver->DENotify(item.code, item.content, item.value1, item.value2, text);
  };
  callbacks().Deliver<DENotifyCallback>([&](DENotifyCallback callback) {
    callback(session_handle(), item.code, item.content, item.value1, item.value2, text);
  });
  listeners().Deliver<CDENotify*>(tell);
  interfaces().Deliver<IDENotify*>(tell);
}

QVRESULT SessionNotifier::OnTimeout() {
  std::unique_lock lock(keep_alive_mutex_);
  CNotifyItem repetition = keep_alive_;
  ++keep_alive_.value2;
  lock.unlock();

  // Queued like any other, so that it reaches the receivers as any other does, and a receiver
  // that throws cannot end the thread.
  Notify(repetition.code, repetition.content, repetition.value1, repetition.value2,
         repetition.text);
  return QV_OK;
}

}  // namespace qvapi
