#include "backup/handlers/common/phone_access.h"
#include "backup/handlers/common/platform_contents.h"
#include "backup/handlers/mav_list/pass.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

// The folders of the others are made by the phone's own applications.
constexpr DWORD kContentsThatCreateFolders =
    DE_CONTENT_MESSAGES | DE_CONTENT_SETTINGS | DE_CONTENT_DEVICE_IMAGE;

class ListRestore : ListPass {
 public:
  explicit ListRestore(CDEHandlerBase& handler) : ListPass(handler, DE_PLATFORM_RESTORE) {}

  void Run(DWORD contents) {
    OpenSession();
    const ScopeExit close([&] {
      CloseSession();
      Report({.notify_class = DE_NOTIFY_RESTORE_NOTICE});
    });
    for (const PlatformContent& content : kPlatformContentTable) {
      if (!(contents & content.bit) || handler_.cancelled()) continue;
      ThrowIfFailed(CDEHandlerBase::FilterResult(RunStep(content)));
    }
  }

 private:
  QVRESULT RunStep(const PlatformContent& content) {
    if (const QVRESULT found = file_.FindSection(content.section()); Failed(found)) {
      Report({.notify_class = DE_NOTIFY_FAILURE, .content = content.bit, .value2 = found});
      return found;
    }
    Report({.notify_class = DE_NOTIFY_BEGIN,
            .content = content.bit,
            .value2 = handler_.GetSubSectionIds(content.bit)});
    const ScopeExit end([&] {
      static_cast<void>(file_.EndSection());  // A found section ends well.
      Report({.notify_class = DE_NOTIFY_END});
    });
    const QVRESULT result = CodeOfFailure([&] { RestoreContent(content.bit); });
    if (Succeeded(result)) RefreshDataStores(handler_, content);
    return ReportFailure(result);
  }

  void RestoreContent(DWORD content) {
    if (file_.ReadByte() != kListSectionForm) ThrowError(QV_ERR_BAD_FILE_FORMAT);
    for (const DWORD part : {kPlainPart, kAtomicPart}) {
      if (handler_.cancelled() || Failed(file_.FindSubSection(part))) continue;
      Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = part});
      const ScopeExit end([&] { Report({.notify_class = DE_NOTIFY_END, .value1 = part}); });
      RestorePart(part, (content & kContentsThatCreateFolders) != 0);
    }
  }

  void RestorePart(DWORD part, bool create_folders) {
    const DWORD count = file_.Fields().U32();
    StepProgress progress;
    progress.InitProgressStep(count);
    for (DWORD i = 0; i < count && !handler_.cancelled(); ++i) {
      FileRecord record;
      ThrowIfFailed(file_.ReadFileRecord(record));
      if (record.folder.empty() || handler_.cancelled()) return;
      const QVRESULT result =
          ReportFailure(WritePhoneFile(files_, record, create_folders, handler_), part);
      Report({.notify_class = DE_NOTIFY_PROGRESS,
              .value1 = part,
              .value2 = progress.AdvanceProgress()});

      const auto filter =
          part == kPlainPart ? ResultFilter::kFileOfStep : ResultFilter::kFileOfWholeSet;
      ThrowIfFailed(FilterResult(filter, result));
    }
  }
};

}  // namespace

void RestoreListedContents(CDEHandlerBase& handler, DWORD contents) {
  ListRestore(handler).Run(contents);
}

}  // namespace qvapi
