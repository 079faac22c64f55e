// Folder trees and ID lists.
#include "content/core/exports/arguments.h"
#include "frame/device/device_block.h"

using namespace qvapi;

namespace {

void RequireListOptions(DWORD options) {
  RequireOneOf(options, {CA_LIST_DEFAULT, CA_LIST_DATABASE_FIRST, CA_LIST_PHONE,
                         CA_LIST_DATABASE_ONLY, CA_LIST_FULL_REFRESH});
}

void RequireFolderOptions(ContentType type, DWORD options) {
  if (type == ContentType::kFiles && (options & CA_LIST_FILE_REFRESH_MASK)) {
    RequireOneOf(options & ~CA_LIST_FILE_REFRESH_MASK,
                 {CA_LIST_DEFAULT, CA_LIST_DATABASE_FIRST, CA_LIST_PHONE, CA_LIST_DATABASE_ONLY});
  } else {
    RequireListOptions(options);
  }
}

void RequireAvailable(const CContentConnectionBase& connection) {
  RequireConnected(connection);
  ThrowIfFailed(IsDeviceBlocked(connection.device_id()));
}

template <class Lister>
QVRESULT ListFolders(CContentConnectionBase& connection, DWORD options, CA_FOLDER_INFO* record,
                     Lister&& list) {
  RequireFolderInfoSize(DerefSized(record));
  RequireFolderOptions(connection.GetContentType(), options);
  RequireAvailable(connection);
  qvapi::Folder root;
  const QVRESULT result = list(root).code();
  if (!root.empty()) ExportFolderTree(root, *record);
  return result;
}

template <class Lister>
QVRESULT ListItems(CContentConnectionBase& connection, DWORD options, CA_ID_LIST* record,
                   Lister&& list) {
  DerefRecord(record);
  RequireListOptions(options);
  RequireConnected(connection);
  if (options == CA_LIST_DATABASE_ONLY) ThrowIfFailed(connection.CheckIDListSupport());
  ThrowIfFailed(IsDeviceBlocked(connection.device_id()));
  ItemList items;
  const QVRESULT result = CodeOfFailure([&] { return list(items); });
  ExportItemList(items, *record);
  return result;
}

}  // namespace

QVRESULT QVCALL CAGetFolderInfo(CAHANDLE handle, CA_FOLDER_INFO* record) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    return ListFolders(connection, CA_LIST_DEFAULT, record, [&](qvapi::Folder& root) {
      connection.PrepareFolderInfo();
      return connection.GetFolderInfo(root);
    });
  });
}

QVRESULT QVCALL CAGetFolderInfo2(CAHANDLE handle, DWORD options, CA_FOLDER_INFO* record) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    return ListFolders(connection, options, record, [&](qvapi::Folder& root) {
      return connection.GetFolderInfo2(options, root);
    });
  });
}

QVRESULT QVCALL CAGetFolderDetails(CAHANDLE handle, CA_ITEM_ID folder, DWORD folder_id,
                                   DWORD options, CA_FOLDER_DETAILS* record) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    CA_FOLDER_DETAILS& details = DerefRecord(record);
    details.colour = details.owner = nullptr;
    RequireOneOf(options, {CA_FOLDER_DETAILS_ALL});
    RequireAvailable(connection);
    return connection.GetFolderDetails(folder, folder_id, details);
  });
}

QVRESULT QVCALL CAGetIDList(CAHANDLE handle, DWORD folder_id, DWORD options, CA_ID_LIST* list) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    return ListItems(connection, options, list, [&](ItemList& items) {
      return connection.GetIDList(folder_id, options, items);
    });
  });
}

QVRESULT QVCALL CAGetIDList2(CAHANDLE handle, CA_ITEM_ID folder, DWORD options, CA_ID_LIST* list) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    return ListItems(connection, options, list, [&](ItemList& items) {
      return connection.GetIDList2(folder, options, items);
    });
  });
}

QVRESULT QVCALL CAGetFolderPath(CAHANDLE handle, DWORD folder_id, BSTR* path) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    BSTR& place = Deref(path);
    String text;
    connection.GetFolderPath(folder_id, text);
    place = NewBstr(text);  // An empty path too is a text.
  });
}

QVRESULT QVCALL CAFreeFolderInfoStructure(CA_FOLDER_INFO* root) {
  return Guard([&] {
    RequireFolderInfoSize(DerefSized(root));
    FreeFolderTree(*root);
  });
}

QVRESULT QVCALL CAFreeFolderDetailsStructure(CA_FOLDER_DETAILS* record) {
  return Guard([&] {
    CA_FOLDER_DETAILS& details = DerefRecord(record);
    SafeSysFreeString(details.colour);
    SafeSysFreeString(details.owner);
    details = {.size = CA_FOLDER_DETAILS_SIZE};
  });
}

QVRESULT QVCALL CAFreeIdListStructure(CA_ID_LIST* list) {
  return Guard([&] { FreeItemList(DerefRecord(list)); });
}
