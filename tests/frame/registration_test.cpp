#include <gtest/gtest.h>
#include <qvapi/core.h>
#include <qvapi/notify.h>
#include <qvapi/pim.h>

#include "frame/settings.h"
#include "platform/owners.h"
#include "tests/support/sandbox.h"

namespace qvapi {
namespace {

TEST(RegistrationTest, EntersAndRemovesTheModulePathUnderEachFamily) {
  const qvtest::Sandbox sandbox;
  EXPECT_EQ(DllUnregisterServer(), S_OK);
  for (const bool registered : {true, false}) {
    ASSERT_EQ(registered ? DllRegisterServer() : DllUnregisterServer(), S_OK);
    UniqueKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kApiKey, 0, KEY_READ, key.put()), ERROR_SUCCESS);
    for (auto* name : {QVTEXT("CAAPI"), QVTEXT("DEAPI"), QVTEXT("IEAPI"), QVTEXT("FSyncAPI")}) {
      WCHAR path[500] = {};
      DWORD size = sizeof path;
      RegQueryValueExW(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
      EXPECT_EQ(StringView(path).find(QVTEXT("QVAPI.")) != StringView::npos, registered);
    }
  }
}

TEST(PimTest, WithdrawnFamilyRefusesEverything) {
  struct Listener : CPIMNotify {
  } listener;
  constexpr auto none = nullptr;
  for (const QVRESULT result :
       {QVOpenPIM(none, none, none, none), QVClosePIM(none),
        QVGetTargetPaths(none, none, none, none, none), QVSetTargetPath(none, none, none, none),
        QVGetUIDList(none, none, none), QVReadItem(none, none, none, none),
        QVWriteItem(none, none, none, none), QVDeleteItem(none, none),
        QVFreeItemData(none, none, none), QVRegisterPIMNotifyCallback(none, none, none),
        listener.StartListeningPIM(none), listener.StopListeningPIM(none)}) {
    EXPECT_EQ(result, QV_ERR_NOT_SUPPORTED);
  }
}

}  // namespace
}  // namespace qvapi
