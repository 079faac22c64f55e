#include "content/mav/message_folders.h"

namespace qvapi {
namespace {

constexpr StringView kContainerName = QVTEXT("MyFolders");
constexpr DWORD kUserFolderIdBase = 0xFF00;
constexpr DWORD kMaxUserFolders = 255;  // The ids have room for no more.

constexpr DWORD kOutboxAttributes = 0x100 | CA_FOLDER_SENDS | CA_FOLDER_HOLDS_ITEMS;
constexpr DWORD kContainerAttributes =
    0x300 | CA_FOLDER_DELETABLE | CA_FOLDER_HOLDS_FOLDERS | CA_FOLDER_HOLDS_ITEMS;

Folder PredefinedFolder(const PredefinedMessageFolder& known, const String& handler_name) {
  if (known.id == CA_MESSAGE_FOLDER_USER_FOLDERS) {
    return {known.id, kContainerAttributes, known.name, known.name};
  }
  const bool sends = known.id == CA_MESSAGE_FOLDER_OUTBOX;
  return {known.id, sends ? kOutboxAttributes : kItemFolderAttributes, known.name, handler_name};
}

bool IsUserFolder(const String& path) {
  return path.size() > kContainerName.size() && path.find(kContainerName) != String::npos;
}

Folder UserFolder(const String& path, size_t earlier) {
  const String name = path.substr(kContainerName.size() + 1);
  return {kUserFolderIdBase + static_cast<DWORD>(earlier + 1), kItemFolderAttributes, name,
          kUserFolderPrefix + name};
}

}  // namespace

const PredefinedMessageFolder* FindHandlerMessageFolder(StringView handler_name) {
  for (const PredefinedMessageFolder& known : kPredefinedMessageFolders) {
    if (known.smartphone_name && EqualsIgnoreCase(handler_name, known.smartphone_name)) {
      return &known;
    }
  }
  return nullptr;
}

void NumberUserFolders(Folder& root) {
  DWORD numbered = 0;
  ForEachFolder(root, [&](Folder& folder) {
    if (folder.id == 0 && IsUserFolderPath(folder.path) && numbered < kMaxUserFolders) {
      folder.id = kUserFolderIdBase + ++numbered;
    }
  });
}

String HandlerFolderName(StringView path) {
  if (path == kUserFoldersName) return String(kContainerName);
  if (IsUserFolderPath(path)) {
    return Concat(kContainerName, path.substr(std::size(kUserFoldersName) - 1));
  }
  return String(path);
}

bool IsUserFolderPath(StringView path) {
  return path.starts_with(kUserFolderPrefix) && path.size() > std::size(kUserFolderPrefix) - 1;
}

std::optional<Uid> GetHandlerFolderCode(DWORD folder_id) {
  for (const PredefinedMessageFolder& known : kPredefinedMessageFolders) {
    if (known.id == folder_id) return known.smartphone_name ? known.smartphone_uid : known.id;
  }
  return std::nullopt;
}

Folder GetMessagingFolders(std::span<const StoreFolder> listed, StringView device_id,
                           ContentType type) {
  if (listed.empty()) return {};
  Folder root{.name = kRootFolderName, .path = kRootFolderName};
  std::vector<Folder> user_folders;
  for (const StoreFolder& stored : listed) {
    Folder* folder = nullptr;
    if (const PredefinedMessageFolder* known = FindHandlerMessageFolder(stored.path)) {
      folder = &root.subfolders.emplace_back(PredefinedFolder(*known, stored.path));
    } else if (IsUserFolder(stored.path) && user_folders.size() < size_t{kMaxUserFolders}) {
      folder = &user_folders.emplace_back(UserFolder(stored.path, user_folders.size()));
    }
    const auto number = static_cast<DWORD>(stored.number);
    if (folder && number != 0) folder->item_id = MakeItemId(device_id, type, number);
  }
  for (Folder& folder : root.subfolders) {
    if (folder.id == CA_MESSAGE_FOLDER_USER_FOLDERS) folder.subfolders = user_folders;
  }
  return root;
}

}  // namespace qvapi
