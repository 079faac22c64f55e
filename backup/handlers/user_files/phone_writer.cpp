#include "backup/handlers/user_files/phone_writer.h"

#include <algorithm>

#include "backup/core/phone_path.h"
#include "frame/date_time.h"
#include "frame/retry.h"

namespace qvapi {
namespace {

String NumberedName(StringView name, DWORD number) {
  const StringView stem = StemOf(name);
  return Concat(stem, QVTEXT("_("), ToDecimal(number), QVTEXT(")"), name.substr(stem.size()));
}

bool MeansAbsent(QVRESULT result) {
  return result == QV_ERR_FILE_NOT_FOUND || IsMissingFolder(result) || result == QV_ERR_NOT_FOUND;
}

bool WorthSendingAgain(QVRESULT result) {
  return Failed(result) && !IsInterruption(result) && result != QV_ERR_DEVICE_MEMORY_LOW;
}

void SendWithRetry(UserFileRun& run, const std::function<QVRESULT()>& send) {
  constexpr RetryRule kSendAgainOnce = {
      .pause_ms = kRetryPauseMs, .retries = 1, .worth_retrying = WorthSendingAgain};
  run.handler().ThrowIfCancelled();
  ThrowIfFailed(Retry(kSendAgainOnce, send, &run.handler()));
}

// Nothing when the phone has no such file. With `must_know`, a phone that does not tell is a
// failure, since the file may well be there.
std::optional<PhoneFileInfo> FindOnPhone(UserFileRun& run, StringView name, StringView folder,
                                         bool must_know) {
  std::optional<PhoneFileInfo> found;
  SendWithRetry(run, [&] {
    PhoneFileInfo file;
    const QVRESULT result = run.files().GetFileInfo(name, folder, file);
    if (Succeeded(result)) found = std::move(file);
    return must_know && !MeansAbsent(result) ? result : QV_OK;
  });
  return found;
}

}  // namespace

// A card keeps a file's time in steps of two seconds, so a file written back from a backup is the
// same file when its time is within a step of the stored one.
bool IsSameTime(const FILETIME& on_phone, const FILETIME& stored) {
  const uint64_t first = FileTimeToUInt64(on_phone);
  const uint64_t second = FileTimeToUInt64(stored);
  return std::max(first, second) - std::min(first, second) < 2 * kTicksPerSecond;
}

bool IsCitiesFolder(StringView folder) {
  constexpr size_t kShortest = 11;
  constexpr size_t kStartsBefore = 20;
  return folder.size() >= kShortest && ToLower(folder).find(QVTEXT("\\cities\\")) < kStartsBefore;
}

void RequireSafeEntry(UFFileEntry& entry) {
  entry.folder = WithFinalBackslash(entry.folder);
  if (!IsSafePhoneFolder(entry.folder) || !IsSafePhoneName(entry.name)) {
    ThrowError(QV_ERR_BAD_FILE_NAME);
  }
}

void RequireIntactData(CFileAccess& file, const UFFileEntry& entry) {
  RequireFileData(file, entry);
  std::array<uint8_t, sizeof entry.head> head;
  if (entry.size < head.size()) return;
  ThrowIfFailed(file.ReadAt(entry.offset, head));
  if (HeadOf(head) != entry.head) ThrowError(QV_ERR_FILE_CORRUPT);
}

void CleanFolder(const BackupDevice& device, String& folder) {
  if (device.IsFeaturePhone() || !folder.ends_with(QVTEXT(".\\"))) return;
  folder.pop_back();
  folder.erase(folder.find_last_not_of('.') + 1);
  folder = WithFinalBackslash(folder.empty() ? QVTEXT("Unknown") : folder);
}

String PlaceBelow(const String& target, StringView stored_folder) {
  StringView rest = stored_folder;
  if (!HasDrive(stored_folder)) {
    rest = WithoutRoot(stored_folder);
  } else if (stored_folder.size() >= kDrivePrefixLength) {
    if (ToLower(stored_folder).starts_with(ToLower(target))) return String(stored_folder);
    rest = stored_folder.substr(kDrivePrefixLength);
  }
  // Cutting the drive off a made-up folder can leave a ".." of a longer name.
  if (!IsSafePhoneFolder(rest)) ThrowError(QV_ERR_BAD_FILE_NAME);
  return Concat(target, rest);
}

std::optional<String> ChooseFileName(UserFileRun& run, const UFFileEntry& entry, StringView folder,
                                     bool protect) {
  for (DWORD number = 0;; ++number) {
    String name = number == 0 ? entry.name : NumberedName(entry.name, number);
    const std::optional<PhoneFileInfo> present = FindOnPhone(run, name, folder, protect);
    if (!present) return name;
    if (present->size == entry.size && IsSameTime(present->modified, entry.time)) {
      return std::nullopt;
    }
    if (number == 0 && !(protect && present->name == name)) return name;
  }
}

void WriteToPhone(UserFileRun& run, const UFFileEntry& entry, const String& name, StringView folder,
                  const std::function<void()>& on_chunk) {
  if (entry.size < kLargeFileSize) {
    const PhoneFileInfo file = {name, entry.attributes, ToLocalFileTime(entry.time), entry.size};
    const auto write = [&](ByteView data) {
      SendWithRetry(run, [&] { return run.files().Write(file, folder, data); });
    };
    return entry.size == 0 ? write({}) : ReadFileData(run.file(), entry, kLargeFileSize, write);
  }

  TemporaryFile temporary;
  const QVRESULT filled = CodeOfFailure(
      [&] { FillTemporaryFile(run.handler(), run.file(), entry, temporary, on_chunk); });
  if (Failed(filled)) ThrowError(filled == QV_ERR_CANCELLED ? filled : QV_ERR_OUT_OF_MEMORY);
  SendWithRetry(run, [&] {
    return run.files().CopyToPhone(name, temporary.path(), folder, VEXU_COPY_OVERWRITE);
  });
}

}  // namespace qvapi
