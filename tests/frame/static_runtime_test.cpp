// The library links its compiler runtime statically. This program, as many a host does, links the
// shared runtime, which the loader thus brings in before the library starts: the library must
// still answer the codes that it throws inside. The host without any such runtime is
// frame/bare_host.
#include <qvapi/backup.h>
#include <qvapi/core.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

namespace qvtest {
namespace {

TEST(StaticRuntime, ThrownCodesAreAnsweredBesideTheSharedRuntime) {
#ifdef _WIN32
#ifdef _WIN64
  const WCHAR* const unwinder = L"libgcc_s_seh-1.dll";
#else
  const WCHAR* const unwinder = L"libgcc_s_dw2-1.dll";
#endif
  ASSERT_NE(GetModuleHandleW(unwinder), nullptr);
  ASSERT_NE(GetModuleHandleW(L"libstdc++-6.dll"), nullptr);
#endif
  EXPECT_EQ(DECancel(nullptr), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(QVInitialize(11, 0, 0), QV_ERR_BAD_VERSION);
}

}  // namespace
}  // namespace qvtest
