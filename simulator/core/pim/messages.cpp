#include "simulator/core/pim/messages.h"

#include <algorithm>

#include "peers/wembapi.h"
#include "simulator/core/messages/message_notifications.h"
#include "simulator/core/octets.h"
#include "simulator/core/pim/versit_checks.h"
#include "simulator/core/versit/items.h"

namespace qvsim {
namespace {

using qvapi::EqualsIgnoreCase;
using qvapi::StartsWithIgnoreCase;

constexpr uint64_t kDefaultCapacity = 100'000;
constexpr BYTE kMmsMessageTypeField = 0x8C;

// The phone's own folders, by the numbers under which its database keeps them.
constexpr struct {
  const WCHAR* path;
  uint64_t number;
} kOwnFolders[] = {
    {QVTEXT("Inbox"), 0x1002},  {QVTEXT("Outbox"), 0x1003},    {QVTEXT("Sent"), 0x1005},
    {QVTEXT("Drafts"), 0x1004}, {QVTEXT("MyFolders"), 0x1008},
};
constexpr uint64_t kFirstUserFolder = 0x2001;

constexpr StringView kInbox = QVTEXT("Inbox");
constexpr StringView kOutbox = QVTEXT("Outbox");
constexpr StringView kSent = QVTEXT("Sent");
constexpr StringView kUserFolders = QVTEXT("MyFolders\\");

bool IsUserFolder(StringView path) {
  return StartsWithIgnoreCase(path, kUserFolders) && path.size() > kUserFolders.size();
}

const PimContent kSmsContent(PIM_CONTENT_SMS, "sms", DBMODE_SMS, {}, [](Phone& phone) -> PimStore* {
  return phone.IsFeaturePhone() ? nullptr : &phone.Store<SmartphoneSms>();
});

const PimContent kMmsContent(PIM_CONTENT_MMS, "mms", DBMODE_MMS, {}, [](Phone& phone) -> PimStore* {
  return phone.IsFeaturePhone() ? nullptr : &phone.Store<SmartphoneMms>();
});

}  // namespace

SmartphoneMessages::SmartphoneMessages(Phone& phone, DWORD content_bit, BYTE message_kind)
    : SmartphoneMessages(phone, *PimContent::Find(content_bit), message_kind) {}

SmartphoneMessages::SmartphoneMessages(Phone& phone, const PimContent& content, BYTE message_kind)
    : FolderStore(phone, content.name, "folders of " + content.name),
      content_(content),
      message_kind_(message_kind) {}

// ---- Reading

// The phone's own folders come first, and the user's in the order of their making.
std::vector<PimFolder> SmartphoneMessages::Folders() {
  const std::vector<String> withheld =
      phone_.profile().List(content_.ProfileKey("withheld_folders"));
  std::vector<PimFolder> folders;
  for (const auto& own : kOwnFolders) {
    if (std::ranges::count(withheld, own.path) == 0) folders.push_back({own.path, own.number});
  }
  std::ranges::move(FolderStore::Folders(), std::back_inserter(folders));
  return folders;
}

String SmartphoneMessages::FolderPath(uint64_t number) {
  for (const PimFolder& folder : Folders()) {
    if (folder.number == number) return folder.path;
  }
  return {};
}

DatabaseItem SmartphoneMessages::Mirrored(const PimItem& item) {
  return {.uid = item.uid,
          .folder = item.folder,
          .body = item.body,
          .status = item.format == PIM_FORMAT_UNREAD ? DBSTATUS_UNREAD : DBSTATUS_READ};
}

// ---- What the phone's user and the network do

uint64_t SmartphoneMessages::Put(StringView folder, ByteView body, DWORD format) {
  const auto lock = phone_.Lock();
  return items_.Put(
      {.body = Bytes(body.begin(), body.end()), .folder = RequireFolder(folder), .format = format});
}

uint64_t SmartphoneMessages::Receive(ByteView body) {
  const uint64_t uid = Put(kInbox, body, PIM_FORMAT_UNREAD);
  const WEMBAPI_NOTIFICATION report = {sizeof(report), WEMBAPI_NOTIFY_NEW_MESSAGE, message_kind_};
  RaiseNotification(phone_, WEMBAPI_NOTIFY_NEW_MESSAGE, &report);
  return uid;
}

uint64_t SmartphoneMessages::AddFolder(StringView path) {
  const auto lock = phone_.Lock();
  CreateFolder(path);
  return *FindFolder(path);
}

// ---- What the handler asks for

uint64_t SmartphoneMessages::AddItem(const PimChange& change) {
  if (items_.Count() >=
      phone_.profile().Number(content_.ProfileKey("capacity"), kDefaultCapacity)) {
    Refuse(PIM_E_STORE_FULL);
  }
  Bytes body = ParsePayload([&] { return Accept(change.payload, 0); });
  return Keep(
      {.body = std::move(body), .folder = RequireFolder(change.argument), .format = change.format});
}

// A message to send leaves the outbox at once.
uint64_t SmartphoneMessages::Keep(PimItem item) {
  if (item.format == PIM_FORMAT_SEND) {
    if (item.folder != RequireFolder(kOutbox)) Refuse(PIM_E_BAD_REQUEST);
    item.folder = RequireFolder(kSent);
    item.format = PIM_FORMAT_DEFAULT;
  }
  return items_.Put(std::move(item));
}

// Without a body only the status changes, and without a folder the message stays where it is.
uint64_t SmartphoneMessages::ReplaceItem(const PimChange& change) {
  std::optional<PimItem> item = items_.Find(change.uid);
  if (!item) Refuse(PIM_E_NOT_FOUND);
  item->format = change.format;
  if (!change.payload.empty()) {
    item->body = ParsePayload([&] { return Accept(change.payload, change.uid); });
    if (!change.argument.empty()) item->folder = RequireFolder(change.argument);
  }
  Keep(std::move(*item));
  return change.uid;
}

void SmartphoneMessages::CreateFolder(StringView path) {
  if (!IsUserFolder(path) || FindFolder(path)) Refuse(PIM_E_REFUSED);
  const size_t parent = path.rfind('\\');
  if (parent >= kUserFolders.size()) RequireFolder(path.substr(0, parent));
  uint64_t number = kFirstUserFolder;
  for (const PimFolder& folder : Folders()) number = std::max(number, folder.number + 1);
  folders_.Put({number, ToUtf16(path)});
}

// Only the user's folders may change.
void SmartphoneMessages::CheckFolderDeletion(StringView path) {
  if (!IsUserFolder(path)) Refuse(PIM_E_REFUSED);
  RequireFolder(path);
}

void SmartphoneMessages::CheckFolderRenaming(StringView path, StringView new_path) {
  if (!IsUserFolder(path) || !IsUserFolder(new_path) || FindFolder(new_path)) {
    Refuse(PIM_E_REFUSED);
  }
  RequireFolder(path);
}

SmartphoneSms::SmartphoneSms(Phone& phone)
    : SmartphoneMessages(phone, PIM_CONTENT_SMS, WEMBAPI_MESSAGE_SMS) {}

Bytes SmartphoneSms::Accept(ByteView body, uint64_t uid) {
  versit::ReadMessage(AsChars(body));
  return TakeDialect(phone_.profile(), kMessageDialect, body, uid);
}

SmartphoneMms::SmartphoneMms(Phone& phone)
    : SmartphoneMessages(phone, PIM_CONTENT_MMS, WEMBAPI_MESSAGE_MMS) {}

Bytes SmartphoneMms::Accept(ByteView body, uint64_t) {
  if (body.empty() || body.front() != kMmsMessageTypeField) Refuse(QV_ERR_BAD_FILE_FORMAT);
  return Bytes(body.begin(), body.end());
}

}  // namespace qvsim
