#pragma once

#include "content/kel/kel_content.h"
#include "frame/device/message_connection.h"

namespace qvapi {

// A feature-phone content that talks to the phone through the message library.
class CKelRuqContent : public CKelContentBase, private IRuqNotify {
 public:
  Success EnableNotifications(DWORD state) override;

 protected:
  // `notifications` are those that OnPhoneNotification is to hear of, and must outlive the content.
  explicit CKelRuqContent(FolderDepth depth, std::span<const DWORD> notifications = {})
      : CKelContentBase(depth), notifications_(notifications) {}

  Success Connect() override { return ThrowIfFailed(messages_.Open(device_id(), device().media)); }
  void Disconnect() override { messages_.Close(); }

  // On a thread of the message library, while notifications are enabled. It may throw.
  virtual void OnPhoneNotification(DWORD /*id*/, const void* /*record*/) {}

  MessageConnection& messages() { return messages_; }

 private:
  QVRESULT QVCALL ConnectionLost() final;
  QVRESULT QVCALL Notify(DWORD id, const void* record) final;

  const std::span<const DWORD> notifications_;
  MessageConnection messages_;
};

}  // namespace qvapi
