#include "backup/handlers/content_type/handler.h"

#include <algorithm>

#include "backup/handlers/content_type/workers.h"
#include "content/core/open.h"

namespace qvapi {
namespace {

// Clearing needs any word on feature phones, and kClearBit for most smartphone contents.
constexpr DWORD kAnyClearWord = 0xFFFFFFFF;

// Type designators of phones whose items the contents write with care for their origin.
constexpr StringView kMarkedSources[] = {QVTEXT("QK-61"), QVTEXT("QK-62"), QVTEXT("QK-63"),
                                         QVTEXT("QK-64"), QVTEXT("QK-65")};

// The access table that chooses a content's class. A feature phone's contacts take the new access,
// as content access opens them: over the phone's files, that is the PIM access handler, with their
// pictures.
AccessTable AccessTableFor(const BackupDevice& phone, bool feature_phone, DWORD target) {
  if (!feature_phone || target != CA_CONTENT_CONTACTS) return phone.access;
  AccessTable table;
  ThrowIfFailed(phone.GetContentAccessTable(table, CA_OPEN_NEW_ACCESS));
  return table;
}

// Keeps the bridge among the listeners of an open content, where that content reports a commit,
// for as long as it lives.
class BridgeListening {
 public:
  BridgeListening(OpenContent& open, CDEOperNotify& bridge) : open_(open), bridge_(bridge) {
    if (open_.reports_through_connection) {
      open_.connection->mailbox().AddInterface(&bridge_);
    } else {
      open_.buffer->interfaces().Add(static_cast<ICAOperationNotify*>(&bridge_));
    }
  }
  BridgeListening(const BridgeListening&) = delete;
  BridgeListening& operator=(const BridgeListening&) = delete;
  ~BridgeListening() {
    CleanUp([&] {
      if (open_.reports_through_connection) {
        open_.connection->mailbox().RemoveInterface(&bridge_);
      } else {
        open_.buffer->interfaces().Remove(static_cast<ICAOperationNotify*>(&bridge_));
      }
    });
  }

 private:
  OpenContent& open_;
  CDEOperNotify& bridge_;
};

}  // namespace

const ContentTypePlatform kFeaturePhoneContentTypes = {
    .feature_phone = true,
    .filter = ResultFilter::kContentTypeFeaturePhone,
    .list_options = 0,
    .clear_list_options = CA_LIST_DATABASE_FIRST,
    .clear_bit = kAnyClearWord};
const ContentTypePlatform kSmartphoneContentTypes = {.feature_phone = false,
                                                     .filter = ResultFilter::kContentTypeSmartphone,
                                                     .list_options = kListWithoutRefresh,
                                                     // It has just been brought up to date.
                                                     .clear_list_options = kListWithoutRefresh,
                                                     .clear_bit = kClearBit};

CDECTHandler::CDECTHandler(const HandlerContext& context, const ContentTypePlatform& platform)
    : CDEHandlerBase(context), platform_(platform), bridge_(*this) {}

// A cancel comes after the codes that end the pass as themselves, and before the others. That is
// no column of the result table, which knows codes alone: it hangs on the handler's cancel.
QVRESULT CDECTHandler::CheckStepResult(QVRESULT result) const {
  if (FateOf(platform_.filter, result) == Fate::kEnds) return result;
  if (cancelled()) return QV_ERR_CANCELLED;
  return qvapi::FilterResult(platform_.filter, result);
}

bool CDECTHandler::ClearsFirst(bool message_content) const {
  const DWORD needed = message_content ? kAnyClearWord : platform_.clear_bit;
  return (clear_word_ & needed) != 0;
}

QVRESULT CDECTHandler::CheckClearing(QVRESULT cleared) {
  return Succeeded(cleared) || cleared == QV_ERR_NOT_FOUND ? QV_OK : cleared;
}

OpenContent CDECTHandler::Open(DWORD target, DWORD content, const DWORD* part,
                               std::optional<Access> access) {
  const BackupDevice& phone = device();
  const Access used =
      access ? *access : AccessFor(target, AccessTableFor(phone, platform_.feature_phone, target));
  ConnectionOwner connection(CreateContent(target, used));
  if (!connection) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
  if (part) Report({.notify_class = DE_NOTIFY_OPENING, .content = content, .value1 = *part});
  // The opened notice comes after a failure too.
  const QVRESULT opened = CodeOfFailure([&] {
    return connection->Open(
        phone, {.client_version = CAAPI_VERSION, .access_word = phone.access.access_word});
  });
  if (part) Report({.notify_class = DE_NOTIFY_OPENED, .content = content, .value1 = *part});
  ThrowIfFailed(opened);
  OpenContent open{std::move(connection), {}};
  open.buffer = ClosingPtr(std::make_shared<COperationBuffer>(*open.connection));
  const bool messages = target == CA_CONTENT_SMS || target == CA_CONTENT_MMS;
  open.reports_through_connection = used == Access::kPimHandler && !messages;
  // Only a started buffer reports. A smartphone's backup has nothing to commit.
  const bool smartphone_backup = !platform_.feature_phone && operation_ == DE_CONTENT_BACKUP;
  if (!open.reports_through_connection && !smartphone_backup) open.buffer->Start();
  return open;
}

QVRESULT CDECTHandler::CommitRestore(OpenContent& open, DWORD content, DWORD part,
                                     CommitResults& results, bool quiet) {
  bridge_.SetOperation(content, part, operation_);
  const QVRESULT result = [&] {
    std::optional<BridgeListening> listening;
    if (!quiet) listening.emplace(open, bridge_);
    return open.buffer->Commit(&results, source_device_);
  }();
  if (Failed(result)) return result;
  RecordContentResult(content, part, CountWrites(results));
  // A record that the phone refuses at the commit is told as one refused before it, and not only
  // counted in the operation's result. What ends the pass is the content's to tell, once.
  for (size_t i = 0; i < results.kinds.size() && i < results.entries.size(); ++i) {
    const QVRESULT written = results.entries[i].result;
    if (results.kinds[i] == OperationKind::kWriteItem && Failed(written) &&
        CheckStepResult(written) == QV_OK) {
      Report({.notify_class = DE_NOTIFY_FAILURE,
              .content = content,
              .value1 = part,
              .value2 = written});
    }
  }
  // A deletion of the clearing that the phone refused leaves its item there, and the caller is
  // told, once.
  if (const QVRESULT refused = FirstRefusedDeletion(results); Failed(refused)) {
    Report(
        {.notify_class = DE_NOTIFY_FAILURE, .content = content, .value1 = part, .value2 = refused});
  }
  // A feature phone's commit succeeds once one operation has; a lost phone must still tell. This
  // chooses the content's code from its items and does not filter it: what that code ends is
  // CheckStepResult's to say.
  for (const ItemRef& entry : results.entries) {
    if (entry.result == QV_ERR_DEVICE_DISCONNECTED || entry.result == QV_ERR_DEVICE_MEMORY_LOW) {
      return entry.result;
    }
  }
  return result;
}

void CDECTHandler::RecordContentResult(DWORD content, DWORD part, WriteCounts counts) {
  context().results.Add({.kind = DE_CONTENT_RESTORE,
                         .content = content,
                         .sub = part,
                         .handled = counts.handled,
                         .restored = counts.written});
}

bool RecordWrites::Take(QVRESULT written) {
  if (written == QV_OK) {
    ++taken_;
    return true;
  }
  refusal_ = written;
  // What ends the pass is reported once, by the content.
  if (handler_.CheckStepResult(written) == QV_OK) {
    handler_.Report({.notify_class = DE_NOTIFY_FAILURE,
                     .content = content_,
                     .value1 = part_,
                     .value2 = written});
  }
  return false;
}

CDECTHandler::WriteCounts CountWrites(const CommitResults& results) {
  CDECTHandler::WriteCounts counts;
  for (size_t i = 0; i < results.kinds.size(); ++i) {
    if (results.kinds[i] != OperationKind::kWriteItem) continue;
    ++counts.handled;
    if (i < results.entries.size() && Succeeded(results.entries[i].result)) ++counts.written;
  }
  return counts;
}

QVRESULT FirstRefusedDeletion(const CommitResults& results) {
  for (size_t i = 0; i < results.kinds.size() && i < results.entries.size(); ++i) {
    if (results.kinds[i] == OperationKind::kDeleteItem && Failed(results.entries[i].result)) {
      return results.entries[i].result;
    }
  }
  return QV_OK;
}

// ---- The passes.

namespace {

// The contents in the order of a pass. Each reports its own notifications, and answers what of its
// result ends the pass.
using ContentStep = QVRESULT (*)(CDECTHandler& handler, DWORD parts);
struct ContentSteps {
  DWORD content;
  ContentStep backup;
  ContentStep restore;
};
constexpr ContentSteps kContentSteps[] = {
    {DE_CONTENT_CONTACTS, BackUpContacts, RestoreContacts},
    {DE_CONTENT_CALENDAR, BackUpCalendar, RestoreCalendar},
    {DE_CONTENT_MESSAGES, BackUpMessages, RestoreMessages},
    {DE_CONTENT_BOOKMARKS, BackUpBookmarks, RestoreBookmarks},
};

QVRESULT RunContents(CDECTHandler& handler, const PassRequest& request,
                     ContentStep ContentSteps::*step) {
  QVRESULT result = QV_OK;
  for (const ContentSteps& row : kContentSteps) {
    if (!(request.content & row.content)) continue;
    result = (row.*step)(handler, request.sub);
    if (Failed(result)) break;
  }
  return result;
}

}  // namespace

QVRESULT CDECTHandler::Backup(const PassRequest& request) {
  operation_ = DE_CONTENT_BACKUP;
  return RunContents(*this, request, &ContentSteps::backup);
}

QVRESULT CDECTHandler::Restore(const PassRequest& request) {
  operation_ = DE_CONTENT_RESTORE;
  clear_word_ = request.clear_first;
  const DeviceIdentity& source = file().info().device;
  source_device_ = source.type;
  if (std::ranges::count(kMarkedSources, StringView(source.type_designator))) {
    source_device_ |= kMarkedSource;
  }
  const ScopeExit forget([&] { source_device_ = 0; });
  return RunContents(*this, request, &ContentSteps::restore);
}

}  // namespace qvapi
