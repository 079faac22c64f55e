#include "backup/handlers/mav_secure/backup_steps.h"
#include "backup/handlers/mav_secure/handler.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

constexpr SecurePass::Pace kPreparation = {0, 4, 100};

void SelectDataOwners(SecurePass& pass) {
  pass.files().Refresh();
  pass.ReadPhoneDrives();
  pass.SetProgress(0);
  pass.service().UpdateDeviceInfo();
  pass.Advance(kPreparation);

  pass.service().ListDataOwners();
  OwnerMap& owners = pass.service().owners();
  std::erase_if(owners,
                [&](auto& entry) { return !pass.selection().IsOwnerSelected(entry.first); });
  if (owners.empty()) ThrowError(QV_ERR_NOT_FOUND);
  pass.Advance(kPreparation);
}

void WriteOwners(CDEHandlerBase& handler, const OwnerMap& owners) {
  CFileAccess& file = handler.file();
  file.BeginSubSection(kOwnersId);
  file.WriteDWord(static_cast<DWORD>(owners.size()));
  for (const auto& [uid, chain] : owners) WriteOwnerChain(file, chain);
  handler.ThrowIfCancelled();
  file.EndSubSection();
}

void FillSection(SecurePass& pass) {
  // The sizes only pace the notifications, so the backup can do without them.
  const QVRESULT sized = CodeOfFailure([&] { pass.service().GetDataSize(); });
  if (sized == QV_ERR_DEVICE_DISCONNECTED) ThrowError(sized);
  std::vector<CSPPublicFile> files = ListPublicFiles(pass);

  pass.file().WriteWord(kSecureFormat);
  pass.file().WriteString(pass.service().phone_version());
  WriteOwners(pass.handler(), pass.service().owners());
  StorePublicFiles(pass, std::move(files));
  for (const DataPass& data : {kSystemFilesPass, kActivePass, kPassivePass}) {
    RequestDataPass(pass, data);
  }
}

void BackUp(SecurePass& pass) {
  pass.Connect();
  SelectDataOwners(pass);

  pass.service().SetBackupMode(true);
  // Should memory run out or a fault of ours end the filling, the phone still leaves its mode.
  ScopeExit leave([&] { pass.service().SetBackupMode(false); });
  std::optional<SectionWriter> section;
  const QVRESULT filled = CodeOfFailure([&] {
    section.emplace(pass.file(), kDeviceImageSection);
    pass.Advance(kPreparation);
    FillSection(pass);
  });
  leave.Dismiss();
  // The phone leaves its backup mode whatever the filling came to, and failing to leave it fails a
  // backup that has otherwise gone well: a clean-up, then, whose failure still counts.
  const QVRESULT switched_off = CodeOfFailure([&] { pass.service().SetBackupMode(false); });
  pass.SetProgress(100);
  ThrowIfFailed(filled);
  ThrowIfFailed(switched_off);

  // The section counts as a device image only in a file that holds some content already.
  pass.file().AddContentFlags(pass.selection().complete_contents());
  section->Commit();
}

}  // namespace

QVRESULT CDEHandlerMavSP::Backup(const PassRequest& request) {
  SecurePass pass(*this, DE_PLATFORM_BACKUP, request);
  const bool valid = (request.options & DE_PLATFORM_BACKUP) && request.content != 0;
  return pass.Finish(valid ? CodeOfFailure([&] { BackUp(pass); }) : QV_ERR_INVALID_PARAMETER);
}

}  // namespace qvapi
