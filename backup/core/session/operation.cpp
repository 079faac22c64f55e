#include "backup/core/session/operation.h"

#include "backup/core/session/device_offer.h"
#include "frame/pc_file.h"
#include "platform/clock.h"

namespace qvapi {
namespace {

// The bits of a mask that call for a pass.
constexpr DWORD kContentPassBits = 0xFF;
constexpr DWORD kPlatformPassBits = 0xF0000FF;

// A secure backup needs more free phone memory than this.
constexpr uint64_t kSecureBackupRoom = 500'000;

// The phone needs a moment after its content connections have closed.
constexpr DWORD kAfterContentBackupMs = 2000;

DeviceIdentity IdentityOf(const BackupDevice& device) {
  return {device.device_id,        device.type_code, device.friendly_name,
          device.software_version, device.language,  device.device_type};
}

}  // namespace

Operation::Operation(const HandlerContext& context, SessionNotifier& notifier, RunControl& control,
                     DWORD options, const DE_BACKUP_OPTIONS& what, StringView path)
    : context_(context),
      notifier_(notifier),
      control_(control),
      options_(options),
      what_(what),
      path_(path),
      target_(path),
      user_files_(CreateUserFilesHandler(context)) {
  context_.user_files = user_files_.get();
}

void Operation::Backup() {
  RequireBackupOptions(options_);
  AnnounceStart(Prepare());
  ClaimDevice();
  RequireFreePhoneMemory();
  KeepEarlierFileUntilDone([&] { RunBackupPasses(); });
}

void Operation::Restore() {
  RequireRestoreOptions(options_);
  ClaimDevice();
  AnnounceStart(Prepare());
  RunRestorePasses();
}

void Operation::BackupUFByExt(const ExtensionTexts& texts) {
  RequireBackupOptions(options_);
  const std::optional<FileSelection> selection = ScanUserFolders(context_.device, what_, texts);
  if (!selection) return Backup();
  ClaimDevice();
  AnnounceStart(Prepare());
  KeepEarlierFileUntilDone([&] {
    if (WantsUserFiles(what_)) BackUpChosenFiles(*selection);
    RemoveUserFiles(what_);
    RunBackupPasses();
  });
}

void Operation::RestoreUFByExt(const ExtensionTexts& texts) {
  RequireRestoreOptions(options_);
  ClaimDevice();
  AnnounceStart(0);
  if (auto selection = ScanUserFolders(context_.device, what_, texts)) {
    user_files_->SetExtensionFilter(std::move(selection->filter));
  }
  Prepare();
  RunRestorePasses();
}

// ---- Before the passes.

DWORD Operation::Prepare() {
  ThrowIfCancelled();
  plan_ = PrepareOperation(context_, options_, what_, path_);
  return plan_.steps;
}

void Operation::AnnounceStart(DWORD steps) {
  notifier_.Send(options_, {.notify_class = DE_NOTIFY_START, .value2 = steps});
}

void Operation::ClaimDevice() {
  ThrowIfFailed(IsDeviceBlocked(context_.device.device_id));
  block_.Acquire(context_.device.device_id.c_str());  // Only a courtesy, so its failure is none.
}

void Operation::RequireFreePhoneMemory() {
  const BackupDevice& device = context_.device;
  if (!device.IsSecureBackupPhone() || !device.HasFileSystem()) return;
  const auto memories =
      CheckDeviceMemory(device, context_.client_version, false, control_).memories;
  const auto own = std::ranges::find(memories, DE_MEMORY_PHONE, &DE_FILE_SECTION_INFO::sub);
  if (own != memories.end() && own->total_bytes - own->used_bytes <= kSecureBackupRoom) {
    ThrowError(QV_ERR_DEVICE_MEMORY_LOW);
  }
}

void Operation::ThrowIfCancelled() const {
  if (control_.cancelled()) ThrowError(QV_ERR_CANCELLED);
}

// A backup over an earlier file writes beside it, so that a backup that fails or is cancelled
// leaves that file as it was; the new one takes its place once every pass has succeeded. A
// read-only file is written at its path, where the passes meet its refusal.
void Operation::KeepEarlierFileUntilDone(const std::function<void()>& passes) {
  const DWORD attributes = GetFileAttributesW(path_.c_str());
  const StringView name = SplitPcPath(path_).name;
  // A device's name is no earlier file, though Windows answers attributes for it: the passes
  // refuse it.
  if (attributes == INVALID_FILE_ATTRIBUTES || IsDeviceName(name) ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    return passes();
  }
  target_ = UnusedSiblingPath(path_, name.substr(StemOf(name).size()));  // Keeps the extension.
  const ScopeExit drop_new_file([&] { DeleteFileW(target_.c_str()); });
  passes();
  ThrowIfCancelled();
  if (!file_begun_) return;
  if (!MoveFileExW(target_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ThrowError(QV_ERR_FILE_OPERATION);
  }
}

// ---- The passes.

PassRequest Operation::UserFilesRequest() const {
  return {options_, what_.platform_content | what_.ct_content, what_.platform_sub | what_.ct_sub,
          what_.clear_first};
}

PassRequest Operation::ContentRequest() const {
  return {options_, what_.ct_content, what_.ct_sub, what_.clear_first};
}

PassRequest Operation::PlatformRequest() const {
  return {options_, what_.platform_content | (plan_.with_image ? DE_CONTENT_DEVICE_IMAGE : 0),
          what_.platform_sub, what_.clear_first};
}

void Operation::BackUpChosenFiles(const FileSelection& selection) {
  std::vector<ChosenFile> files;
  const QVRESULT result = CodeOfFailure([&] {
    files = BuildFileStorageList(context_.device, selection, control_);
    ThrowIfCancelled();
  });
  if (Failed(result)) {
    notifier_.Send(
        options_,
        {.notify_class = DE_NOTIFY_FAILURE, .content = DE_CONTENT_USER_FILES, .value2 = result});
    ThrowIfFailed(FilterResult(result));
    return;
  }
  RunBackupPass(*user_files_,
                [&] { return user_files_->BackupByExtension(UserFilesRequest(), files); });
}

// User files come first, so that the later passes can leave out what is stored already.
void Operation::RunBackupPasses() {
  if (WantsUserFiles(what_)) {
    RunBackupPass(*user_files_, [&] { return user_files_->Backup(UserFilesRequest()); });
  }
  if ((options_ & DE_CONTENT_BACKUP) && (ContentRequest().content & kContentPassBits)) {
    const auto handler = CreateHandler(ContentHandlerFor(context_.device), context_);
    RunBackupPass(*handler, [&] {
      const QVRESULT result = handler->Backup(ContentRequest());
      if (Succeeded(result)) Clock::Get().Pause(kAfterContentBackupMs);
      return result;
    });
  }
  if ((options_ & DE_PLATFORM_BACKUP) && (PlatformRequest().content & kPlatformPassBits)) {
    const auto handler = CreateHandler(PlatformBackupHandlerFor(context_.device), context_);
    const auto back_up = [&] { return handler->Backup(PlatformRequest()); };
    RunBackupPass(*handler, back_up, ResultFilter::kPlatformBackup);
  }
}

// A restore clears contents before it writes them, so a file that is not whole must not reach the
// phone: a damaged count or id can read as a shorter, sound-looking section. Files of the versions
// before the checksum rely on the checks of each section.
void Operation::RequireWholeFile() {
  CFileAccess file;
  file.Open(plan_.source, CFileAccess::Mode::kRead);
  const QVRESULT result = file.CheckIntegrity();
  if (result != QV_ERR_FILE_CORRUPT) return;
  notifier_.Send(options_, {.notify_class = DE_NOTIFY_FAILURE,
                            .content = what_.platform_content | what_.ct_content,
                            .value2 = result});
  ThrowError(result);
}

void Operation::RunRestorePasses() {
  context_.results.Clear();
  RequireWholeFile();
  if (WantsUserFiles(what_)) RunRestorePass(*user_files_, UserFilesRequest());
  if ((options_ & DE_PLATFORM_RESTORE) && (PlatformRequest().content & kPlatformPassBits)) {
    // A secure restore finds among the user files what its backup left out, and reads them
    // through the user files' own opening of the file, which lasts as long as the pass.
    CFileAccess& stored_files = user_files_->file();
    stored_files.Open(plan_.source, CFileAccess::Mode::kRead);
    // A file that was only read closes without fail.
    const ScopeExit close([&] { static_cast<void>(stored_files.Close()); });
    user_files_->ReadFileIndexes();
    const HandlerKind kind = PlatformRestoreHandlerFor(context_.device, plan_.source);
    RunRestorePass(*CreateHandler(kind, context_), PlatformRequest());
  }
  if ((options_ & DE_CONTENT_RESTORE) && (ContentRequest().content & kContentPassBits)) {
    notifier_.SetKeepAlive(DE_CONTENT_RESTORE, what_.ct_content);
    RunRestorePass(*CreateHandler(ContentHandlerFor(context_.device), context_), ContentRequest());
  }
}

void Operation::RunBackupPass(CDEHandlerBase& handler, const PassBody& body, ResultFilter filter) {
  const auto mode = file_begun_ ? CFileAccess::Mode::kAppend : CFileAccess::Mode::kCreate;
  const auto identify_and_run = [&] {
    file_begun_ = true;
    handler.file().SetDeviceInfo(IdentityOf(context_.device));
    return body();
  };
  RunPass(handler, mode, target_, identify_and_run, filter);
}

void Operation::RunRestorePass(CDEHandlerBase& handler, const PassRequest& request) {
  const auto restore = [&] { return handler.Restore(request); };
  try {
    RunPass(handler, CFileAccess::Mode::kRead, plan_.source, restore, ResultFilter::kPass);
  } catch (const Failure&) {
    ThrowIfCancelled();  // Unlike in a backup, a cancel comes before the failure of the pass.
    throw;
  }
}

// The filter is for the handler's own failures. Those of the file always end the operation.
void Operation::RunPass(CDEHandlerBase& handler, CFileAccess::Mode mode, const String& path,
                        const PassBody& body, ResultFilter filter) {
  ThrowIfCancelled();
  control_.SetRunningHandler(&handler);
  const ScopeExit done([&] { control_.SetRunningHandler(nullptr); });

  handler.file().Open(path, mode);
  // On a throw the operation ends with what was thrown, and the file's own failure adds nothing.
  ScopeExit close_on_the_way_out([&] { static_cast<void>(handler.file().Close()); });
  const QVRESULT result = qvapi::FilterResult(filter, CodeOfFailure(body));
  close_on_the_way_out.Dismiss();
  const QVRESULT closed = handler.file().Close();
  ThrowIfFailed(result);
  ThrowIfFailed(closed);
  ThrowIfCancelled();
}

}  // namespace qvapi
