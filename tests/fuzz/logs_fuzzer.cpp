// Takes its input as a log that a run reads back: a folder synchronisation's listing log, which the
// PC and the phone each keep a copy of and which both read alike, or an export's transfer log on
// the PC, which is read, brought up to date with one more file and saved, as a find does. A reader
// must refuse what is not a log of its kind, never overrun.
#include "frame/exports/error.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/input_file.h"
#include "transfer/export/transfer_log.h"
#include "transfer/sync/listing_log.h"

using namespace qvapi;

namespace {

// A session whose filters keep everything, and which hears nothing.
class QuietHost final : public SyncHost {
 public:
  const String& listing_log_name() const override { return name_; }
  bool IsCancelled() const override { return false; }
  bool Keeps(FileEntry&) override { return true; }
  bool Keeps(FolderEntry&) override { return true; }
  DWORD ResolveConflict(FileEntry&, FileEntry&) override { return FOLDERSYNC_SIDE_NONE; }
  void PostNotification(DWORD, DWORD) override {}
  void PostFailure(DWORD, StringView) override {}
  void PostAction(DWORD, DWORD, FOLDERSYNC_ACTION_INFO, StringView) override {}

 private:
  const String name_ = QVTEXT("sync.xml");
};

// The seeds record these roots.
constexpr LogPairing kPairing = {QVTEXT("C:\\Sync"), QVTEXT("\\\\E:\\Sync")};

void ReadListingLog(std::span<const uint8_t> bytes) {
  QuietHost host;
  CLogSyncItem log;
  const auto load = [&](XmlContentHandler& handler) {
    return ReadXml(bytes, handler) ? QV_OK : QV_ERR_FILE_CORRUPT;
  };
  Guard([&] { log.ScanFolderTree(host, {0, 0, 100}, load, kPairing); });
}

void UpdateTransferLog(std::span<const uint8_t> bytes) {
  const InputFile input(bytes.data(), bytes.size(), QVTEXT(".xml"));
  CLogWriter log(input.path());
  if (Failed(log.Load())) return;
  const Bstr name(QVTEXT("a.jpg")), folder(QVTEXT("\\\\E:\\Images\\")), type(QVTEXT("MMC"));
  VEXUAPI_FOLDER_DETAILS details{.size = sizeof(VEXUAPI_FOLDER_DETAILS)};
  details.memory_type = type.get();
  VEXUAPI_FILE_INFO file{.name = name.get(), .size = 7};
  VEXUAPI_FOLDER_CONTENT content{.size = sizeof(VEXUAPI_FOLDER_CONTENT)};
  content.folder = &details;
  content.path = folder.get();
  const IEFileRecord record{&file, &content, QVTEXT("/tmp/a.jpg")};
  Guard([&] {
    static_cast<void>(log.HasKnownVersion());
    static_cast<void>(log.IsUnchanged(record));
    log.OpenLog({QVTEXT("1234"), QVTEXT("20080701T120000"), QVTEXT("fuzz")});
    log.KeepPreviousTransfer();
    log.AddFolderListing(record);
    return log.SaveToComputer();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ChosenInput input(data, size, 2);
  input.reader == 0 ? ReadListingLog(input.bytes) : UpdateTransferLog(input.bytes);
  return 0;
}
