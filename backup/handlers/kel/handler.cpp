#include "backup/handlers/kel/handler.h"

#include <algorithm>

#include "backup/handlers/kel/pass.h"
#include "peers/ruq_backup.h"

namespace qvapi {
namespace {

// A content whose backup or restore answers one of these ends the pass.
constexpr QVRESULT kEndsBackup[] = {QV_ERR_UNKNOWN,
                                    QV_ERR_INVALID_HANDLE,
                                    QV_ERR_OUT_OF_MEMORY,
                                    QV_ERR_CANCELLED,
                                    QV_ERR_DEVICE_NOT_FOUND,
                                    QV_ERR_CONNECTION_FAILED,
                                    QV_ERR_CONNECTION_REFUSED,
                                    QV_ERR_DEVICE_DISCONNECTED,
                                    QV_ERR_FILE_READ};

BYTE ReadForm(KelPass& pass) { return pass.handler().Fields().U8(); }

// ---- The choice of a content's way in, and the number of its steps.

DWORD BackupSteps(const KelPass& pass, DWORD content) {
  const AccessTable& access = pass.device().access;
  switch (content) {
    case DE_CONTENT_CONTACTS:
      return 2;
    case DE_CONTENT_CALENDAR:
      return 3;
    case DE_CONTENT_MESSAGES:
      if (access.sms == Access::kMessages) return 1;
      return access.email != Access::kNone ? 3 : 2;
    case DE_CONTENT_BOOKMARKS:
      return 1;
    default:
      return 15;
  }
}

// Nothing when the content has a section to write.
std::optional<QVRESULT> RefusedBackup(KelPass& pass, DWORD content) {
  AccessTable fresh;
  const AccessTable& access = pass.device().access;
  switch (content) {
    case DE_CONTENT_CALENDAR:
      if (Failed(pass.device().GetContentAccessTable(fresh, 0)) ||
          fresh.calendar == Access::kNone) {
        return QV_ERR_DEVICE_NOT_SUPPORTED;
      }
      return std::nullopt;
    case DE_CONTENT_BOOKMARKS:
      if (access.bookmarks == Access::kNone) return QV_ERR_DEVICE_NOT_SUPPORTED;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

QVRESULT BackUpMessageContent(KelPass& pass) {
  const AccessTable& access = pass.device().access;
  if (access.sms == Access::kMessages) return BackUpMessages(pass);
  const bool in_files = access.sms == Access::kFileSystem || access.mms == Access::kFileSystem ||
                        access.email == Access::kFileSystem;
  return in_files ? BackUpMessageFiles(pass) : QV_ERR_NOT_FOUND;
}

QVRESULT BackUpBookmarkContent(KelPass& pass) {
  QVRESULT folder = pass.EnsureFileSystem();
  if (Succeeded(folder)) {
    folder = UnlessLost(pass.files().SetCurrentFolder(pass.device().bookmarks_folder));
  }
  return Succeeded(folder) ? BackUpBookmarkFiles(pass) : BackUpBookmarks(pass);
}

QVRESULT RestoreMessageContent(KelPass& pass) {
  switch (ReadForm(pass)) {
    case kRequestForm:
      return RestoreMessages(pass);
    case kFileForm: {
      if (Failed(RestoreMessageFiles(pass))) return QV_ERR_UNKNOWN;
      pass.Send(RUQ_MSG_FT_RELOAD_STORE);
      return QV_OK;
    }
    default:
      return QV_ERR_CONNECTION_REFUSED;
  }
}

QVRESULT RestoreBookmarkContent(KelPass& pass) {
  switch (ReadForm(pass)) {
    case kRequestForm:
      return RestoreBookmarks(pass);
    case kFileForm:
      return RestoreBookmarkFiles(pass);
    default:
      return QV_ERR_CONNECTION_REFUSED;
  }
}

struct KelContent {
  DWORD bit;
  QVRESULT (*back_up)(KelPass&);
  QVRESULT (*restore)(KelPass&);
};

constexpr KelContent kKelContents[] = {
    {DE_CONTENT_CONTACTS, BackUpContacts, RestoreContacts},
    {DE_CONTENT_CALENDAR, BackUpCalendar, RestoreCalendar},
    {DE_CONTENT_MESSAGES, BackUpMessageContent, RestoreMessageContent},
    {DE_CONTENT_BOOKMARKS, BackUpBookmarkContent, RestoreBookmarkContent},
    {DE_CONTENT_SETTINGS, BackUpOther, RestoreOther},
};

// ---- The passes.

class KelRun {
 public:
  KelRun(CDEHandlerBase& handler, DWORD operation) : pass_(handler, operation) {}

  QVRESULT Backup(DWORD contents) {
    QVRESULT result = pass_.Connect(pass_.KeepsMessagesAsFiles());
    for (const KelContent& content : kKelContents) {
      if (Failed(result) || pass_.cancelled()) break;
      if (contents & content.bit) result = EndBackup(content, BackUpContent(content));
    }
    pass_.Disconnect();
    if (pass_.cancelled()) return QV_ERR_CANCELLED;
    return Succeeded(result) && stored_ == 0 ? QV_ERR_NOT_FOUND : result;
  }

  // Of the sub-mask only the message bits count: they ask for the messages kept as files.
  QVRESULT Restore(DWORD contents, DWORD sub) {
    const bool with_files = (sub & (DE_SUB_SMS | DE_SUB_MMS)) && pass_.KeepsMessagesAsFiles();
    QVRESULT result = pass_.Connect(with_files);
    for (const KelContent& content : kKelContents) {
      if (Failed(result) || pass_.cancelled()) break;
      if (contents & content.bit) result = RestoreContent(content);
    }
    pass_.Disconnect();
    if (pass_.cancelled()) result = QV_ERR_CANCELLED;
    if (restored_ > 0 && result != QV_ERR_CANCELLED && result != QV_ERR_DEVICE_DISCONNECTED) {
      result = QV_OK;
    }
    pass_.Report(DE_NOTIFY_RESTORE_SETTLED);
    return result;
  }

 private:
  CDEHandlerBase& handler() { return pass_.handler(); }

  QVRESULT BackUpContent(const KelContent& content) {
    pass_.Report(DE_NOTIFY_BEGIN, 0, BackupSteps(pass_, content.bit), content.bit);
    if (const auto refused = RefusedBackup(pass_, content.bit)) return *refused;
    return GoOnAfter([&] {
      SectionWriter section(handler(), *PlatformSectionOf(content.bit));
      const QVRESULT result = content.back_up(pass_);
      pass_.handler().ThrowIfCancelled();
      if (result != QV_OK) return result;  // A phone's own status drops the section too.
      section.Commit();
      ++stored_;
      return QV_OK;
    });
  }

  // Only a failure of kEndsBackup ends the pass.
  QVRESULT EndBackup(const KelContent& content, QVRESULT result) {
    if (pass_.cancelled()) result = QV_ERR_CANCELLED;
    if (IsLostPhone(result)) result = QV_ERR_DEVICE_DISCONNECTED;
    pass_.ReportFailure(result);
    pass_.Report(DE_NOTIFY_END, 0, 0, content.bit);
    return std::ranges::count(kEndsBackup, result) ? result : QV_OK;
  }

  QVRESULT RestoreContent(const KelContent& content) {
    const GUID& section = *PlatformSectionOf(content.bit);
    QVRESULT result = handler().FindSection(section);
    if (Failed(result)) {
      pass_.Report(DE_NOTIFY_FAILURE, 0, result, content.bit);
      return CDEHandlerBase::FilterResult(result);
    }
    DWORD steps = handler().GetSubSectionIds(content.bit);
    if (content.bit == DE_CONTENT_MESSAGES) steps = std::max<DWORD>(steps, 1);  // Form 1 has none.
    pass_.Report(DE_NOTIFY_BEGIN, 0, steps, content.bit);
    result = GoOnAfter([&] { return content.restore(pass_); });
    if (pass_.cancelled()) result = QV_ERR_CANCELLED;
    if (Succeeded(result)) ++restored_;
    handler().EndSection();
    pass_.ReportFailure(result);
    pass_.Report(DE_NOTIFY_END);
    return CDEHandlerBase::FilterResult(result);
  }

  KelPass pass_;
  DWORD stored_ = 0;
  DWORD restored_ = 0;
};

}  // namespace

QVRESULT CDEHandlerKel::Backup(const PassRequest& request) {
  if (!(request.options & DE_PLATFORM_BACKUP)) return QV_ERR_INVALID_PARAMETER;
  return KelRun(*this, DE_PLATFORM_BACKUP).Backup(request.content);
}

QVRESULT CDEHandlerKel::Restore(const PassRequest& request) {
  if (!(request.options & DE_PLATFORM_RESTORE)) return QV_ERR_INVALID_PARAMETER;
  return KelRun(*this, DE_PLATFORM_RESTORE).Restore(request.content, request.sub);
}

}  // namespace qvapi
