#pragma once

#include "frame/threads/lock.h"
#include "transfer/export/session.h"

namespace qvapi {

// The object behind a find handle: one listing, the files of it that passed the filters, and those
// that have been fetched. Any thread may call it; only Cancel runs beside another call.
class CIEFileFinder final : public ExportObject, private CVEXUFSNotify {
 public:
  // Throws QV_ERR_INVALID_HANDLE when the session has been closed.
  CIEFileFinder(HandleUse session, FindOptions options);

  void Begin(StringView phone_folder);
  QVRESULT Close() override;
  void Interrupt() override { session_.files().Cancel(); }

  ListenerSet& filter_functions() { return filter_functions_; }

  QVRESULT Next(IE_FILE_INFO& info);
  void Restart();
  QVRESULT Fetch(IE_FILE_INFO& info, DWORD flags);
  QVRESULT Cancel();

  // Answers the result for the PC log. A failure of a device log is not reported.
  QVRESULT WriteTransferLogs();

 private:
  void WalkListing(const VEXUAPI_FOLDER_CONTENT& folder, const BuiltInFilters& filters);
  bool IsSkippedByCaller(const IEFileRecord& record);
  const IEFileRecord& CurrentEntry(const IE_FILE_INFO& info) const;
  QVRESULT Transfer(const IEFileRecord& record, DWORD flags);
  Success WritePcLog();
  void WriteDeviceLog(std::span<const IEFileRecord> records);

  DWORD OnFileProgress(DWORD operation, DWORD percent, DWORD, DWORD) override;
  DWORD OnFileEvent(DWORD status) override;
  void Notify(DWORD state, DWORD value, std::optional<String> text);
  void NotifyListing(DWORD state, DWORD value) {
    Notify(IE_NOTIFY_LISTING | state, value, String());
  }
  std::optional<String> CurrentLocalPath();
  void SetCurrentLocalPath(std::optional<String> path);

  std::optional<HandleUse> session_use_;  // Until Close; it keeps the session open.
  CIEHandler& session_;
  const FindOptions options_;
  std::optional<ProgressListening> listening_;
  ListenerSet filter_functions_;

  CriticalSection lock_;  // A caller's filter may call the find again.
  PhoneListing listing_;
  std::vector<IEFileRecord> found_;
  std::vector<IEFileRecord> transferred_;
  size_t passed_ = 0;  // The current entry is the last of these, if there is such an entry.
  CLogWriter pc_log_;

  std::mutex local_path_mutex_;
  std::optional<String> local_path_;
};

}  // namespace qvapi
