#include "transfer/export/finder.h"

#include <algorithm>

#include "frame/exports/call_out.h"
#include "frame/pc_file.h"

namespace qvapi {
namespace {

constexpr DWORD kDone = 100;
constexpr DWORD kNoValue = 0xFFFFFFFF;
constexpr unsigned kMaxNameNumber = 999;
constexpr size_t kMaxLocalName = sizeof(IE_FILE_INFO::local_name) / sizeof(WCHAR) - 1;

// A caller may have filled the field to its end.
template <size_t kCapacity>
StringView TextOf(const WCHAR (&field)[kCapacity]) {
  const StringView text(field, kCapacity);
  return text.substr(0, text.find(WCHAR{0}));
}

bool IsSameText(const WCHAR* callers, StringView ours) {
  return EqualsIgnoreCase(callers ? DerefText(callers) : StringView(), ours);
}

void FillFileInfo(const IEFileRecord& record, IE_FILE_INFO& info) {
  const VEXUAPI_FILE_INFO& file = *record.file;
  Bstr folder(record.phone_folder());
  Bstr name(record.name());
  Bstr mime_type = file.mime_type ? Bstr(file.mime_type) : Bstr();
  info = {.kind = IE_FILE_INFO_KIND,
          .phone_folder = folder.release(),
          .name = name.release(),
          .attributes = file.attributes,
          .modified = file.modified,
          .file_size = file.size,
          .mime_type = mime_type.release()};
}

// The name itself, or the first of "name(1).ext", "name(2).ext" and so on that is free.
String FreePath(StringView folder, StringView name) {
  const StringView stem = StemOf(name);
  for (unsigned number = 0; number <= kMaxNameNumber; ++number) {
    const String suffix = number ? Concat(QVTEXT("("), ToDecimal(number), QVTEXT(")")) : String();
    const String candidate = Concat(stem, suffix, name.substr(stem.size()));
    if (candidate.size() > kMaxLocalName) break;
    if (String path = JoinPcPath(folder, candidate); IsAbsentFromPc(path)) return path;
  }
  ThrowError(QV_ERR_BAD_FILE_NAME);
}

String MakeLocalPath(const IE_FILE_INFO& info, StringView phone_name, DWORD flags) {
  const bool to_folder = flags & IE_FETCH_TO_FOLDER;
  const StringView preset = to_folder ? StringView() : TextOf(info.local_name);
  if (preset.empty() && (!IsSafePcName(phone_name) || phone_name.size() > kMaxLocalName)) {
    ThrowError(QV_ERR_BAD_FILE_NAME);
  }
  const StringView folder = TextOf(info.target_folder);
  return to_folder ? JoinPcPath(folder, {})
                   : FreePath(folder, preset.empty() ? phone_name : preset);
}

String FoldedMemoryType(const IEFileRecord& record) {
  return ToLowerAscii(MemoryTypeOf(*record.folder));
}

}  // namespace

CIEFileFinder::CIEFileFinder(HandleUse session, FindOptions options)
    : session_use_(std::move(session)),
      session_(session_use_->As<CIEHandler>()),
      options_(std::move(options)),
      pc_log_(options_.pc_log_path) {}

void CIEFileFinder::Begin(StringView phone_folder) {
  const CAutoLock lock(lock_);
  if (options_.Has(IE_OPT_SKIP_UNCHANGED)) pc_log_.Load();
  listening_.emplace(session_.files(), static_cast<CVEXUFSNotify*>(this));

  NotifyListing(IE_STATE_BEGIN, 0);
  const DWORD depth = options_.Has(IE_OPT_RECURSIVE) ? VEXU_LIST_TREE_WITH_FILES : VEXU_LIST_FILES;
  const QVRESULT result = session_.files().List(depth, phone_folder, listing_);
  NotifyListing(IE_STATE_END, kDone);
  ThrowIfFailed(result);
  WalkListing(listing_.root(), BuiltInFilters(options_, pc_log_, session_.settings()));
}

QVRESULT CIEFileFinder::Close() {
  listening_.reset();
  listing_ = {};
  session_.ForgetFind(handle());
  session_use_.reset();
  return QV_OK;
}

void CIEFileFinder::WalkListing(const VEXUAPI_FOLDER_CONTENT& folder,
                                const BuiltInFilters& filters) {
  NotifyListing(IE_STATE_BEGIN, 0);
  if (filters.IsSynchronised(folder)) return NotifyListing(IE_STATE_END, kDone);

  const auto files = FilesOf(folder);
  for (size_t i = 0; i < files.size(); ++i) {
    NotifyListing(IE_STATE_PROGRESS, static_cast<DWORD>(uint64_t{i} * kDone / files.size()));
    if (IEFileRecord record{&files[i], &folder}; filters.Keeps(record)) found_.push_back(record);
  }
  NotifyListing(IE_STATE_END, kDone);

  if (!options_.Has(IE_OPT_RECURSIVE)) return;
  for (const auto& sub_folder : SubFoldersOf(folder)) WalkListing(sub_folder, filters);
}

bool CIEFileFinder::IsSkippedByCaller(const IEFileRecord& record) {
  const auto ask_function = [&](IEFindFileFilterCallback filter) {
    return CallOut([&] { return filter(handle(), record.folder->path, record.file, nullptr); }) ==
           IE_FILTER_SKIP;
  };
  const auto ask_object = [&](CIEFilter* filter) {
    return CallOut([&] {
             return filter->Filter(handle(), record.folder->path, record.file, nullptr);
           }) == IE_FILTER_SKIP;
  };
  return filter_functions_.AnyOf<IEFindFileFilterCallback>(ask_function) ||
         filter_objects().AnyOf<CIEFilter*>(ask_object) ||
         session_.filter_objects().AnyOf<CIEFilter*>(ask_object);
}

// The last entry stays current at the end, unless the filters have skipped it.
QVRESULT CIEFileFinder::Next(IE_FILE_INFO& info) {
  const CAutoLock lock(lock_);
  if (passed_ >= found_.size()) return QV_ERR_NO_MORE_ITEMS;
  while (passed_ < found_.size()) {
    const IEFileRecord& record = found_[passed_++];
    if (IsSkippedByCaller(record)) continue;
    FillFileInfo(record, info);
    return QV_OK;
  }
  ++passed_;
  return QV_ERR_NO_MORE_ITEMS;
}

void CIEFileFinder::Restart() {
  const CAutoLock lock(lock_);
  passed_ = 0;
}

const IEFileRecord& CIEFileFinder::CurrentEntry(const IE_FILE_INFO& info) const {
  if (passed_ == 0 || passed_ > found_.size()) ThrowError(QV_ERR_FAILED);
  const IEFileRecord& record = found_[passed_ - 1];
  if (!IsSameText(info.phone_folder, record.phone_folder()) ||
      !IsSameText(info.name, record.name())) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }
  return record;
}

QVRESULT CIEFileFinder::Fetch(IE_FILE_INFO& info, DWORD flags) {
  const CAutoLock lock(lock_);
  if (GetPcEntry(String(TextOf(info.target_folder))) == PcEntry::kMissing) {
    return QV_ERR_PATH_NOT_FOUND;
  }
  IEFileRecord record = CurrentEntry(info);
  record.local_path = MakeLocalPath(info, record.name(), flags);
  if (const QVRESULT result = Transfer(record, flags); result != QV_OK) return result;

  info.local_name[SplitPcPath(record.local_path).name.copy(info.local_name, kMaxLocalName)] = 0;
  if (options_.Has(IE_OPT_PC_LOG | IE_OPT_DEVICE_LOG)) transferred_.push_back(std::move(record));
  return QV_OK;
}

QVRESULT CIEFileFinder::Transfer(const IEFileRecord& record, DWORD flags) {
  session_.GetTransferDetails();  // The session's first fetch fixes its transfer start.
  SetCurrentLocalPath(record.local_path);
  const ScopeExit forget([&] { SetCurrentLocalPath(std::nullopt); });
  Notify(IE_NOTIFY_TRANSFER | IE_STATE_BEGIN, 0, record.local_path);

  PhoneFileSystem& files = session_.files();
  const DWORD how = flags & IE_FETCH_TO_FOLDER ? VEXU_COPY_OVERWRITE : VEXU_COPY_PC_PATH_IS_FILE;
  QVRESULT result = files.CopyToPc(record.name(), record.phone_folder(), record.local_path, how);
  if (result == QV_OK && (flags & IE_FETCH_MOVE)) {
    result = files.Delete(record.name(), record.phone_folder());
  }
  Notify(IE_NOTIFY_TRANSFER | IE_STATE_END, kDone, record.local_path);
  return result;
}

QVRESULT CIEFileFinder::Cancel() {
  auto path = CurrentLocalPath();
  const QVRESULT result = session_.files().Cancel();
  Notify(IE_NOTIFY_TRANSFER | IE_STATE_CANCELLED, 0, std::move(path));
  return result;
}

QVRESULT CIEFileFinder::WriteTransferLogs() {
  const CAutoLock lock(lock_);
  std::ranges::stable_sort(transferred_, std::greater(), FoldedMemoryType);
  const QVRESULT result =
      options_.Has(IE_OPT_PC_LOG) ? CodeOfFailure([&] { return WritePcLog(); }) : QV_OK;
  if (!options_.Has(IE_OPT_DEVICE_LOG) || !session_.settings().IsConfigured()) return result;

  for (auto first = transferred_.begin(); first != transferred_.end();) {
    const String type = FoldedMemoryType(*first);
    const auto last =
        std::ranges::upper_bound(first, transferred_.end(), type, std::greater(), FoldedMemoryType);
    if (!type.empty()) CodeOfFailure([&] { WriteDeviceLog({first, last}); });
    first = last;
  }
  return result;
}

Success CIEFileFinder::WritePcLog() {
  if (!pc_log_.is_loaded()) ThrowIfFailed(pc_log_.Load());
  pc_log_.OpenLog(session_.GetTransferDetails());
  if (options_.Has(IE_OPT_KEEP_PREVIOUS)) pc_log_.KeepPreviousTransfer();
  for (const IEFileRecord& record : transferred_) pc_log_.AddFolderListing(record);
  return pc_log_.SaveToComputer();
}

void CIEFileFinder::WriteDeviceLog(std::span<const IEFileRecord> records) {
  const TransferDetails details = session_.GetTransferDetails();
  CTQXWriter log;
  log.OpenLog(details);
  for (const IEFileRecord& record : records) log.AddFolderListing(record);
  const String folder = session_.settings().GetDeviceLogFolder(MemoryTypeOf(*records[0].folder));
  log.SaveToDevice(session_.files(), folder, details.transfer_start);
}

DWORD CIEFileFinder::OnFileProgress(DWORD operation, DWORD percent, DWORD, DWORD) {
  DWORD code = IE_NOTIFY_OTHER;
  if (operation == VEXU_OPERATION_MOVE || operation == VEXU_OPERATION_COPY) {
    code = IE_NOTIFY_TRANSFER;
  } else if (operation == VEXU_OPERATION_LISTING) {
    code = IE_NOTIFY_LISTING;
  }
  return Guard([&] { Notify(code | IE_STATE_PROGRESS, percent, CurrentLocalPath()); });
}

DWORD CIEFileFinder::OnFileEvent(DWORD status) {
  DWORD state = IE_STATE_UNKNOWN;
  if (status >= QV_ERR_DEVICE_DISCONNECTED && status <= QV_ERR_FILE_SYSTEM_UNAVAILABLE) {
    state = IE_STATE_CONNECTION_LOST;
  } else if (status == QV_ERR_CONNECTION_RESUMED) {
    state = IE_STATE_CONNECTION_RESUMED;
  }
  return Guard([&] { Notify(IE_NOTIFY_OTHER | state, kNoValue, CurrentLocalPath()); });
}

void CIEFileFinder::Notify(DWORD state, DWORD value, std::optional<String> text) {
  session_.QueueNotification({handle(), weak_from_this(), state, value, std::move(text)});
}

std::optional<String> CIEFileFinder::CurrentLocalPath() {
  const std::lock_guard lock(local_path_mutex_);
  return local_path_;
}

void CIEFileFinder::SetCurrentLocalPath(std::optional<String> path) {
  const std::lock_guard lock(local_path_mutex_);
  local_path_ = std::move(path);
}

}  // namespace qvapi
