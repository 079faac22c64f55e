// Folder trees: as values inside the library, and as callers' records.
#pragma once

#include <vector>

#include "content/core/item_id.h"

namespace qvapi {

inline constexpr WCHAR kRootFolderName[] = QVTEXT("\\");
inline constexpr DWORD kItemFolderAttributes = CA_FOLDER_ACCESS | CA_FOLDER_HOLDS_ITEMS;

struct Folder {
  DWORD id = 0;
  DWORD attributes = 0;
  String name = {};
  String path = {};         // Callers get null for an empty one.
  CA_ITEM_ID item_id = {};  // When left zero, registering makes one from the name and the path.
  std::vector<Folder> subfolders = {};

  // A root that nothing has filled in.
  bool empty() const { return name.empty() && subfolders.empty(); }
};

// Visits the folder and all below it, each before its sub-folders.
template <class FolderType, class Visitor>
void ForEachFolder(FolderType& folder, Visitor&& visit) {
  visit(folder);
  for (FolderType& subfolder : folder.subfolders) ForEachFolder(subfolder, visit);
}

// A message folder that phones have of their own.
struct PredefinedMessageFolder {
  DWORD id;
  const WCHAR* name;
  const WCHAR* smartphone_name;  // Null when smartphones lack the folder.
  Uid smartphone_uid;
};

inline constexpr WCHAR kUserFoldersName[] = QVTEXT("predefuserfolders");
inline constexpr WCHAR kUserFolderPrefix[] = QVTEXT("predefuserfolders\\");

inline constexpr PredefinedMessageFolder kPredefinedMessageFolders[] = {
    {CA_MESSAGE_FOLDER_INBOX, QVTEXT("predefinbox"), QVTEXT("Inbox"), 0x1002},
    {CA_MESSAGE_FOLDER_OUTBOX, QVTEXT("predefoutbox"), QVTEXT("Outbox"), 0x1003},
    {CA_MESSAGE_FOLDER_SENT, QVTEXT("predefsent"), QVTEXT("Sent"), 0x1005},
    {CA_MESSAGE_FOLDER_ARCHIVE, QVTEXT("predefarchive"), nullptr, 0},
    {CA_MESSAGE_FOLDER_DRAFTS, QVTEXT("predefdrafts"), QVTEXT("Drafts"), 0x1004},
    {CA_MESSAGE_FOLDER_TEMPLATES, QVTEXT("predeftemplates"), nullptr, 0},
    {CA_MESSAGE_FOLDER_USER_FOLDERS, kUserFoldersName, QVTEXT("MyFolders"), 0x1008},
};

// Throws QV_ERR_INVALID_PARAMETER unless the record has one of its two sizes.
void RequireFolderInfoSize(const CA_FOLDER_INFO& record);

// Copies the tree into nodes of the record's size, or throws and leaves the record untouched.
void ExportFolderTree(const Folder& root, CA_FOLDER_INFO& record);

void FreeFolderTree(CA_FOLDER_INFO& record);

}  // namespace qvapi
