#include "tests/transfer/export_fixture.h"

namespace qvtest {

ExportTest::ExportTest() {
  MakePhone("mav-secure");
  IEAPI_Initialize(IEAPI_VERSION, 0);
}

void ExportTest::TearDown() {
  IEFreeIEFileInfoStructure(session_, &info_);
  EXPECT_EQ(IEAPI_Terminate(0), 0u);
}

QVRESULT ExportTest::Begin(StringView folder, DWORD flags, IE_OPTIONS options) {
  if (!session_) {
    DWORD media = QV_MEDIA_ANY;
    const QVRESULT result = QVOpenIE(kDeviceId, &media, QVTEXT("Photos"), &session_, nullptr);
    if (result != QV_OK) return result;
    IERegisterNotificationIF(session_, IE_REGISTER, this);
  }
  IEFindFileEnd(&find_);
  options.flags = flags;
  options.pc_log_path = log_path_.c_str();
  return IEFindFileBegin(session_, String(folder).c_str(), &options, &find_);
}

QVRESULT ExportTest::Next() {
  IEFreeIEFileInfoStructure(session_, &info_);
  const QVRESULT result = IEFindFileNext(find_, &info_);
  MakePcFolder("out").copy(info_.target_folder, std::size(info_.target_folder) - 1);
  return result;
}

ExportTest::Names ExportTest::Rest() {
  Names names;
  while (Next() == QV_OK) names.push_back(qvapi::ToUtf8(info_.name));
  return names;
}

void ExportTest::FetchAll() {
  while (Next() == QV_OK) EXPECT_EQ(IEFetchFile(find_, &info_, 0), QV_OK);
}

DWORD QVCALL ExportTest::OperationState(DWORD state, DWORD value, const WCHAR*) {
  const DWORD answer = answer_(state);
  const std::lock_guard lock(mutex_);
  notifications_.emplace_back(state, value);
  heard_.notify_all();
  return answer;
}

std::vector<ExportTest::Notification> ExportTest::Heard(size_t count) {
  std::unique_lock lock(mutex_);
  heard_.wait(lock, [&] { return notifications_.size() >= count; });
  return notifications_;
}

}  // namespace qvtest
