// The public files of a secure backup.
#include <unordered_set>

#include "backup/core/phone_path.h"
#include "backup/core/user_files_handler.h"
#include "backup/handlers/common/large_file.h"
#include "backup/handlers/mav_secure/backup_steps.h"
#include "frame/retry.h"

namespace qvapi {
namespace {

constexpr SecurePass::Pace kListing = {15'000, 4, 30};
constexpr SecurePass::Pace kDropping = {15'000, 1, 90};
constexpr SecurePass::Pace kStoring = {15'000, 2, 90};

constexpr StringView kTemporaryPrefix = QVTEXT("DETemp384Gd78Sjke78Jks76");

// The status of a file that could not even be examined.
constexpr QVRESULT kMarker = QV_ERR_INVALID_PARAMETER;

class PublicFileList {
 public:
  explicit PublicFileList(SecurePass& pass) : pass_(pass) {}

  // A failure that does not end the backup is reported, and the owner's files are left out.
  void Ask(CSPDataOwner& owner, const String& drive) {
    pass_.handler().ThrowIfCancelled();
    const QVRESULT result = Tolerate([&] {
      for (CSPPublicFile& file : pass_.service().ListPublicFiles(owner, drive)) {
        if (!names_.insert(file.name).second) continue;
        owner.public_files.push_back(file.name);
        files_.push_back(std::move(file));
      }
    });
    if (Failed(result)) pass_.Report({.notify_class = DE_NOTIFY_FAILURE, .value2 = result});
    ticked_ |= pass_.Tick(kListing);
  }

  std::vector<CSPPublicFile> Finish() {
    if (!ticked_) pass_.Advance(kListing);
    return std::move(files_);
  }

 private:
  SecurePass& pass_;
  std::vector<CSPPublicFile> files_;
  std::unordered_set<String> names_;
  bool ticked_ = false;
};

// Writes the record of one file. A failure of the backup file and a cancel are thrown.
class PublicFileWriter {
 public:
  PublicFileWriter(SecurePass& pass, const CSPPublicFile& file)
      : pass_(pass), handler_(pass.handler()), file_(file) {}

  // Answers the record's status.
  QVRESULT Store() {
    const uint64_t start = pass_.file().GetPosition();
    const QVRESULT status = StoreContents();
    if (Failed(status)) {
      pass_.file().TakeBackTo(start);
      pass_.file().WriteDWord(status);
    }
    return status;
  }

 private:
  QVRESULT StoreContents() {
    const size_t cut = file_.name.rfind('\\');
    name_ = file_.name.substr(cut + 1);
    if (name_.empty() && file_.size == 0) return kMarker;  // Phones list folders too.
    if (name_.empty() || cut == String::npos) {
      pass_.ReportFileFailure(kMarker, file_.name);
      return kMarker;
    }
    folder_ = NormalizeDevicePath(StringView(file_.name).substr(0, cut));
    return file_.size > kLargeFileSize ? StoreLarge() : StoreSmall();
  }

  QVRESULT StoreSmall() {
    PhoneFileInfo info = {.name = name_};
    PhoneBuffer contents;
    const auto read = [&] { return pass_.files().Read(info, folder_, contents); };
    const QVRESULT result = Reported(Retry({kLinkBusy}, read, &handler_));
    if (Failed(result)) return result;
    WriteHead(info, contents.bytes().size());
    pass_.file().WriteBytes(contents.bytes());
    return QV_OK;
  }

  QVRESULT StoreLarge() {
    PhoneFileInfo info;
    TemporaryFile temporary;
    const QVRESULT fetched = CodeOfFailure([&] {
      ThrowIfFailed(pass_.files().GetFileInfo(name_, folder_, info));
      ThrowIfFailed(temporary.Create(kTemporaryPrefix, QVTEXT(".dat")));
      return pass_.files().CopyToPc(name_, folder_, temporary.path(), VEXU_COPY_OVERWRITE);
    });
    if (Failed(Reported(fetched))) return kMarker;

    PcFile copy;
    uint64_t size = 0;  // The file may have changed since the phone described it.
    const QVRESULT opened = CodeOfFailure([&] {
      ThrowIfFailed(copy.Open(temporary.path(), PcFile::Mode::kRead));
      ThrowIfFailed(copy.GetSize(size));
      return size > UINT32_MAX ? QV_ERR_FILE_TOO_BIG : QV_OK;
    });
    if (Failed(opened)) return Reported(opened);
    WriteHead(info, size);
    return Reported(ReadInChunks(handler_, copy, size,
                                 [&](ByteView chunk) { pass_.file().WriteBytes(chunk); }));
  }

  void WriteHead(const PhoneFileInfo& info, uint64_t size) {
    const UFFileEntry entry = {folder_, info.name, info.attributes, info.modified,
                               static_cast<DWORD>(size)};
    WritePublicFileHead(pass_.file(), {entry, info.mime_type});
  }

  QVRESULT Reported(QVRESULT result) {
    if (Failed(result)) pass_.ReportFileFailure(result, name_);
    return result;
  }

  SecurePass& pass_;
  CDEHandlerBase& handler_;
  const CSPPublicFile& file_;
  String folder_;
  String name_;
};

void DropStoredPublicFiles(SecurePass& pass, std::vector<CSPPublicFile>& files) {
  const UserFilesHandler* const user_files = pass.handler().context().user_files;
  if (!user_files) return;
  std::erase_if(files, [&](const CSPPublicFile& file) {
    pass.Tick(kDropping);
    return user_files->FindFile(Concat(kPhoneRoot, file.name), 0) == QV_OK;
  });
}

}  // namespace

std::vector<CSPPublicFile> ListPublicFiles(SecurePass& pass) {
  PublicFileList list(pass);
  for (auto& [uid, chain] : pass.service().owners()) {
    for (CSPDataOwner& owner : chain) {
      if (!(owner.options & kHasPublicFiles)) continue;
      for (const String& drive : pass.drives().ActiveAmong(owner.drives)) list.Ask(owner, drive);
    }
  }
  return list.Finish();
}

void StorePublicFiles(SecurePass& pass, std::vector<CSPPublicFile> files) {
  DropStoredPublicFiles(pass, files);
  CDEHandlerBase& handler = pass.handler();
  handler.file().BeginSubSection(kPublicFilesId);
  handler.file().WriteDWord(static_cast<DWORD>(files.size()));
  bool stored_any = false;
  for (const CSPPublicFile& file : files) {
    handler.ThrowIfCancelled();
    const QVRESULT status = PublicFileWriter(pass, file).Store();
    stored_any |= Succeeded(status);
    pass.Tick(kStoring);
    ThrowIfFailed(FilterResult(ResultFilter::kFileOfStep, status));
  }
  if (stored_any) {
    handler.file().EndSubSection();
  } else {
    handler.file().AbortSubSection();
  }
}

}  // namespace qvapi
