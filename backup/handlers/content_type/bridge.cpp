#include "backup/handlers/content_type/bridge.h"

#include "backup/core/handler_base.h"
#include "frame/exports/error.h"

namespace qvapi {

void CDEOperNotify::SetOperation(DWORD content, DWORD part, DWORD operation) {
  content_ = content;
  part_ = part;
  operation_ = operation;
}

QVRESULT CDEOperNotify::Answer() const { return owner_.cancelled() ? QV_ERR_CANCELLED : QV_OK; }

QVRESULT QVCALL CDEOperNotify::Notify(DWORD type, DWORD value, CA_ID_LIST_ENTRY*) {
  return Guard([&] {
    if (type == CA_NOTIFY_PROGRESS) {
      owner_.NotifyProgress(operation_, {.notify_class = DE_NOTIFY_PROGRESS,
                                         .content = content_,
                                         .value1 = part_,
                                         .value2 = value});
    }
    return Answer();
  });
}

QVRESULT QVCALL CDEOperNotify::OperationState(DWORD, DWORD, DWORD, DWORD percent, DWORD) {
  return Guard([&] {
    owner_.NotifyProgress(operation_, {.notify_class = DE_NOTIFY_PROGRESS,
                                       .content = content_,
                                       .value1 = part_,
                                       .value2 = percent});
    return Answer();
  });
}

}  // namespace qvapi
