#pragma once

#include <qvapi/folder_sync.h>

#include <condition_variable>

#include "tests/support/phone_fixture.h"

namespace qvtest {

// A session with the PC folder "pc" as item 1 and the phone folder C:\Data as item 2.
class SyncTest : public PhoneTest, private IFolderSyncNotify {
 public:
  static std::string LogName();

 protected:
  using Lines = std::vector<std::string>;
  using Counts = std::vector<DWORD>;  // The words of the statistics, in their order.

  SyncTest();
  void TearDown() override;  // The listener must fall silent before a destructor begins.

  // Makes the PC folder "other" item 2.
  void UseSecondPcFolder();

  // Also forgets what was heard before.
  QVRESULT Synchronize(DWORD flags = 0);
  Counts counts() const;

  // The announcements and reports of the last run, such as "create \a.txt side 1 at 40", once the
  // notification `last` has come.
  Lines Heard(DWORD last_code = FOLDERSYNC_NOTIFY_WRITING_LOG, DWORD last_value = 100);
  std::vector<DWORD> ValuesOf(DWORD code);

  // The trees without the listing log.
  FileTree Pc(std::string_view folder = "pc");
  FileTree Phone();

  FOLDERSYNC_HANDLE session_ = nullptr;
  FOLDERSYNC_ITEM item_1_ = nullptr;
  FOLDERSYNC_ITEM item_2_ = nullptr;
  std::function<DWORD(DWORD code)> answer_ = [](DWORD) { return QV_OK; };

 private:
  DWORD QVCALL OnNotify(DWORD code, DWORD value, void* data) override;

  FOLDERSYNC_STATISTICS statistics_{};
  std::mutex mutex_;
  std::condition_variable heard_;
  std::vector<std::pair<DWORD, DWORD>> values_;
  Lines lines_;
};

}  // namespace qvtest
