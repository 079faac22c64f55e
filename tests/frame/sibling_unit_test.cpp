#include "frame/device/sibling.h"

#include <gtest/gtest.h>

#include <thread>

#include "frame/settings.h"
#include "tests/support/sandbox.h"

namespace qvapi {
namespace {

QVRESULT StartedWith(SiblingLibrary& library) {
  return library.Call<QVRESULT QVCALL()>("StartedWith");
}

void CountEndIn(SiblingLibrary& library, int& count) {
  ASSERT_EQ(library.Call<QVRESULT QVCALL(int*)>("CountEndIn", &count), QV_OK);
}

void SetApiValue(const WCHAR* name, DWORD type, const void* data, size_t bytes) {
  UniqueKey key;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kApiKey, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(),
                  nullptr);
  ASSERT_EQ(RegSetValueExW(key.get(), name, 0, type, static_cast<const BYTE*>(data), bytes), 0);
}

void SetPath(const String& path) {
  SetApiValue(QVTEXT("Test"), REG_SZ, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
}

UniqueHandle OpenRequest(const WCHAR* name) {
  return UniqueHandle(OpenEventW(EVENT_ALL_ACCESS, FALSE, name));
}

// The watcher resets the event once it has served the request.
void AwaitServed(const UniqueHandle& request) {
  while (WaitForSingleObject(request.get(), 0) == WAIT_OBJECT_0) std::this_thread::yield();
}

class SiblingTest : public testing::Test {
  qvtest::Sandbox sandbox_;
};

TEST_F(SiblingTest, FirstUserStartsItAndLastUserEndsIt) {
  SiblingLibrary library("Test", "SiblingWhole.dll");
  int ends = 0;
  EXPECT_EQ(library.Initialize(13), QV_OK);
  EXPECT_EQ(library.Initialize(16), QV_OK);
  CountEndIn(library, ends);
  EXPECT_EQ(library.Call<QVRESULT QVCALL()>("Absent"), QV_ERR_ENTRY_NOT_FOUND);

  EXPECT_EQ(library.Terminate(), QV_OK);
  EXPECT_EQ(StartedWith(library), 13u);
  EXPECT_EQ(library.Terminate(), QV_OK);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(StartedWith(library), QV_ERR_NOT_INITIALIZED);
}

TEST_F(SiblingTest, FailedStartStillCountsAsAUse) {
  const struct {
    const char* file;
    QVRESULT initialize, call;
  } kCases[] = {
      {"SiblingAbsent.dll", QV_ERR_LIBRARY_NOT_FOUND, QV_ERR_NOT_INITIALIZED},
      {"SiblingFailingStart.dll", QV_ERR_BAD_VERSION, QV_ERR_NOT_INITIALIZED},
      {"SiblingNoStart.dll", QV_ERR_ENTRY_NOT_FOUND, QV_OK},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    SiblingLibrary library("Test", c.file);
    EXPECT_EQ(library.Initialize(11), c.initialize);
    EXPECT_EQ(StartedWith(library), c.call);
    EXPECT_EQ(library.Terminate(), QV_OK);
    EXPECT_EQ(library.Terminate(), QV_ERR_NOT_INITIALIZED);
  }
}

TEST_F(SiblingTest, RegisteredPathComesBeforeTheDefaultFile) {
  const std::pair<String, QVRESULT> kCases[] = {
      {QVTEXT("SiblingFailingStart.dll"), QV_ERR_BAD_VERSION},
      {QVTEXT("SiblingAbsent.dll"), QV_OK},
      {String(MAX_PATH, 'x'), QV_OK},
  };
  for (const auto& [path, result] : kCases) {
    SetPath(path);
    SiblingLibrary library("Test", "SiblingWhole.dll");
    EXPECT_EQ(library.Initialize(11), result);
    library.Terminate();
  }
}

TEST_F(SiblingTest, UnloadRequestWaitsForACallInsideAndReloadRestartsIt) {
  SiblingLibrary library("Test", "SiblingWhole.dll");
  const SiblingUse use(library, 14);
  const UniqueHandle unload = OpenRequest(kUnloadRequestEvent);
  struct Probe {
    SiblingLibrary& library;
    HANDLE unload;
    int ends = 0;
  } probe{library, unload.get()};
  CountEndIn(library, probe.ends);

  const auto inside = +[](void* argument) {
    auto& probe = *static_cast<Probe*>(argument);
    SetEvent(probe.unload);
    while (StartedWith(probe.library) != QV_ERR_NOT_INITIALIZED) std::this_thread::yield();
    EXPECT_EQ(probe.ends, 0);
  };
  library.Call<QVRESULT QVCALL(void (*)(void*), void*)>("CallBack", inside, &probe);
  AwaitServed(unload);

  const UniqueHandle reload = OpenRequest(kReloadRequestEvent);
  SetEvent(reload.get());
  AwaitServed(reload);
  EXPECT_EQ(StartedWith(library), 14u);
  EXPECT_EQ(probe.ends, 1);
}

TEST_F(SiblingTest, SiblingThatCannotBeEndedIgnoresAnUnloadRequest) {
  SiblingLibrary library("Test", "SiblingNoEnd.dll");
  const SiblingUse use(library, 14);
  const UniqueHandle unload = OpenRequest(kUnloadRequestEvent);
  SetEvent(unload.get());
  AwaitServed(unload);
  EXPECT_EQ(StartedWith(library), 14u);
}

TEST_F(SiblingTest, OnlyANumericOptionTurnsTheWatcherOff) {
  const DWORD one = 1;
  for (const DWORD type : {DWORD{REG_DWORD}, DWORD{REG_BINARY}}) {
    SetApiValue(QVTEXT("Options"), type, &one, sizeof one);
    SiblingLibrary library("Test", "SiblingWhole.dll");
    const SiblingUse use(library, 11);
    EXPECT_EQ(static_cast<bool>(OpenRequest(kUnloadRequestEvent)), type != REG_DWORD);
  }
}

}  // namespace
}  // namespace qvapi
