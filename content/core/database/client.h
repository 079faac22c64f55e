// The client of the phone-database service: the PC's copy of a content's items, read and stored
// in batches.
#pragma once

#include <memory>

#include "content/core/database/commands.h"
#include "content/core/items/item_data.h"
#include "frame/threads/lock.h"

namespace qvapi {

// An item to be stored. The stamp and the name are the content's own.
struct DBItem {
  Uid uid;
  ItemData data;
  uint64_t stamp = 0;
  String name = {};
};

using DBItemBatch = std::vector<DBItem>;

// A session with the phone-database service, on the database of one content of one phone.
//
// Everything answers a code, and only memory running out is thrown. The service's and the
// converter's codes are passed on, and while no database is open the answer is
// QV_ERR_NOT_INITIALIZED. A failure leaves the out arguments as they were.
// Any thread may call it.
class ContentDatabase {
 public:
  ContentDatabase();
  ~ContentDatabase();

  QVRESULT OpenContentDatabase(StringView device_id, ContentType type, StoreFormat store);

  // Harmless when repeated. Without it, the destructor ends the session but sends no command.
  QVRESULT CloseContentDatabase();

  // ---- Items.

  // Adds or replaces. A record is stored in Versit form where the content has one.
  QVRESULT WriteItemToDatabase(Uid folder, const DBItem& item);

  // In one command. Only Versit data, notes and MMS are stored; other records are passed over.
  // QV_ERR_INVALID_PARAMETER for an empty batch.
  QVRESULT WriteItemsToDatabase(Uid folder, std::span<const DBItem> batch);

  // Fills an empty record. An MMS that does not parse is handed out with the parser's failure.
  QVRESULT ReadItemFromDatabase(Uid uid, ItemData data);

  // A synchronised file without its details.
  QVRESULT ReadItemFromDatabase2(Uid uid, CA_DATA_FILE& file);

  // The item as it is stored, with its stamp and its name.
  QVRESULT ReadItemRecord(Uid uid, CDBCmdItemData& item);

  QVRESULT GetDatabaseIDList(Uid folder, std::vector<Uid>& uids);
  QVRESULT DeleteItemFromDatabase(Uid uid);
  QVRESULT DeleteItemsFromDatabase(std::span<const Uid> uids);

  // Deletes the folder's other items. Emptying the root is logged as clearing the content.
  QVRESULT RemoveItemsFromDatabase(Uid folder, std::span<const Uid> keep);

  // ---- Folders.

  // Succeeds when the database has the content's folders.
  QVRESULT CheckDatabaseFolder();

  QVRESULT CreateDatabaseFolder(Uid uid, StringView name, Uid parent);
  QVRESULT DeleteDatabaseFolder(Uid uid);
  QVRESULT GetDatabaseFolderList(std::vector<Uid>& uids);

  // The folders directly below `parent`. The root is never among them.
  QVRESULT GetDatabaseSubfolders(Uid parent, std::vector<CDBCmdFolderItemData>& folders);

  // ---- The change log, and the session's one search.

  QVRESULT AddDatabaseLogItem(const CLogItemResp& entry);
  QVRESULT ReadChangeLog(uint64_t since, std::vector<CLogItemResp>& entries);

  QVRESULT FindBeginInDatabase(StringView query);
  QVRESULT FindNextInDatabase(ItemData data);
  QVRESULT FindEndInDatabase();

 private:
  class Session;

  template <class Body>
  QVRESULT WhileOpen(Body&& body);
  void FetchFileData(Uid uid, CA_DATA_FILE& file);

  CriticalSection lock_;
  std::unique_ptr<Session> session_;
  ContentType type_ = ContentType::kContacts;
};

}  // namespace qvapi
