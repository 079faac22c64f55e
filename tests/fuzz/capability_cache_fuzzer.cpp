// Takes its input as a capability document kept on the PC, and reads it as a request does; a
// document that reads is kept again as a built one would be, and must then read back. The first
// byte chooses whose document it is.
#include <cstdlib>
#include <filesystem>

#include "content/core/capability/cache.h"
#include "frame/pc_file.h"
#include "tests/fuzz/fuzz_input.h"

using namespace qvapi;

namespace {

constexpr CachedDocument kDocuments[] = {
    CachedDocument::kSmartphoneContacts,
    CachedDocument::kCombinedContacts,
    CachedDocument::kFeaturePhoneContacts,
    CachedDocument::kSmartphoneCalendar,
    CachedDocument::kFeaturePhoneCalendar,
    CachedDocument::kNotes,
    CachedDocument::kBookmarks,
};

CapabilityDeviceParams Device() {
  CapabilityDeviceParams device;
  device.device_id = QVTEXT("fuzz");
  device.client_version = 43;
  return device;
}

String& CacheFolder() {
  static String folder;
  return folder;
}

}  // namespace

// The cache lies in an application-data folder of the fuzzer's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("capability-fuzz-" + std::to_string(getpid()));
  setenv("XDG_DATA_HOME", folder.c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(folder); });
  WCHAR app_data[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, app_data) != S_OK) __builtin_trap();
  CacheFolder() = Concat(app_data, QVTEXT("\\Dromo\\fuzz\\"));
  for (const String& made : {Concat(app_data, QVTEXT("\\Dromo")), CacheFolder()}) {
    if (Failed(CreatePcFolder(made))) __builtin_trap();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ChosenInput input(data, size, std::size(kDocuments));
  const CachedDocument document = kDocuments[input.reader];
  const CapabilityDeviceParams device = Device();
  const String path = CacheFolder() + CapabilityFileName(document, device);
  PcFile file;
  if (Failed(file.Open(path, PcFile::Mode::kCreate))) __builtin_trap();
  if (!input.bytes.empty()) ThrowIfFailed(file.Write(input.bytes));
  file.Close();

  const CapabilityCache cache(document, device);
  const std::optional<String> text = cache.Read();
  if (!text) return 0;
  cache.WriteCapabilityFile(*text);
  if (!cache.Read()) __builtin_trap();
  return 0;
}
