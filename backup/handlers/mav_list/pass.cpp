#include "backup/handlers/mav_list/pass.h"

#include "backup/handlers/common/phone_access.h"
#include "peers/backup_requests.h"

namespace qvapi {

void ListPass::OpenSession() {
  constexpr RetryRule kOpenRule = {kNotReadyToOpen, 2000};
  Report({.notify_class = DE_NOTIFY_OPENING});
  const QVRESULT result = CodeOfFailure([&] {
    ThrowIfFailed(OpenForBackup(files_, handler_.device(), kOpenRule, handler_));
    if (operation_ == DE_PLATFORM_RESTORE) files_.Refresh();
    return requests_.emplace(handler_, files_, operation_).Start(BACKUP_LIST_MIME_TYPE);
  });
  if (Failed(result)) Disconnect();
  Report({.notify_class = DE_NOTIFY_OPENED});
  ThrowIfFailed(ReportFailure(result));
}

void ListPass::CloseSession() {
  Report({.notify_class = DE_NOTIFY_CLOSING});
  // Until it hears the end, the phone stays in its backup mode with its stores laid out as files.
  // Building the request takes strings of the library's, and a failure to get one is thrown.
  ReportFailure(CodeOfFailure([&] { return requests_->End(BACKUP_LIST_MIME_TYPE); }));
  Disconnect();
  Report({.notify_class = DE_NOTIFY_CLOSED});
}

void ListPass::Disconnect() {
  requests_.reset();
  files_.Close();
}

void ListPass::Report(const Notice& notice) { handler_.NotifyProgress(operation_, notice); }

QVRESULT ListPass::ReportFailure(QVRESULT result, DWORD part) {
  if (Failed(result)) Report({.notify_class = DE_NOTIFY_FAILURE, .value1 = part, .value2 = result});
  return result;
}

}  // namespace qvapi
