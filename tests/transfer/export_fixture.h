#pragma once

#include <qvapi/file_export.h>

#include <condition_variable>

#include "platform/owners.h"
#include "tests/support/phone_fixture.h"

namespace qvtest {

// File export from a smartphone into the PC folder "out", with the PC log at "logs/log.xml".
class ExportTest : public PhoneTest, private IIENotify {
 protected:
  using Names = std::vector<std::string>;
  using Notification = std::pair<DWORD, DWORD>;  // State and value.

  ExportTest();
  void TearDown() override;  // The listener must fall silent before a destructor begins.

  // Opens the session if need be, and ends an earlier find.
  QVRESULT Begin(StringView folder, DWORD flags = 0, IE_OPTIONS options = {});

  // Into `info_`, which is then ready for a fetch.
  QVRESULT Next();
  Names Rest();
  void FetchAll();

  // The notifications so far, once there are that many.
  std::vector<Notification> Heard(size_t count);

  const qvapi::ComApartment apartment_;
  const String log_path_ = PcPath("logs/log.xml");
  IEHANDLE session_ = nullptr;
  IEHANDLE find_ = nullptr;
  IE_FILE_INFO info_{};
  std::function<DWORD(DWORD state)> answer_ = [](DWORD) { return QV_OK; };

 private:
  DWORD QVCALL OperationState(DWORD state, DWORD value, const WCHAR*) override;

  std::mutex mutex_;
  std::condition_variable heard_;
  std::vector<Notification> notifications_;
};

}  // namespace qvtest
