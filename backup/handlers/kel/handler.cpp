#include "backup/handlers/kel/handler.h"

#include <algorithm>

#include "backup/handlers/kel/pass.h"
#include "peers/ruq_backup.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

BYTE ReadForm(KelPass& pass) { return pass.file().Fields().U8(); }

// ---- The choice of a content's way in, and the number of its steps.

// Messages reached by requests are one step; as files, two, or three with e-mail.
DWORD MessageBackupSteps(const AccessTable& access) {
  if (access.sms == Access::kMessages) return 1;
  return access.email != Access::kNone ? 3 : 2;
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
      // Not a filter: whatever the files answered, the content answers QV_ERR_UNKNOWN, the code
      // by which callers know a failed restore of message files. What it ends is then the pass's
      // filter's to say, as for any content's result.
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
  DWORD backup_steps;  // Announced at the begin of its backup; those of messages vary.
  QVRESULT (*back_up)(KelPass&);
  QVRESULT (*restore)(KelPass&);
};

constexpr KelContent kKelContents[] = {
    {DE_CONTENT_CONTACTS, 2, BackUpContacts, RestoreContacts},
    {DE_CONTENT_CALENDAR, 3, BackUpCalendar, RestoreCalendar},
    {DE_CONTENT_MESSAGES, 0, BackUpMessageContent, RestoreMessageContent},
    {DE_CONTENT_BOOKMARKS, 1, BackUpBookmarkContent, RestoreBookmarkContent},
    {DE_CONTENT_SETTINGS, 15, BackUpOther, RestoreOther},
};

DWORD BackupSteps(const KelPass& pass, const KelContent& content) {
  return content.bit == DE_CONTENT_MESSAGES ? MessageBackupSteps(pass.device().access)
                                            : content.backup_steps;
}

// ---- The passes.

class KelRun {
 public:
  KelRun(CDEHandlerBase& handler, DWORD operation) : pass_(handler, operation) {}

  QVRESULT Backup(DWORD contents) {
    const QVRESULT result =
        RunContents(pass_.KeepsMessagesAsFiles(), contents,
                    [&](const KelContent& content) { return BackUpContent(content); });
    if (pass_.cancelled()) return QV_ERR_CANCELLED;
    return Succeeded(result) && stored_ == 0 ? QV_ERR_NOT_FOUND : result;
  }

  // Of the sub-mask only the message bits count: they ask for the messages kept as files.
  QVRESULT Restore(DWORD contents, DWORD sub) {
    const ScopeExit settled([&] { pass_.Report({.notify_class = DE_NOTIFY_RESTORE_SETTLED}); });
    const bool with_files = (sub & (DE_SUB_SMS | DE_SUB_MMS)) && pass_.KeepsMessagesAsFiles();
    QVRESULT result = RunContents(
        with_files, contents, [&](const KelContent& content) { return RestoreContent(content); });
    if (pass_.cancelled()) result = QV_ERR_CANCELLED;
    if (restored_ > 0) result = FilterResult(ResultFilter::kFeaturePhoneRestored, result);
    return result;
  }

 private:
  CDEHandlerBase& handler() { return pass_.handler(); }

  // Connects, runs `step` on each content of `contents` until one ends the pass or a cancel comes,
  // and disconnects on every way out. Answers the failure to connect or the last step's result.
  template <class Step>
  QVRESULT RunContents(bool with_files, DWORD contents, Step step) {
    const ScopeExit disconnect([&] { pass_.Disconnect(); });
    QVRESULT result = pass_.Connect(with_files);
    for (const KelContent& content : kKelContents) {
      if (Failed(result) || pass_.cancelled()) break;
      if (contents & content.bit) result = step(content);
    }
    return result;
  }

  // Only a failure that ResultFilter::kFeaturePhoneBackup keeps ends the pass.
  QVRESULT BackUpContent(const KelContent& content) {
    pass_.Report({.notify_class = DE_NOTIFY_BEGIN,
                  .content = content.bit,
                  .value2 = BackupSteps(pass_, content)});
    const ScopeExit end(
        [&] { pass_.Report({.notify_class = DE_NOTIFY_END, .content = content.bit}); });
    QVRESULT result = WriteSection(content);
    if (pass_.cancelled()) result = QV_ERR_CANCELLED;
    if (IsPhoneLost(result)) result = QV_ERR_DEVICE_DISCONNECTED;
    pass_.ReportFailure(result);
    return FilterResult(ResultFilter::kFeaturePhoneBackup, result);
  }

  QVRESULT WriteSection(const KelContent& content) {
    if (const auto refused = RefusedBackup(pass_, content.bit)) return *refused;
    return CodeOfFailure([&] {
      SectionWriter section(handler().file(), *PlatformSectionOf(content.bit));
      const QVRESULT result = content.back_up(pass_);
      pass_.handler().ThrowIfCancelled();
      if (result != QV_OK) return result;  // A phone's own status drops the section too.
      section.Commit();
      ++stored_;
      return QV_OK;
    });
  }

  QVRESULT RestoreContent(const KelContent& content) {
    const GUID& section = *PlatformSectionOf(content.bit);
    QVRESULT result = handler().file().FindSection(section);
    if (Failed(result)) {
      pass_.Report({.notify_class = DE_NOTIFY_FAILURE, .content = content.bit, .value2 = result});
      return CDEHandlerBase::FilterResult(result);
    }
    DWORD steps = handler().GetSubSectionIds(content.bit);
    if (content.bit == DE_CONTENT_MESSAGES) steps = std::max<DWORD>(steps, 1);  // Form 1 has none.
    pass_.Report({.notify_class = DE_NOTIFY_BEGIN, .content = content.bit, .value2 = steps});
    const ScopeExit end([&] {
      static_cast<void>(handler().file().EndSection());  // A found section ends well.
      pass_.Report({.notify_class = DE_NOTIFY_END});
    });
    result = CodeOfFailure([&] { return content.restore(pass_); });
    if (pass_.cancelled()) result = QV_ERR_CANCELLED;
    if (Succeeded(result)) ++restored_;
    pass_.ReportFailure(result);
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
