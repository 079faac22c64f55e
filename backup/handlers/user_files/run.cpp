#include "backup/handlers/user_files/run.h"

#include "backup/core/user_file_rules.h"

namespace qvapi {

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
  Report({.notify_class = DE_NOTIFY_END});
  return result;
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
  BeginStep(memory_value);
  const QVRESULT result = CodeOfFailure(body);
  if (Failed(result)) ReportStep(DE_NOTIFY_FAILURE, result);
  ReportStep(DE_NOTIFY_END);
  ThrowIfFailed(CDEHandlerBase::FilterResult(result));
}

void UserFileRun::BeginStep(DWORD memory_value) {
  memory_value_ = memory_value;
  ReportStep(DE_NOTIFY_BEGIN);
}

void UserFileRun::Report(Notice notice) {
  notice.content = DE_CONTENT_USER_FILES;
  handler_.NotifyProgress(options_, notice);
}

void UserFileRun::ReportStep(DWORD notify_class, DWORD value2, StringView text) {
  Report({.notify_class = notify_class, .value1 = memory_value_, .value2 = value2, .text = text});
}

void UserFileRun::BeginFile(String path) {
  SetCurrentFile(std::move(path));
  ReportFile(DE_NOTIFY_BEGIN);
}

void UserFileRun::SetCurrentFile(String path) {
  const std::lock_guard lock(file_mutex_);
  current_file_ = std::move(path);
}

String UserFileRun::current_file() const {
  const std::lock_guard lock(file_mutex_);
  return current_file_;
}

void UserFileRun::ReportFile(DWORD notify_class, DWORD value2) {
  Report({.notify_class = notify_class,
          .value1 = memory_value_ | DE_VALUE_FILE,
          .value2 = value2,
          .text = current_file()});
}

void UserFileRun::EndFile(QVRESULT result, DWORD percent) {
  if (Failed(result)) ReportFile(DE_NOTIFY_FAILURE, result);
  ReportFile(DE_NOTIFY_END, percent);
  SetCurrentFile({});
}

DWORD UserFileRun::OnFileProgress(DWORD operation, DWORD percent, DWORD, DWORD) {
  const bool is_listing = operation == VEXU_OPERATION_LISTING;
  const bool is_transfer = operation == VEXU_OPERATION_COPY || operation == VEXU_OPERATION_READ ||
                           operation == VEXU_OPERATION_WRITE;
  Guard([&] {
    const String file = current_file();
    if (file.empty() || !(is_listing || is_transfer)) return;
    if (percent == VEXU_PROGRESS_DONE) {
      Report({.notify_class = DE_NOTIFY_TRANSFER_DONE,
              .value1 = memory_value_ | DE_VALUE_FILE,
              .text = file});
    } else if (is_listing) {
      ReportStep(DE_NOTIFY_PHONE_BUSY, percent, file);
    } else if (percent <= 100) {
      Report({.notify_class = DE_NOTIFY_PROGRESS,
              .value1 = memory_value_ | DE_VALUE_FILE,
              .value2 = percent,
              .text = file});
    }
  });
  return QV_OK;
}

DWORD UserFileRun::OnFileEvent(DWORD) {
  ReportStep(DE_NOTIFY_FILE_SYSTEM_EVENT);
  return QV_OK;
}

const VEXUAPI_FOLDER_CONTENT* FindTopFolder(const PhoneListing& phone, const Memory& memory) {
  for (const VEXUAPI_FOLDER_CONTENT& top : SubFoldersOf(phone.root())) {
    if (MemoryTypeOf(top) == memory.name) return &top;
  }
  return nullptr;
}

}  // namespace qvapi
