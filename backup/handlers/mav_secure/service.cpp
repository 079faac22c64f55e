#include "backup/handlers/mav_secure/service.h"

#include "frame/retry.h"

namespace qvapi {
namespace {

constexpr WCHAR kOwnersPath[] = QVTEXT("DataOwners/SID");

// The owners that some task must not name. Only these spellings count.
constexpr StringView kWithoutSize[] = {QVTEXT("20001f63"), QVTEXT("20001F63")};
constexpr StringView kWithoutPublicFiles[] = {QVTEXT("20001f63"), QVTEXT("101f84eb"),
                                              QVTEXT("101F84EB")};

constexpr DWORD kSlowOwnerPauseMs = 2000;

bool IsAmong(std::span<const StringView> uids, StringView uid) {
  return std::ranges::count(uids, uid) != 0;
}

String DataTypeOf(const CSPDataOwner& owner) {
  switch (owner.type) {
    case DUBREX_OWNER_FILES:
      return SignedDecimal(DUBREX_DATA_SYSTEM_FILES);
    case DUBREX_OWNER_ACTIVE:
      return SignedDecimal(DUBREX_DATA_ACTIVE);
    case DUBREX_OWNER_PASSIVE:
      return SignedDecimal(DUBREX_DATA_PASSIVE);
    default:
      return {};
  }
}

void AddStatusQuery(const TaskElement& list, const CSPDataOwner& owner, int type) {
  const TaskElement sid = list.Add(QVTEXT("SID"));
  sid.Add(QVTEXT("UID"), owner.uid);
  sid.Add(QVTEXT("Type"), type);
}

CSPDataOwner* OwnerOf(OwnerMap& owners, const XmlNode& sid) {
  return FindOwner(owners, ChildText(sid, QVTEXT("UID")),
                   LeadingInteger(ChildText(sid, QVTEXT("Type"))));
}

}  // namespace

void BackupService::UpdateDeviceInfo() {
  const TaskElement task(QVTEXT("UpdateDeviceInfo"));
  const TaskElement info = task.Add(QVTEXT("DeviceInfo"));
  info.Add(QVTEXT("Version"), QVTEXT("2.0"));
  const TaskElement methods = info.Add(QVTEXT("SupportedMethods"));
  for (const WCHAR* method : {QVTEXT("ListDataOwners"), QVTEXT("SetBURMode"), QVTEXT("GetDataSize"),
                              QVTEXT("RequestData"), QVTEXT("SupplyData")}) {
    methods.Add(method);
  }
  info.Add(QVTEXT("MaxObjectSize"), QVTEXT("1000000"));

  const TaskState reply = transport_.RunTask(task.xml());
  if (reply.refused()) return;
  const auto value_of = [&](StringView path) {
    const XmlNodeList found = ResultsOf(task, reply, path, QV_ERR_BAD_FILE_FORMAT);
    if (found.empty()) ThrowError(E_FAIL);
    return found.front();
  };
  phone_version_ = value_of(QVTEXT("DeviceInfo/Version")).text();
  constexpr DWORD kInPlaceOfTooLarge = 0xFFFF00;
  const DWORD size = NumberIn(value_of(QVTEXT("DeviceInfo/MaxObjectSize")));
  max_object_size_ = size > DUBREX_MAX_OBJECT_SIZE ? kInPlaceOfTooLarge : size;
}

void BackupService::ListDataOwners() {
  handler_.ThrowIfCancelled();
  const TaskElement task(QVTEXT("ListDataOwners"));
  const TaskState reply = transport_.RunTask(task.xml());
  handler_.ThrowIfCancelled();
  if (reply.refused()) return;
  for (const XmlNode& sid :
       ResultsOf(task, reply, kOwnersPath, QV_ERR_BAD_FILE_FORMAT, ReplyText::kUtf8)) {
    CSPDataOwner owner = ParseDataOwner(sid);
    for (const String& drive : owner.drives) drives_.AddActiveDrive(drive);
    FileOwner(owners_, std::move(owner), drives_.phone_drives());
  }
}

// ---- The mode.

void BackupService::SetBackupMode(bool on) {
  std::vector<String> drives;
  for (const auto& [uid, chain] : owners_) {
    for (const CSPDataOwner& owner : chain) {
      if (!owner.HasTransferableData()) continue;
      for (const String& drive : drives_.ActiveAmong(owner.drives)) AddDrive(drives, drive);
    }
  }
  SetMode(on ? DUBREX_MODE_BACKUP : DUBREX_MODE_NORMAL, drives);
}

void BackupService::SetRestoreMode(bool on) {
  SetMode(on ? DUBREX_MODE_RESTORE : DUBREX_MODE_NORMAL, {});
}

void BackupService::SetMode(int mode, const std::vector<String>& drives) {
  if (transport_.cancel_sent()) return;
  const bool on = mode != DUBREX_MODE_NORMAL;
  const QVRESULT result = CodeOfFailure([&] {
    const TaskElement task(QVTEXT("SetBURMode"));
    if (!drives.empty()) task.AddDrives(drives);
    task.Add(QVTEXT("PartialType"), mode);
    task.Add(QVTEXT("IncType"), on ? DUBREX_INCREMENT_BASE : DUBREX_INCREMENT_NONE);
    return transport_.RunTask(task.xml()).status == DUBREX_STATUS_DONE ? QV_OK : QV_ERR_UNKNOWN;
  });
  // The pass needs the phone in its backup or restore mode, so any failure to enter it ends the
  // pass. Leaving it is part of ending the pass, and fails only as a step's failure would.
  ThrowIfFailed(on ? result : CDEHandlerBase::FilterResult(result));
}

// ---- Statuses.

void BackupService::GetDataOwnerStatus() {
  handler_.ThrowIfCancelled();
  const TaskElement task(QVTEXT("GetDataOwnerStatus"));
  const TaskElement list = task.Add(QVTEXT("DataOwners"));
  for (auto& [uid, chain] : owners_) {
    for (CSPDataOwner& owner : chain) {
      owner.status = 0;
      if (owner.is_active() || (owner.type == DUBREX_OWNER_FILES && owner.has_files())) {
        AddStatusQuery(list, owner, owner.type);
      }
    }
  }
  RunStatusTask(task);
}

// The question names the transfer-data type, and the answer the owner's type.
void BackupService::GetDataOwnerStatusOne(CSPDataOwner& owner, int64_t data_type) {
  if (data_type < 1 || data_type > kHighestType) ThrowError(QV_ERR_INVALID_PARAMETER);
  owner.status = 0;
  const TaskElement task(QVTEXT("GetDataOwnerStatus"));
  AddStatusQuery(task.Add(QVTEXT("DataOwners")), owner, static_cast<int>(data_type));
  RunStatusTask(task);
}

void BackupService::RunStatusTask(const TaskElement& task) {
  const TaskState reply = transport_.RunTask(task.xml());
  if (reply.refused()) ThrowError(QV_ERR_FAILED);
  for (const XmlNode& sid : ResultsOf(task, reply, kOwnersPath, QV_ERR_FAILED)) {
    if (CSPDataOwner* owner = OwnerOf(owners_, sid)) {
      owner->status = static_cast<DWORD>(LeadingInteger(ChildText(sid, QVTEXT("DataOwnerStatus"))));
    }
  }
}

// ---- Sizes.

void BackupService::GetDataSize() {
  CodeOfFailure([&] { GetDataOwnerStatus(); });
  const TaskElement task(QVTEXT("GetDataSize"));
  const TaskElement list = task.Add(QVTEXT("DataOwners"));
  std::deque<CSPDataOwner*> waiting;
  for (auto& [uid, chain] : owners_) {
    for (CSPDataOwner& owner : chain) {
      if (IsAmong(kWithoutSize, uid) || !owner.HasTransferableData()) continue;
      if (owner.status == DUBREX_OWNER_NOT_READY) {
        waiting.push_back(&owner);
      } else {
        AddSizeQuery(list, owner, DataTypeOf(owner));
      }
    }
  }
  handler_.ThrowIfCancelled();
  ReadSizes(task, transport_.RunTask(task.xml()));
  GetDataSizeOnceReady(std::move(waiting));
}

// The owners take turns, as in a data pass, so this is not a Retry either: the limit counts turns
// in which no owner became ready, and an owner that does resets it for the others.
void BackupService::GetDataSizeOnceReady(std::deque<CSPDataOwner*> waiting) {
  constexpr int kMostIdleTurns = 50;
  constexpr DWORD kIdlePauseMs = 100;
  for (int idle_turns = 0; !waiting.empty() && idle_turns <= kMostIdleTurns;) {
    CSPDataOwner& owner = *waiting.front();
    waiting.pop_front();
    CodeOfFailure([&] { GetDataOwnerStatusOne(owner, owner.transfer_type); });
    if (owner.status == DUBREX_OWNER_READY) {
      CodeOfFailure([&] { GetDataSizeOne(owner); });
      idle_turns = 0;
    } else {
      waiting.push_back(&owner);
      ++idle_turns;
      PauseUnlessCancelled(handler_, kIdlePauseMs);
    }
    handler_.ThrowIfCancelled();
  }
}

void BackupService::GetDataSizeOne(const CSPDataOwner& owner) {
  const TaskElement task(QVTEXT("GetDataSize"));
  const bool passive = owner.type == DUBREX_OWNER_PASSIVE;
  AddSizeQuery(task.Add(QVTEXT("DataOwners")), owner,
               SignedDecimal(passive ? DUBREX_DATA_PASSIVE : DUBREX_DATA_ACTIVE));
  const TaskState reply = transport_.RunTask(task.xml());
  if (!reply.refused()) ReadSizes(task, reply);
}

void BackupService::AddSizeQuery(const TaskElement& list, const CSPDataOwner& owner,
                                 StringView data_type) const {
  const TaskElement sid = list.Add(QVTEXT("SID"));
  sid.DescribeOwner(owner.type, owner.uid, drives_.ActiveAmong(owner.drives));
  sid.Add(QVTEXT("TransferDataType"), data_type);
}

void BackupService::ReadSizes(const TaskElement& task, const TaskState& reply) {
  constexpr StringView kIdentifying[] = {QVTEXT("Type"), QVTEXT("UID"), QVTEXT("Drives")};
  for (const XmlNode& sid : ResultsOf(task, reply, kOwnersPath, QV_ERR_REQUEST_FAILED)) {
    CSPDataOwner* const owner = OwnerOf(owners_, sid);
    if (!owner) continue;
    // Whatever other element there is holds the transfer type.
    for (const XmlNode& child : sid.children()) {
      const String name = child.name();
      if (IsAmong(kIdentifying, name)) continue;
      (name == QVTEXT("Size") ? owner->size : owner->transfer_type) = NumberIn(child);
    }
  }
}

// ---- Files and data.

std::vector<CSPPublicFile> BackupService::ListPublicFiles(const CSPDataOwner& owner,
                                                          const String& drive) {
  if (IsAmong(kWithoutPublicFiles, owner.uid) || !owner.has_known_type()) return {};
  const TaskElement task(QVTEXT("ListPublicFiles"));
  const TaskElement sid = task.Add(QVTEXT("SID"));
  sid.DescribeOwner(owner.type, owner.uid, {drive});
  if (!owner.package_name.empty()) {
    sid.Add(QVTEXT("PackageInfo")).Add(QVTEXT("Name"), owner.package_name);
  }

  const bool slow = owner.uid == kSlowOwner;
  const TaskState reply = transport_.RunTask(task.xml(), slow ? kSlowOwnerPauseMs : 0);
  if (reply.refused()) return {};
  std::vector<CSPPublicFile> files;
  for (const XmlNode& file :
       ResultsOf(task, reply, QVTEXT("Files/File"), QV_ERR_BAD_FILE_FORMAT, ReplyText::kUtf8)) {
    String name = ChildText(file, QVTEXT("Name"));
    if (slow && !name.empty() && !drives_.IsSelectedDrive(name.substr(0, 1))) continue;
    files.push_back(
        {std::move(name), static_cast<DWORD>(LeadingInteger(ChildText(file, QVTEXT("Size"))))});
  }
  return files;
}

void BackupService::RequestData(const CSPDataOwner& owner, const String& drive, int data_type,
                                const std::function<void(ByteView)>& consume) {
  const TaskElement task(QVTEXT("RequestData"));
  const TaskElement sid = task.Add(QVTEXT("SID"));
  const int type = data_type == DUBREX_DATA_SYSTEM_FILES ? DUBREX_OWNER_FILES : owner.type;
  sid.DescribeOwner(type, owner.uid, {drive});
  sid.Add(QVTEXT("TransferDataType"), data_type);
  transport_.RequestDataExchange(task.xml(), consume);
}

void BackupService::SupplyData(const CSPDataOwner& owner, const DataRecord& record) {
  const TaskElement sid(QVTEXT("SID"));
  sid.DescribeOwner(owner.type, owner.uid, {record.drive});
  sid.Add(QVTEXT("TransferDataType"), record.data_type);
  sid.Add(QVTEXT("Data"));
  transport_.SupplyDataExchange(sid.xml(), record.size, max_object_size_);
}

}  // namespace qvapi
