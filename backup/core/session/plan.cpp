#include "backup/core/session/plan.h"

#include <bit>

#include "backup/core/file/file_info.h"

namespace qvapi {
namespace {

constexpr DWORD kContentTypeContents = kPlatformContents & ~DE_CONTENT_SETTINGS;
constexpr DWORD kFirstPlatformWithBackupList = 30;
constexpr DWORD kFirstVersionWithFormatWord = 2;

DWORD CountBits(DWORD bits) { return static_cast<DWORD>(std::popcount(bits)); }

void PlanPlatformBackup(const BackupDevice& device, DWORD wanted, Plan& plan) {
  if (device.IsSecureBackupPhone()) {
    // A secure backup is one step, whatever it holds.
    plan.steps += (wanted & (kPlatformContents | DE_CONTENT_DEVICE_IMAGE)) != 0;
    return;
  }
  plan.with_image =
      !device.IsFeaturePhone() && (wanted & (DE_CONTENT_SETTINGS | DE_CONTENT_DEVICE_IMAGE));
  plan.steps += CountBits(wanted & kPlatformContents) + plan.with_image;
}

void PlanPlatformRestore(const BackupDevice& device, DWORD wanted, const InfoBlock& file,
                         Plan& plan) {
  if (file.device.type_designator != device.type_code) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);
  plan.steps += CountBits(wanted & file.platform.content & kPlatformContents);
  // A backup of all five contents holds the image even when one of them had nothing to store, and
  // a restore of all five gives it back.
  const bool whole =
      (wanted & DE_CONTENT_DEVICE_IMAGE) || (wanted & kPlatformContents) == kPlatformContents;
  if (whole && (file.platform.content & DE_CONTENT_DEVICE_IMAGE)) {
    plan.with_image = true;
    ++plan.steps;
  }
}

// An older content file that cannot be converted is one of a bad format, whatever stopped it.
InfoBlock ReadSource(const HandlerContext& context, bool may_convert, String& path) {
  const auto read = [&] { return FileSummary(path, context.client_version).info; };
  try {
    return read();
  } catch (const Failure& failure) {
    if (failure.code() != QV_ERR_FILE_OLD_FORMAT || !may_convert) throw;
  }
  if (Failed(CodeOfFailure([&] { path = ConvertOlderFile(path, context); }))) {
    ThrowError(QV_ERR_BAD_FILE_FORMAT);
  }
  return read();
}

// The first platform section that can be read speaks for all.
bool WasMadeByBackupServer(const String& path) {
  CFileAccess file;
  file.Open(path, CFileAccess::Mode::kRead);
  if (file.GetVersion() < kFirstVersionWithFormatWord) return false;
  for (const GUID& section : file.ListSections()) {
    if (IsPlatformContentSection(section) && Succeeded(file.FindSection(section))) {
      return file.GetSectionFormat() == CFileAccess::kServerFormat;
    }
  }
  return false;
}

}  // namespace

void RequireBackupOptions(DWORD options) {
  if (!(options & kBackupOptions)) ThrowError(QV_ERR_INVALID_PARAMETER);
}

void RequireRestoreOptions(DWORD options) {
  if (CountBits(options & kRestoreOptions) != 1) ThrowError(QV_ERR_INVALID_PARAMETER);
}

Plan PrepareOperation(const HandlerContext& context, DWORD options, const DE_BACKUP_OPTIONS& what,
                      const String& path) {
  Plan plan = {.source = path};
  if (options & DE_PLATFORM_BACKUP) PlanPlatformBackup(context.device, what.platform_content, plan);
  if (options & DE_CONTENT_BACKUP) plan.steps += CountBits(what.ct_content & kContentTypeContents);
  if (options & kRestoreOptions) {
    const InfoBlock file = ReadSource(context, options & DE_CONTENT_RESTORE, plan.source);
    if (options & DE_PLATFORM_RESTORE) {
      PlanPlatformRestore(context.device, what.platform_content, file, plan);
    } else {
      plan.steps += CountBits(what.ct_content & file.ct.content & kContentTypeContents);
    }
  }
  plan.steps += WantsUserFiles(what);
  return plan;
}

HandlerKind ContentHandlerFor(const BackupDevice& device) {
  return device.IsFeaturePhone() ? HandlerKind::kContentKel : HandlerKind::kContentMav;
}

HandlerKind PlatformBackupHandlerFor(const BackupDevice& device) {
  if (device.IsFeaturePhone()) {
    return device.has_backup_server ? HandlerKind::kBackupServer : HandlerKind::kKel;
  }
  if (device.IsSecureBackupPhone()) return HandlerKind::kMavSecure;
  return device.platform_value >= kFirstPlatformWithBackupList ? HandlerKind::kMavList
                                                               : HandlerKind::kBackupServer;
}

HandlerKind PlatformRestoreHandlerFor(const BackupDevice& device, const String& path) {
  if (!device.IsFeaturePhone()) return PlatformBackupHandlerFor(device);
  return WasMadeByBackupServer(path) ? HandlerKind::kBackupServer : HandlerKind::kKel;
}

}  // namespace qvapi
