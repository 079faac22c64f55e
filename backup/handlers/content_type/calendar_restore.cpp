// The calendar in folder form, restored through the library's own exported content access, as an
// outside client of it would.
#include <qvapi/content.h>

#include <map>

#include "backup/core/file/sections.h"
#include "backup/handlers/content_type/calendar_folders.h"
#include "backup/handlers/content_type/parts.h"
#include "backup/handlers/content_type/workers.h"

namespace qvapi {
namespace {

constexpr DWORD kPart = DE_SUB_CALENDAR_ENTRIES;

// Everything is read, and held against the section, before the phone is touched.
std::vector<BackupFolder> ReadBackupFolders(CDECTHandler& handler, std::span<const DWORD> ids) {
  CFileAccess& file = handler.file();
  std::vector<BackupFolder> stored;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (Failed(file.FindSubSection(ids[i]))) continue;
    const FolderHead head = ReadFolderHead(file);
    BackupFolder folder{.id = ids[i], .is_default = i == 0, .name = head.name};
    for (DWORD k = 0; k < head.count; ++k) folder.entries.push_back(ReadVersitRecord(file));
    file.EndSubSection();
    stored.push_back(std::move(folder));
  }
  return stored;
}

class CaFolderMaker final : public FolderMaker {
 public:
  explicit CaFolderMaker(CAHANDLE connection) {
    begun_ = CABeginOperation(connection, 0, &operation_);
  }
  ~CaFolderMaker() {
    if (Succeeded(begun_)) CAEndOperation(operation_);
  }

  QVRESULT Create(StringView name) override {
    if (Failed(begun_)) return begun_;
    CA_ID_LIST_ENTRY folder{CA_ID_LIST_ENTRY_SIZE};
    return CACreateFolder(operation_, &folder, String(name).c_str());
  }

  QVRESULT Commit(std::vector<Made>& made) override {
    CA_COMMIT_OPTIONS results{CA_COMMIT_OPTIONS_SIZE};
    const QVRESULT result = CACommitOperations(operation_, &results);
    for (DWORD i = 0; Succeeded(result) && results.entries && i < results.count; ++i) {
      made.push_back({results.entries[i].item_id, results.entries[i].result});
    }
    CAFreeIdListStructure(&results);
    return result;
  }

 private:
  CAOPERATIONHANDLE operation_ = nullptr;
  QVRESULT begun_ = QV_OK;
};

// Buffers the deletion of every entry of a phone with a single calendar.
QVRESULT BufferClearing(CAHANDLE connection, CAOPERATIONHANDLE operation, DWORD& deletions) {
  CA_ID_LIST entries{CA_ID_LIST_SIZE};
  QVRESULT result = CAGetIDList(connection, 0, CA_LIST_DEFAULT, &entries);
  for (DWORD i = 0; Succeeded(result) && entries.entries && i < entries.count; ++i) {
    result = CADeleteItem(operation, &entries.entries[i], 0);
    deletions += Succeeded(result);
  }
  CAFreeIdListStructure(&entries);
  return result;
}

// Deletes every entry of a single calendar at once. Answers the first failure, a deletion that the
// phone refused included.
QVRESULT ClearNow(CAHANDLE connection) {
  CAOPERATIONHANDLE operation = nullptr;
  QVRESULT result = CABeginOperation(connection, 0, &operation);
  if (Failed(result)) return result;
  const ScopeExit end([&] { CAEndOperation(operation); });
  DWORD deletions = 0;
  result = BufferClearing(connection, operation, deletions);
  if (Failed(result) || deletions == 0) return result;
  CA_COMMIT_OPTIONS results{CA_COMMIT_OPTIONS_SIZE};
  result = CACommitOperations(operation, &results);
  for (DWORD i = 0; Succeeded(result) && results.entries && i < results.count; ++i) {
    if (Failed(results.entries[i].result)) result = results.entries[i].result;
  }
  CAFreeIdListStructure(&results);
  return result;
}

// The phone's calendar folders, each with what it takes of the stored ones.
// `flat` tells a phone with a single calendar.
QVRESULT MapFolders(CAHANDLE connection, std::vector<const BackupFolder*>& left,
                    std::vector<PhoneFolder>& phone, bool& flat) {
  CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
  QVRESULT result = CAGetFolderInfo2(connection, 0, &root);
  if (Failed(result)) return result;
  const ScopeExit free_root([&] { CAFreeFolderInfoStructure(&root); });
  flat = root.subfolder_count == 0;
  if (flat) {
    phone.push_back({.id = root.folder_id, .is_default = true, .name = String(ViewOf(root.name))});
    MapBackupFolders(phone.back(), true, left);
    return QV_OK;
  }
  // Such a phone is not cleared: which of its folders to empty or delete is not known here.
  for (DWORD i = 0; i < root.subfolder_count && result == QV_OK; ++i) {
    const CA_FOLDER_INFO& folder = root.subfolders[i];
    CA_FOLDER_DETAILS details{CA_FOLDER_DETAILS_SIZE};
    const bool is_default =
        Succeeded(CAGetFolderDetails(connection, CA_ITEM_ID{}, folder.folder_id, 1, &details)) &&
        (details.flags & CA_FOLDER_DETAILS_DEFAULT_CALENDAR);
    CAFreeFolderDetailsStructure(&details);
    phone.push_back(
        {.id = folder.folder_id, .is_default = is_default, .name = String(ViewOf(folder.name))});
    MapBackupFolders(phone.back(), false, left);
  }
  if (left.empty()) return result;
  CaFolderMaker maker(connection);
  return CreateMissingFolders(maker, left, phone);
}

// Every entry is a write of its own, and none of a commit's deletions is counted.
void RecordResults(CDECTHandler& handler, const CA_COMMIT_OPTIONS& results, DWORD deletions) {
  CDECTHandler::WriteCounts counts;
  QVRESULT refused_deletion = QV_OK;
  for (DWORD i = 0; results.entries && i < results.count; ++i) {
    const QVRESULT result = results.entries[i].result;
    if (i < deletions) {
      if (Failed(result) && refused_deletion == QV_OK) refused_deletion = result;
      continue;
    }
    ++counts.handled;
    counts.written += result == QV_OK;
    // An entry that the phone refuses at the commit is told, as one refused before it.
    if (result != QV_OK && handler.CheckStepResult(result) == QV_OK) {
      handler.Report({.notify_class = DE_NOTIFY_FAILURE,
                      .content = DE_CONTENT_CALENDAR,
                      .value1 = kPart,
                      .value2 = result});
    }
  }
  handler.RecordContentResult(DE_CONTENT_CALENDAR, kPart, counts);
  // An entry that the phone would not delete is still there, and the caller is told, once.
  if (Failed(refused_deletion)) {
    handler.Report({.notify_class = DE_NOTIFY_FAILURE,
                    .content = DE_CONTENT_CALENDAR,
                    .value1 = kPart,
                    .value2 = refused_deletion});
  }
}

QVRESULT WriteEntries(CDECTHandler& handler, CAHANDLE connection,
                      const std::vector<PhoneFolder>& phone,
                      const std::map<DWORD, BackupFolder*>& stored, bool clears) {
  CAOPERATIONHANDLE operation = nullptr;
  QVRESULT result = CABeginOperation(connection, 0, &operation);
  if (Failed(result)) return result;
  const ScopeExit end([&] { CAEndOperation(operation); });
  RecordWrites writes(handler, DE_CONTENT_CALENDAR, kPart);
  for (const PhoneFolder& folder : phone) {
    for (DWORD id : folder.mapped) {
      for (VersitRecord& entry : stored.at(id)->entries) {
        if (handler.CheckStepResult(result) != QV_OK) break;
        CA_ID_LIST_ENTRY reference{CA_ID_LIST_ENTRY_SIZE, folder.id};
        CA_DATA_VERSIT data = VersitData(entry);
        result = CAWriteItem(operation, &reference, 0, CA_DATA_FORMAT_VERSIT, &data);
        writes.Take(result);
      }
    }
  }
  // What was buffered before a cancel is committed, while the bridge answers it as cancelled.
  if (!handler.cancelled() && handler.CheckStepResult(result) != QV_OK) return result;
  if (writes.taken() == 0) return handler.cancelled() ? QV_ERR_CANCELLED : writes.refusal();
  // The clearing goes at once, on an operation of its own, once some entry is taken: a deletion
  // refused at a shared commit would leave its entry beside the restored ones.
  if (clears && !handler.cancelled()) {
    result = CDECTHandler::CheckClearing(ClearNow(connection));
    if (result != QV_OK) return result;
  }

  handler.bridge().SetOperation(DE_CONTENT_CALENDAR, kPart, handler.operation());
  ICAOperationNotify* const bridge = &handler.bridge();
  const bool listening = Succeeded(CARegisterOperationNotifyIF(operation, CA_REGISTER, bridge));
  CA_COMMIT_OPTIONS results{CA_COMMIT_OPTIONS_SIZE};
  result = CACommitOperations(operation, &results);
  if (Succeeded(result)) RecordResults(handler, results, 0);
  CAFreeIdListStructure(&results);
  if (listening) CARegisterOperationNotifyIF(operation, CA_UNREGISTER, bridge);
  return result;
}

}  // namespace

QVRESULT RestoreCalendarFolders(CDECTHandler& handler, std::span<const DWORD> ids) {
  if (ids.empty()) return QV_ERR_INVALID_PARAMETER;
  std::vector<BackupFolder> stored = ReadBackupFolders(handler, ids);
  if (stored.empty()) return QV_ERR_NOT_FOUND;
  std::vector<const BackupFolder*> left;
  std::map<DWORD, BackupFolder*> by_id;
  for (BackupFolder& folder : stored) {
    left.push_back(&folder);
    by_id.emplace(folder.id, &folder);
  }

  QVRESULT result = CAAPI_Initialize(CAAPI_VERSION, 0);
  if (Failed(result)) return result;
  const ScopeExit terminate([] { CAAPI_Terminate(0); });
  handler.Report(
      {.notify_class = DE_NOTIFY_OPENING, .content = DE_CONTENT_CALENDAR, .value1 = kPart});
  DWORD media = handler.device().media;
  CAHANDLE connection = nullptr;
  result = QVOpenCA(handler.device().device_id.c_str(), &media, CA_CONTENT_CALENDAR, &connection);
  handler.Report(
      {.notify_class = DE_NOTIFY_OPENED, .content = DE_CONTENT_CALENDAR, .value1 = kPart});
  if (Failed(result)) return result;
  const ScopeExit close([&] { QVCloseCA(connection); });

  std::vector<PhoneFolder> phone;
  bool flat = false;
  result = MapFolders(connection, left, phone, flat);
  if (result != QV_OK) return result;
  // Only a phone with a single calendar is cleared.
  const bool clears = flat && (handler.clear_word() & kClearBit) != 0;
  return WriteEntries(handler, connection, phone, by_id, clears);
}

}  // namespace qvapi
