#pragma once

#include "backup/core/handler_base.h"
#include "frame/threads/listeners.h"
#include "frame/threads/notification_queue.h"

namespace qvapi {

struct CNotifyItem {
  DWORD code = 0;
  DWORD content = 0;
  DWORD value1 = 0;
  DWORD value2 = 0;
  String text;
};

// Queues a session's notifications, and delivers them to its receivers on a thread of its own.
// While the latest says that the phone is keeping us waiting, it is repeated as a sign of life.
class SessionNotifier : public CNotificationBase,
                        public CRuqNotification<CNotifyItem>,
                        public CHandlerNotify {
 public:
  static constexpr DWORD kKeepAliveMs = 5000;

  void Notify(DWORD code, DWORD content, DWORD value1, DWORD value2, StringView text) override;

  // Changes what the next repetition says, should one be due.
  void SetKeepAlive(DWORD code, DWORD content);

 protected:
  // What callbacks are given as their session.
  virtual DEHANDLE session_handle() = 0;

 private:
  void OnNotify(CNotifyItem& item) override;
  QVRESULT OnTimeout() override;
  void TrackKeepAlive(const CNotifyItem& item);

  std::mutex keep_alive_mutex_;
  CNotifyItem keep_alive_;  // Its second value counts the repetitions.
};

}  // namespace qvapi
