// A change that waits in an operation buffer, and what a commit tells of such changes.
#pragma once

#include "content/core/item_ref.h"
#include "content/core/items/item_data.h"

namespace qvapi {

enum class OperationKind : DWORD {
  kWriteItem = CA_OPERATION_WRITE_ITEM,
  kDeleteItem = CA_OPERATION_DELETE_ITEM,
  kWriteField = CA_OPERATION_WRITE_FIELD,
  kDeleteField = CA_OPERATION_DELETE_FIELD,
  kCreateFolder = CA_OPERATION_CREATE_FOLDER,
  kDeleteFolder = CA_OPERATION_DELETE_FOLDER,
  kRenameFolder = CA_OPERATION_RENAME_FOLDER,
  kProgress = CA_OPERATION_PROGRESS,  // In reports only.
};

// It owns all that it carries. Which of the last four are in use follows from the kind.
struct BufferedOperation {
  OperationKind kind;
  ItemRef item;
  std::optional<OwnedItem> data = {};
  DWORD write_options = CA_WRITE_DEFAULT;
  Owned<CA_FIELD_DATA> field = {};
  String name = {};
};

// One entry and one kind for each operation, in the order of their buffering.
struct CommitResults {
  ItemList entries;
  std::vector<OperationKind> kinds;
};

// A report on its way to the listeners of an operation buffer.
struct NOTIFY_DATA_STRUCT {
  OperationKind kind;
  DWORD position = 0;
  DWORD count = 0;
  DWORD percent = 0;
};

}  // namespace qvapi
