#include "backup/handlers/user_files/run.h"

#include "backup/core/user_file_rules.h"
#include "frame/exports/error.h"
#include "platform/owners.h"

namespace qvapi {

UserFileRun::~UserFileRun() {
  CleanUp([&] {
    ClosePhone();
    AnnounceEnd();
  });
}

QVRESULT UserFileRun::OpenPhone() {
  Report({.notify_class = DE_NOTIFY_OPENING});
  DWORD media = device().media;
  const QVRESULT result = files_.Open(device().device_id, media);
  if (Succeeded(result)) listening_.emplace(files_, this);
  return result;
}

void UserFileRun::ClosePhone() {
  listening_.reset();
  files_.Close();
}

QVRESULT UserFileRun::Finish(QVRESULT result) {
  ClosePhone();
  if (Failed(result)) Report({.notify_class = DE_NOTIFY_FAILURE, .value2 = result});
  AnnounceEnd();
  return result;
}

void UserFileRun::AnnounceEnd() {
  if (!std::exchange(ended_, true)) Report({.notify_class = DE_NOTIFY_END});
}

PhoneListing UserFileRun::List(DWORD options, StringView folder) {
  handler_.ThrowIfCancelled();
  PhoneListing listing;
  ThrowIfFailed(files_.List(options, folder, listing));
  return listing;
}

String UserFileRun::UserRootOf(const VEXUAPI_FOLDER_CONTENT& top) {
  const StringView path = ViewOf(top.path);
  if (MemoryTypeOf(top) != kPhoneMemory.name) return String(path);
  const String folder = UserFolderOf(device(), path);
  return Succeeded(files_.SetCurrentFolder(folder)) ? folder : String(path);
}

void UserFileRun::Step(DWORD memory_value, const std::function<void()>& body) {
  QVRESULT result = QV_OK;
  {
    BeginStep(memory_value);
    const ScopeExit end([&] { ReportStep({.notify_class = DE_NOTIFY_END}); });
    result = CodeOfFailure(body);
    if (Failed(result)) ReportStep({.notify_class = DE_NOTIFY_FAILURE, .value2 = result});
  }
  ThrowIfFailed(CDEHandlerBase::FilterResult(result));
}

void UserFileRun::BeginStep(DWORD memory_value) {
  memory_value_ = memory_value;
  ReportStep({.notify_class = DE_NOTIFY_BEGIN});
}

void UserFileRun::Report(Notice notice) {
  notice.content = DE_CONTENT_USER_FILES;
  handler_.NotifyProgress(options_, notice);
}

void UserFileRun::ReportStep(Notice notice) {
  notice.value1 = memory_value_;
  Report(notice);
}

void UserFileRun::BeginFile(String path) {
  SetCurrentFile(std::move(path));
  ReportFile({.notify_class = DE_NOTIFY_BEGIN});
}

void UserFileRun::SetCurrentFile(String path) {
  const std::lock_guard lock(file_mutex_);
  current_file_ = std::move(path);
}

String UserFileRun::current_file() const {
  const std::lock_guard lock(file_mutex_);
  return current_file_;
}

void UserFileRun::ReportFile(Notice notice) {
  const String file = current_file();
  notice.value1 = memory_value_ | DE_VALUE_FILE;
  notice.text = file;
  Report(notice);
}

void UserFileRun::EndFile(QVRESULT result, DWORD percent) {
  const ScopeExit clear([&] { SetCurrentFile({}); });
  const ScopeExit end([&] { ReportFile({.notify_class = DE_NOTIFY_END, .value2 = percent}); });
  if (Failed(result)) ReportFile({.notify_class = DE_NOTIFY_FAILURE, .value2 = result});
}

QVRESULT UserFileRun::TryFile(String path, const std::function<void()>& body) {
  BeginFile(std::move(path));
  QVRESULT result = QV_OK;  // Nothing is reported for what passes CodeOfFailure.
  const ScopeExit end([&] { EndFile(result); });
  result = CodeOfFailure(body);
  return result;
}

DWORD UserFileRun::OnFileProgress(DWORD operation, DWORD percent, DWORD, DWORD) {
  const bool is_listing = operation == VEXU_OPERATION_LISTING;
  const bool is_transfer = operation == VEXU_OPERATION_COPY || operation == VEXU_OPERATION_READ ||
                           operation == VEXU_OPERATION_WRITE;
  Guard([&] {
    const String file = current_file();
    if (file.empty() || !(is_listing || is_transfer)) return;
    // The file as read above: the operation's thread may end it meanwhile.
    const DWORD file_value = memory_value_ | DE_VALUE_FILE;
    if (percent == VEXU_PROGRESS_DONE) {
      Report({.notify_class = DE_NOTIFY_TRANSFER_DONE, .value1 = file_value, .text = file});
    } else if (is_listing) {
      ReportStep({.notify_class = DE_NOTIFY_PHONE_BUSY, .value2 = percent, .text = file});
    } else if (percent <= 100) {
      Report({.notify_class = DE_NOTIFY_PROGRESS,
              .value1 = file_value,
              .value2 = percent,
              .text = file});
    }
  });
  return QV_OK;
}

DWORD UserFileRun::OnFileEvent(DWORD) {
  Guard([&] { ReportStep({.notify_class = DE_NOTIFY_FILE_SYSTEM_EVENT}); });
  return QV_OK;
}

const VEXUAPI_FOLDER_CONTENT* FindTopFolder(const PhoneListing& phone, const Memory& memory) {
  for (const VEXUAPI_FOLDER_CONTENT& top : SubFoldersOf(phone.root())) {
    if (MemoryTypeOf(top) == memory.name) return &top;
  }
  return nullptr;
}

}  // namespace qvapi
