// The short messages of a feature phone that serves them by numbered requests (access word 1).
#pragma once

#include <optional>
#include <unordered_map>

#include "content/kel/messages/segments.h"
#include "content/kel/ruq_content.h"
#include "peers/ruq_sms.h"

namespace qvapi {

// The phone keeps each segment of a message at a numbered location of a numbered folder; an item is
// the segments of one message. Folder numbers are at the same time the folders' local ids and their
// type words: the predefined ones of CA_MESSAGE_FOLDER_, and 0xFF00 plus the phone's code for a
// user folder. Writing into the outbox sends.
//
// A uid is, from its most significant byte: the segment count that the phone announces (0 for a
// message that is not concatenated), the number of segments found, the folder number (two bytes),
// the concatenation reference (two bytes) and the lowest location (two bytes).
class CKelRuqSMSContent final : public CKelRuqContent {
 public:
  CKelRuqSMSContent();

  ContentType GetContentType() const override { return ContentType::kSms; }
  QVRESULT CheckFolderOperationSupport() override { return QV_OK; }

  Success GetFolderInfo(Folder& root) override;
  Success GetFolderInfo2(DWORD options, Folder& root) override;
  Success ReadItem(const ItemRef& item, DWORD options, ItemData data) override;

  QVRESULT CheckItemID(const ItemRef& item) override;
  QVRESULT CheckItemData(const ItemRef& item, ItemData data) override;

  Success WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) override;
  Success DeleteItem(const ItemRef& item) override;
  Success CreateFolder(const ItemRef& folder, const String& path) override;
  Success DeleteFolder(const ItemRef& folder) override;

  // The folder number of the user folder with code 0 of the phone; the last one of all. Above it,
  // a folder whose creation is pending.
  static constexpr DWORD kUserFolderBase = 0xFF00;
  static constexpr DWORD kLastFolderNumber = 0xFFFF;

  // The phone's folder code for a folder number.
  static BYTE ToPhoneFolderCode(DWORD folder_number);

  // The result code for an answer of the phone.
  static QVRESULT MapSmsPhoneResult(QVRESULT status);

 private:
  // The segments of a message, in their order.
  struct MessageLocations {
    DWORD folder_number = 0;
    std::vector<WORD> locations;
  };

  // A part of a message that is to go to the phone.
  struct PreparedMessage;

  Success Connect() override;
  // The container of the user's folders holds folders alone.
  bool IsListable(const CFolderIDData& folder) const override { return HoldsItems(folder); }
  QVRESULT ListFromPhone(const CFolderIDData& folder, ItemList& items) override;
  void OnPhoneNotification(DWORD id, const void* record) override;

  struct ListedMessage {
    Uid uid = 0;
    MessageLocations locations;
  };

  // What the locations of a folder hold, as far as the phone tells.
  struct Inspection {
    std::vector<WORD> locations;  // Those that hold a segment.
    std::vector<SmsSegmentLabel> labels;
    QVRESULT last_status = QV_OK;  // Of the last location asked.

    MessageLocations Message(DWORD folder_number, const SmsSegmentGroup& group) const;
  };

  // ---- sms_requests.cpp: folders and listings.
  Folder ReadFolderTree();
  std::vector<WORD> ListLocations(BYTE code);

  // Leaves out a free location, and one that the phone will not tell of; throws a failure of the
  // library. While `listing`, each location is reported to the listeners, who may cancel.
  Inspection InspectLocations(BYTE code, std::span<const WORD> locations, bool listing);
  std::vector<ListedMessage> ListFolderMessages(DWORD folder_number);
  bool NameIsTaken(StringView name);

  // ---- sms_request_items.cpp: one message.
  // The message that a uid names, or nothing once its lowest location holds another. Throws a
  // failure of the library; a phone's refusal is `status`.
  struct Lookup {
    QVRESULT status = QV_OK;
    MessageLocations message;
  };
  Lookup FindMessageLocations(DWORD folder_number, Uid uid);

  // The locations that the last listing of the folder found for a whole message, when each still
  // holds a segment of it. A message with missing segments may have got them since.
  std::optional<MessageLocations> ListedLocations(DWORD folder_number, Uid uid);
  QVRESULT ReadMessage(DWORD folder_number, Uid uid, ItemData data);
  QVRESULT ReadSegments(const MessageLocations& message, ItemData data);
  MessageLocations ResolveMessage(const ItemRef& item, Uid& uid);

  PreparedMessage Prepare(const CA_DATA_MESSAGE& message, const WriteOptions& options);
  QVRESULT StoreMessage(const PreparedMessage& prepared, DWORD folder_number, bool received);
  // Deletes the first `count` segments of a message that was refused part-way from the folder;
  // false when they cannot all be found or deleted.
  bool RemoveSegments(BYTE code, const PreparedMessage& prepared, size_t count);
  QVRESULT SendMessage(const PreparedMessage& prepared, DWORD options);

  // By folder number, what the last listing of each folder found, so that reading a long message
  // need not ask for every location of its folder.
  std::unordered_map<DWORD, std::unordered_map<Uid, std::vector<WORD>>> listed_;
};

}  // namespace qvapi
