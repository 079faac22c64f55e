#include "backup/handlers/kel_server/handler.h"

#include "backup/handlers/common/phone_access.h"
#include "backup/handlers/common/platform_contents.h"
#include "backup/handlers/common/session_requests.h"
#include "peers/backup_requests.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

// The first byte of an object's section, which holds one file record: the object.
constexpr BYTE kServerObjectForm = 4;
constexpr DWORD kObjectsInSection = 1;

// A restore that the server refuses with QV_ERR_BACKUP_SERVER_FAILED ran out of phone memory
// when less than this is left.
constexpr uint64_t kLeastFreeAfterRestore = 200'000;

struct ServerObject {
  DWORD content;
  const GUID& section;
  DWORD part;  // Value 1 of the notifications about the object.
  String BackupServerDescription::*name;
};

// The other content has two objects. The description may leave either out.
const ServerObject kServerObjects[] = {
    {DE_CONTENT_CONTACTS, kPlatformContactsSection, 1, &BackupServerDescription::contacts},
    {DE_CONTENT_CALENDAR, kPlatformCalendarSection, 1, &BackupServerDescription::calendar},
    {DE_CONTENT_MESSAGES, kPlatformMessagesSection, 1, &BackupServerDescription::messages},
    {DE_CONTENT_BOOKMARKS, kPlatformBookmarksSection, 1, &BackupServerDescription::bookmarks},
    {DE_CONTENT_SETTINGS, kPlatformSettingsSection, 1, &BackupServerDescription::settings},
    {DE_CONTENT_SETTINGS, kPlatformOtherDataSection, 2, &BackupServerDescription::applications},
};

constexpr DWORD kContentOrder[] = {DE_CONTENT_CONTACTS, DE_CONTENT_CALENDAR, DE_CONTENT_MESSAGES,
                                   DE_CONTENT_BOOKMARKS, DE_CONTENT_SETTINGS};

constexpr bool IsOtherContent(const ServerObject& object) {
  return object.content == DE_CONTENT_SETTINGS;
}

class ServerPass {
 public:
  ServerPass(CDEHandlerBase& handler, DWORD operation)
      : handler_(handler),
        file_(handler.file()),
        operation_(operation),
        server_(handler.device().server) {}

  QVRESULT Run(DWORD asked) {
    DWORD contents = 0;
    QVRESULT result = ChooseContents(asked, contents);
    if (Succeeded(result)) result = OpenSession();
    if (Failed(result)) return ReportFailure(result);
    const ScopeExit close([&] {
      CloseSession();
      if (ends_restore_) Report({.notify_class = DE_NOTIFY_RESTORE_NOTICE});
    });

    result = SendRequest(&BackupServerDescription::backup_start,
                         &BackupServerDescription::restore_start, &SessionRequests::Start);
    if (Failed(result)) {
      ReportFailure(result);
    } else {
      result = CopyContents(contents);
      const QVRESULT stopped =
          SendRequest(&BackupServerDescription::backup_stop, &BackupServerDescription::restore_stop,
                      &SessionRequests::End);
      if (is_restore()) result = SettleRestore(stopped);
    }
    if (handler_.cancelled()) result = QV_ERR_CANCELLED;
    return result;
  }

 private:
  bool is_restore() const { return operation_ == DE_PLATFORM_RESTORE; }

  // Only what the server names. The applications belong to the other content, which they bring
  // in when they are asked for themselves.
  QVRESULT ChooseContents(DWORD asked, DWORD& contents) const {
    for (const ServerObject& object : kServerObjects) {
      const bool first = object.part == 1;
      if (first && (asked & object.content) && !(server_.*object.name).empty()) {
        contents |= object.content;
      }
    }
    if (asked & DE_CONTENT_APPLICATIONS && !server_.applications.empty()) {
      contents |= DE_CONTENT_SETTINGS;
    }
    return contents ? QV_OK : QV_ERR_NOT_FOUND;
  }

  QVRESULT OpenSession() {
    // Three attempts, each followed by a pause when the phone is not ready.
    constexpr RetryRule kOpenRule = {kNotReadyToOpen, 2000, 2, /*pause_after_last=*/true};
    Report({.notify_class = DE_NOTIFY_OPENING});
    const QVRESULT result = CodeOfFailure([&] {
      ThrowIfFailed(OpenForBackup(files_, handler_.device(), kOpenRule, handler_));
      requests_.emplace(handler_, files_, operation_, true);
      // Without the callback the server's requests could be neither followed nor cancelled.
      ThrowIfFailed(requests_->listening());
    });
    if (Failed(result)) {
      requests_.reset();
      files_.Close();
    }
    Report({.notify_class = DE_NOTIFY_OPENED});
    return result;
  }

  void CloseSession() {
    Report({.notify_class = DE_NOTIFY_CLOSING});
    requests_.reset();
    files_.Close();
    Report({.notify_class = DE_NOTIFY_CLOSED});
  }

  QVRESULT SendRequest(String BackupServerDescription::*backup,
                       String BackupServerDescription::*restore,
                       QVRESULT (SessionRequests::*send)(StringView, StringView)) {
    const String& name = server_.*(is_restore() ? restore : backup);
    if (name.empty()) return QV_ERR_OUT_OF_MEMORY;
    return ((*requests_).*send)(BACKUP_SERVER_MIME_TYPE, name);
  }

  // The server's answer to the end of a restore is the result, whatever the contents gave.
  QVRESULT SettleRestore(QVRESULT stopped) {
    if (stopped == QV_ERR_BACKUP_SERVER_FAILED) {
      ends_restore_ = false;
      MemoryValues memory;
      if (Succeeded(files_.GetMemoryValues(kPhoneMemory.name, memory)) &&
          memory.free < kLeastFreeAfterRestore) {
        stopped = QV_ERR_DEVICE_MEMORY_LOW;
      }
    }
    return ReportFailure(stopped);
  }

  QVRESULT CopyContents(DWORD contents) {
    QVRESULT result = QV_OK;
    for (const DWORD content : kContentOrder) {
      if (!(contents & content)) continue;
      if (Failed(result) || handler_.cancelled()) break;
      Report({.notify_class = DE_NOTIFY_BEGIN, .content = content});
      const ScopeExit end([&] { Report({.notify_class = DE_NOTIFY_END, .content = content}); });
      if (is_restore() && content != DE_CONTENT_BOOKMARKS) ends_restore_ = true;
      const QVRESULT copied = CopyContent(content);
      if (Succeeded(copied)) {
        ++stored_;
        if (is_restore() && content == DE_CONTENT_CONTACTS) {
          RefreshDataStores(handler_, kPlatformContentTable[0]);
        }
      }
      if (Failed(copied)) {
        Report({.notify_class = DE_NOTIFY_FAILURE, .content = content, .value2 = copied});
      }
      result = CDEHandlerBase::FilterResult(copied);
    }
    if (!is_restore() && Succeeded(result) && stored_ == 0) return QV_ERR_NOT_FOUND;
    return result;
  }

  // The other content goes on with its second object unless the first ends the pass, and answers
  // the last failure of the two.
  QVRESULT CopyContent(DWORD content) {
    QVRESULT failure = QV_OK;
    for (const ServerObject& object : kServerObjects) {
      if (object.content != content) continue;
      if (Failed(CDEHandlerBase::FilterResult(failure))) break;
      const QVRESULT result = is_restore() ? RestoreObject(object) : BackupObject(object);
      if (Failed(result)) failure = result;
    }
    return failure;
  }

  // Empty when the object cannot be asked for.
  std::optional<PhoneFileInfo> Describe(const ServerObject& object, QVRESULT& result) const {
    const String& name = server_.*object.name;
    result = QV_OK;
    if (name.empty() && IsOtherContent(object)) return std::nullopt;
    if (name.empty() || server_.service.empty()) result = QV_ERR_OUT_OF_MEMORY;
    if (Failed(result) || handler_.cancelled()) return std::nullopt;
    return PhoneFileInfo{.name = name, .mime_type = server_.service};
  }

  QVRESULT BackupObject(const ServerObject& object) {
    QVRESULT result = QV_OK;
    std::optional<PhoneFileInfo> info = Describe(object, result);
    if (!info) return result;
    PhoneBuffer data;
    result = files_.Read(*info, {}, data);
    if (Failed(result) || data.bytes().empty()) return result;
    const ByteView bytes = data.bytes();
    return StoreObject(object, {.folder = info->name,
                                .name = info->name,
                                .attributes = info->attributes,
                                .time = info->modified,
                                .mime_type = server_.service,
                                .data = Bytes(bytes.begin(), bytes.end())});
  }

  QVRESULT StoreObject(const ServerObject& object, const FileRecord& record) {
    const QVRESULT result = CodeOfFailure([&] {
      SectionWriter section(file_, object.section);
      if (handler_.cancelled()) return;
      file_.MarkServerSection();
      file_.WriteByte(kServerObjectForm);
      file_.WriteDWord(kObjectsInSection);
      file_.WriteFileRecord(record);
      section.Commit();
    });
    ReportFailure(result, object.part);
    Report({.notify_class = DE_NOTIFY_PROGRESS, .value1 = object.part});
    return result;
  }

  QVRESULT RestoreObject(const ServerObject& object) {
    QVRESULT result = QV_OK;
    std::optional<PhoneFileInfo> info = Describe(object, result);
    if (!info) return result;
    FileRecord stored;
    result = LoadObject(object, stored);
    if (Succeeded(result)) return files_.Write(*info, {}, stored.data);
    // A file from a server without applications has no such section.
    return result == QV_ERR_FILE_READ && object.part == 2 ? QV_OK : result;
  }

  QVRESULT LoadObject(const ServerObject& object, FileRecord& stored) {
    QVRESULT result = file_.FindSection(object.section);
    if (Failed(result)) return result;
    // A found section ends well.
    const ScopeExit end([&] { static_cast<void>(file_.EndSection()); });
    if (handler_.cancelled()) return QV_ERR_CANCELLED;
    DWORD count = 0;
    result = CodeOfFailure([&] {
      FieldReader fields = file_.Fields();
      if (fields.U8() != kServerObjectForm) ThrowError(QV_ERR_FILE_CORRUPT);
      count = fields.U32();
    });
    if (Failed(result)) {
      ReportFailure(result, object.part);
    } else {
      result = ReadObjectRecords(object, count, stored);
    }
    Report({.notify_class = DE_NOTIFY_PROGRESS, .value1 = object.part});
    return result;
  }

  // The object is the last record that could be read; a backup writes only one.
  QVRESULT ReadObjectRecords(const ServerObject& object, DWORD count, FileRecord& stored) {
    QVRESULT result = QV_ERR_NOT_FOUND;
    for (; count > 0; --count) {
      FileRecord record;
      const QVRESULT read = file_.ReadFileRecord(record);
      if (Succeeded(read) && record.folder.empty()) break;  // The end of the list.
      result = ReportFailure(read, object.part);
      if (Succeeded(read)) stored = std::move(record);
      if (read == QV_ERR_FILE_CORRUPT) break;  // Nothing further can be found.
    }
    return result;
  }

  void Report(const Notice& notice) { handler_.NotifyProgress(operation_, notice); }

  // Answers `result`, which is reported as a failure of `part` when it is one, as on a list pass.
  QVRESULT ReportFailure(QVRESULT result, DWORD part = 0) {
    if (Failed(result))
      Report({.notify_class = DE_NOTIFY_FAILURE, .value1 = part, .value2 = result});
    return result;
  }

  CDEHandlerBase& handler_;
  CFileAccess& file_;  // The handler's.
  const DWORD operation_;
  const BackupServerDescription& server_;
  PhoneFileSystem files_;
  std::optional<SessionRequests> requests_;
  DWORD stored_ = 0;
  bool ends_restore_ = false;  // The restore has taken a content that the phone must settle.
};

}  // namespace

QVRESULT CDEHandlerKelBUSRV::Backup(const PassRequest& request) {
  if (!(request.options & DE_PLATFORM_BACKUP)) return QV_ERR_INVALID_PARAMETER;
  return ServerPass(*this, DE_PLATFORM_BACKUP).Run(request.content);
}

QVRESULT CDEHandlerKelBUSRV::Restore(const PassRequest& request) {
  if (!(request.options & DE_PLATFORM_RESTORE)) return QV_ERR_INVALID_PARAMETER;
  return ServerPass(*this, DE_PLATFORM_RESTORE).Run(request.content);
}

}  // namespace qvapi
