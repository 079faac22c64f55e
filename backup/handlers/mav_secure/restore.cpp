#include "backup/handlers/common/platform_contents.h"
#include "backup/handlers/mav_secure/handler.h"
#include "backup/handlers/mav_secure/restore_files.h"
#include "frame/retry.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

// For an owner that is not ready.
constexpr int kMostStatusRequests = 50;
constexpr DWORD kStatusPauseMs = 100;

constexpr DWORD kOwnersPerNotification = 10;

bool IsActiveData(int64_t data_type) {
  return data_type >= DUBREX_DATA_ACTIVE - 1 && data_type <= DUBREX_DATA_ACTIVE + 1;
}

class SecureRestore {
 public:
  SecureRestore(CDEHandlerBase& handler, const PassRequest& request)
      : handler_(handler), request_(request), pass_(handler, DE_PLATFORM_RESTORE, request) {}

  QVRESULT Run() {
    if (request_.options != DE_PLATFORM_RESTORE || request_.content == 0) {
      return pass_.Finish(QV_ERR_INVALID_PARAMETER);
    }
    const QVRESULT result = [&] {
      const ScopeExit notice([&] {
        if (mode_switched_on_) pass_.Report({.notify_class = DE_NOTIFY_RESTORE_NOTICE});
      });
      return CodeOfFailure([&] {
        pass_.Connect();
        const SectionReader section(pass_.file(), kDeviceImageSection);
        LearnOwners();
        SwitchModeOn();
        SupplyEverything();
        Complete();
      });
    }();
    return pass_.Finish(result);
  }

 private:
  BackupService& service() { return pass_.service(); }

  void LearnOwners() {
    format_ = pass_.file().ReadWord();
    pass_.SetProgress(0);
    pass_.ReadPhoneDrives();
    service().UpdateDeviceInfo();
    pass_.SetProgress(1);
    if (format_ == 0) ThrowError(QV_ERR_BAD_FILE_FORMAT);
    service().ListDataOwners();
    pass_.SetProgress(2);
    ReadStoredOwners();
    pass_.SetProgress(3);
  }

  void ReadStoredOwners() {
    ThrowIfFailed(pass_.file().FindSubSection(kOwnersId));
    OwnerMap stored;
    uint64_t counted = pass_.file().GetPosition();
    for (DWORD left = pass_.file().Fields().U32(); left > 0 && !handler_.cancelled(); --left) {
      for (CSPDataOwner& owner : ReadOwnerChain(pass_.file())) {
        if (!pass_.selection().IsOwnerSelected(owner.uid)) continue;
        public_files_.Expect(owner.public_files);
        FileOwner(stored, std::move(owner));
      }
      if (left % kOwnersPerNotification != 1) continue;
      const uint64_t position = pass_.file().GetPosition();
      pass_.SetProgress(ProgressAfter(pass_, position - std::exchange(counted, position)));
    }
    handler_.ThrowIfCancelled();
    service().owners().merge(stored);  // The phone's own description wins.
  }

  void SwitchModeOn() {
    ScopeExit refused([&] { pass_.SetProgress(100); });
    service().SetRestoreMode(true);
    refused.Dismiss();
    mode_switched_on_ = true;
  }

  // A failure here leaves the phone in restore mode.
  void SupplyEverything() {
    Tolerate([&] { service().UpdateDeviceInfo(); });
    pass_.SetProgress(4);
    SupplyPass(kSystemFilesPass);
    Tolerate([&] { service().GetDataOwnerStatus(); });
    SupplyPass(kPassivePass);
    Tolerate([&] { public_files_.RestorePublicFiles(); });
    SupplyPass(kActivePass);
  }

  void Complete() {
    pass_.SetProgress(98);
    // The data has arrived: whether the phone leaves its restore mode changes nothing of that.
    CodeOfFailure([&] { service().SetRestoreMode(false); });
    pass_.SetProgress(99);
    pass_.SetProgress(100);

    // These phones keep their notes with the calendar, and not with the settings.
    for (const PlatformContent& content : kPlatformContentTable) {
      if (content.bit == DE_CONTENT_SETTINGS || !(request_.content & content.bit)) continue;
      RefreshDataStores(handler_, content);
      if (content.bit == DE_CONTENT_CALENDAR) handler_.RefreshDataStore(PIM_CONTENT_NOTES);
    }
  }

  void SupplyPass(const DataPass& data) {
    handler_.ThrowIfCancelled();
    if (Failed(pass_.file().FindSubSection(data.id))) return;
    const QVRESULT result = Tolerate([&] {
      ForEachDataRecord(pass_.file(), format_, [&](const DataRecord& record) {
        if (record.size != 0 && pass_.selection().IsOwnerSelected(record.uid)) Supply(record);
        return !handler_.cancelled();
      });
    });
    if (Failed(result)) pass_.Report({.notify_class = DE_NOTIFY_FAILURE, .value2 = result});
  }

  // Throws only what ends the restore. A cancel fails the owner only once its supply has begun.
  void Supply(const DataRecord& record) {
    const CSPDataOwner* owner = nullptr;
    const QVRESULT result = CodeOfFailure([&] {
      owner = ReadyOwnerOf(record);
      if (!owner) return;
      service().SupplyData(*owner, record);
      if (!owner->package_name.empty()) pass_.SetProgress(pass_.progress(), owner->package_name);
    });
    if (Succeeded(result)) return pass_.SetProgress(ProgressAfter(pass_, record.size));
    if (owner || result != QV_ERR_CANCELLED) {
      pass_.selection().ReportOwnerFailure(record.uid, result);
    }
    ThrowIfFailed(CDEHandlerBase::FilterResult(result));
  }

  // Null for a record that is passed over.
  const CSPDataOwner* ReadyOwnerOf(const DataRecord& record) {
    if (handler_.cancelled()) return nullptr;
    if (!service().owners().contains(record.uid)) ThrowError(QV_ERR_INVALID_PARAMETER);
    CSPDataOwner* const owner =
        FindOwner(service().owners(), record.uid, LeadingInteger(record.type));
    if (!owner) return nullptr;
    const int64_t data_type = LeadingInteger(record.data_type);
    if (IsActiveData(data_type) && owner->status != DUBREX_OWNER_READY) {
      AwaitOwner(*owner, data_type);
    }
    if (!pass_.drives().IsActiveDrive(record.drive)) ThrowError(QV_ERR_INVALID_PARAMETER);
    return owner;
  }

  // Not a Retry, which pauses only after an answer worth another attempt: the phone gets its pause
  // after every request but the last, whatever it answers, and only then is the answer looked at.
  void AwaitOwner(CSPDataOwner& owner, int64_t data_type) {
    for (int requests = 1; requests <= kMostStatusRequests; ++requests) {
      Tolerate([&] { service().GetDataOwnerStatusOne(owner, data_type); });
      if (requests < kMostStatusRequests) PauseUnlessCancelled(handler_, kStatusPauseMs);
      handler_.ThrowIfCancelled();
      if (owner.status == DUBREX_OWNER_READY || owner.status == DUBREX_OWNER_NOT_FOUND) return;
      if (owner.status == DUBREX_OWNER_PASSIVE_ONLY) break;
    }
    ThrowError(QV_ERR_FILE_BUSY);
  }

  CDEHandlerBase& handler_;
  const PassRequest request_;
  SecurePass pass_;
  PublicFileRestorer public_files_{pass_};
  WORD format_ = 0;
  bool mode_switched_on_ = false;
};

}  // namespace

QVRESULT CDEHandlerMavSP::Restore(const PassRequest& request) {
  return SecureRestore(*this, request).Run();
}

}  // namespace qvapi
