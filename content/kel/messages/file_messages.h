// What the two message contents of a feature phone that keeps messages as files share: the phone's
// files and its message library, the folder tree, folder operations, notifications, and the
// operations on one stored message (docs/feature-phones.md).
#pragma once

#include <functional>
#include <map>

#include "content/kel/messages/message_files.h"
#include "content/kel/ruq_content.h"
#include "frame/device/phone_file_system.h"
#include "peers/ruq_file_messages.h"

namespace qvapi {

// One stored message as a listing found it: a file, or the files of a long SMS by their numbers.
struct ListedMessage {
  DWORD message_id = 0;  // Of the first file found.
  BYTE status = kStatusRead;
  FILETIME modified{};             // Of the first file found.
  std::vector<String> files;       // With the prefix of the sub-folder that holds each.
  std::vector<DWORD> message_ids;  // Of each file, in the same order.

  // The item's change stamp: the file time, less the status digit, so that reading a message is a
  // change too.
  uint64_t Stamp() const;
};

// Both contents are used on the caller's thread; notifications arrive on the message library's.
class CKelFtCommon : public CKelRuqContent {
 public:
  QVRESULT CheckFolderOperationSupport() override;

  Success GetFolderInfo(Folder& root) override;
  Success GetFolderInfo2(DWORD options, Folder& root) override;
  Success GetFolderPath(DWORD folder_id, String& path) override;

  Success CreateFolder(const ItemRef& folder, const String& path) override;
  Success DeleteFolder(const ItemRef& folder) override;
  Success RenameFolder(const ItemRef& folder, const String& name) override;

  QVRESULT CheckItemID(const ItemRef& item) override;
  Success DeleteItem(const ItemRef& item) override;
  Success UpdateMessageStatus(const ItemRef& item) override;

  // The phone's statuses as result codes.
  static QVRESULT MapFtPhoneResult(QVRESULT status);

 protected:
  explicit CKelFtCommon(MessageKind kind);

  Success Connect() override;
  void Disconnect() override;

  MessageKind kind() const { return kind_; }
  PhoneFileSystem& files() { return files_; }

  // Whether the phone asks for a status report of every message sent, by its last folder listing.
  bool reports_every_message() const { return reports_every_message_; }

  // The phone folder that holds a folder's messages.
  String FolderPath(DWORD folder_number) const;

  // The folder's number, which is its type word; a temporary id's is refused. A folder that was not
  // listed passes only as the outbox.
  DWORD WritableFolder(const ItemRef& item);

  // The uid that the listing gives the folder of that number; nothing when it was not listed.
  std::optional<Uid> ListedFolderUid(DWORD folder_number);

  // ---- Listing.

  // How a folder's files are found: the find option, and whether the phone's view is refreshed
  // first (always, or once it is a second old).
  enum class Refresh { kNever, kAlways, kWhenStale };
  struct FindPlan {
    DWORD options = VEXU_FIND_CACHED;
    Refresh refresh = Refresh::kNever;
  };

  // Chooses the plan for a folder that was not the last one listed.
  virtual FindPlan PlanFind(DWORD folder_number) const = 0;

  // Calls `visit` for each message file of the folder and of its direct sub-folders, with the name
  // that a listing keeps. Progress goes out every `progress_ms` with `report`. Throws
  // QV_ERR_DEVICE_NOT_FOUND without a session, QV_ERR_CANCELLED, and the library's failure.
  struct WalkProgress {
    bool report = false;
    uint64_t every_ms = 0;
  };
  QVRESULT WalkFolder(DWORD folder_number, WalkProgress progress,
                      const std::function<void(String name, const PhoneFileInfo& file)>& visit);

  // The folder's stored messages, each with its files.
  virtual std::vector<ListedMessage> ListMessages(DWORD folder_number, bool report_progress) = 0;

  // How the database keeps a listed message: its format, and a read of its files into an empty
  // record of that format.
  virtual DataFormat MirrorFormat() const = 0;
  virtual QVRESULT ReadListed(DWORD folder_number, const ListedMessage& message, ItemData data) = 0;

  // The file names that the last listing found for the item, when it still names the same message.
  std::optional<std::vector<String>> ListedFiles(const ItemRef& item, Uid uid);

  // What the last walk for a read by message id found, so that a message whose files the phone has
  // renamed since the listing, as it does when one is read, is not looked for by walking its folder
  // again. A name that is gone fails its read, and a new walk follows.
  std::optional<std::vector<String>> FoundFiles(Uid uid) const;

  // Walks the folder anew for the files of the message that holds a file of the uid's message id.
  // Throws QV_ERR_NOT_FOUND when none does.
  std::vector<String> FindMessageFiles(DWORD folder_number, Uid uid);

  // ---- Reading and writing.

  // The contents of a stored message.
  PhoneBuffer ReadStoredFile(DWORD folder_number, StringView name);

  // Writes one file into the exchange folder. Answers the library's result.
  QVRESULT WriteExchangeFile(StringView name, ByteView contents);

  // Removes a file of the exchange folder that the phone has not filed yet.
  QVRESULT RemoveExchangeFile(StringView name);

  // Asks the phone to file what the exchange folder holds. Answers its status.
  QVRESULT ImportExchange();

  // What a write of a listed message does last, once the new one is on the phone, so that a failed
  // write loses nothing. Its result is not the write's.
  void ReplaceWritten(const ItemRef& item);

  // Stores what a read gave under the folder in which the listing keeps the message, with stamp 0
  // so that the next listing reads it again. Nothing when that folder is not known.
  void MirrorRead(Uid uid, ItemData data);

 private:
  // The container of the user's folders holds folders alone.
  bool IsListable(const CFolderIDData& folder) const final { return HoldsItems(folder); }
  QVRESULT ListFromPhone(const CFolderIDData& folder, ItemList& items) final;
  void OnPhoneNotification(DWORD id, const void* record) override;

  void OpenFiles();
  void ReadFolderTree(Folder& root);
  void AskFormat();
  bool IsListedModel() const;
  bool UserFolderExists(StringView name) const;
  DWORD MessageIdOf(const ItemRef& item);
  void WalkFiles(PhoneFind& find, StringView prefix, const WalkProgress& progress,
                 const std::function<void(String, const PhoneFileInfo&)>& visit,
                 uint64_t& last_report, QVRESULT& result);

  const MessageKind kind_;
  PhoneFileSystem files_;
  String messages_folder_;  // Ends with a backslash.
  String device_model_;
  bool reports_every_message_ = false;

  // The names of the user's folders that the phone has, by their numbers, as the folder table was
  // last filled and changed since.
  std::map<DWORD, String> user_folders_;

  std::map<Uid, std::vector<String>> found_;

  String last_listed_;  // The path of the folder that was walked last.
  uint64_t last_refresh_ms_ = 0;
};

}  // namespace qvapi
