#pragma once

#include "backup/handlers/mav_secure/service.h"

namespace qvapi {

// What the steps of one secure backup or restore work with. What reaches the phone throws its
// failure.
class SecurePass {
 public:
  SecurePass(CDEHandlerBase& handler, DWORD operation, const PassRequest& request);
  SecurePass(const SecurePass&) = delete;
  SecurePass& operator=(const SecurePass&) = delete;
  // Announces the end unless Finish has: memory running out or a fault of ours ended the pass.
  ~SecurePass();

  // Creates the codec, opens the phone and announces the begin. Throws its failure.
  void Connect();
  void ReadPhoneDrives();

  // Reports a failure, announces the end, and answers `result`.
  QVRESULT Finish(QVRESULT result);

  CDEHandlerBase& handler() { return handler_; }
  CFileAccess& file() { return handler_.file(); }
  PhoneFileSystem& files() { return files_; }
  const Drives& drives() const { return drives_; }
  OwnerSelection& selection() { return selection_; }
  BackupService& service() { return *service_; }  // Once connected.
  DWORD memories() const { return memories_; }

  // Every notice of the pass is of the device image.
  void Report(Notice notice);
  void ReportFileFailure(QVRESULT result, StringView name);

  // The progress is a percent, and notified whenever it is set.
  double progress() const { return progress_; }
  void SetProgress(double percent, StringView text = {});

  // A backup cannot tell how far it is, and so moves on with time.
  struct Pace {
    DWORD interval_ms;
    double step;
    double ceiling;
  };
  void Advance(const Pace& pace);

  // Advances, and says so, if the interval has passed since the last time.
  bool Tick(const Pace& pace);

 private:
  CDEHandlerBase& handler_;
  const DWORD operation_;
  const DWORD memories_;
  PhoneFileSystem files_;
  Drives drives_;
  OwnerSelection selection_;
  std::optional<BackupService> service_;
  double progress_ = 0;
  uint64_t last_tick_ms_;
  bool finished_ = false;
};

}  // namespace qvapi
