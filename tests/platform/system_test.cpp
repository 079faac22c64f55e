// The registry, modules and the environment.

#include "tests/platform/win32_fixture.h"

namespace qvtest {
namespace {

using qvapi::UniqueKey;
using qvapi::UniqueModule;

class Registry : public Win32Test {
 protected:
  static constexpr WCHAR kPath[] = QVTEXT("SOFTWARE\\QvTest\\a/..\\");

  void SetUp() override {
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, key_.put(), &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD{REG_CREATED_NEW_KEY});  // Whichever test ran before.
  }

  static LSTATUS SetText(HKEY key, const WCHAR* name, const String& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
  }

  UniqueKey key_;
};

TEST_F(Registry, KeepsTypedValuesUnderNamesOfAnyCase) {
  ASSERT_EQ(SetText(key_.get(), QVTEXT("Path"), QVTEXT("caf\u00E9")), ERROR_SUCCESS);
  UniqueKey reader;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, QVTEXT("software\\qvtest\\A/.."), 0, KEY_READ,
                          reader.put()),
            ERROR_SUCCESS);

  BYTE data[16] = {};
  DWORD type = 0;
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(reader.get(), QVTEXT("PATH"), nullptr, &type, data, &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(RegQueryValueExA(reader.get(), "path", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD{REG_SZ});
  EXPECT_EQ(std::string(data, data + size), std::string("caf\xE9", 5));
  EXPECT_EQ(SetText(reader.get(), QVTEXT("Path"), {}), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, DeletesValuesAndTrees) {
  ASSERT_EQ(SetText(key_.get(), nullptr, QVTEXT("default")), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key_.get(), QVTEXT("")), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key_.get(), QVTEXT("")), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, QVTEXT("SOFTWARE\\QvTest")), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPath, 0, KEY_READ, key_.put()),
            ERROR_FILE_NOT_FOUND);
}

TEST(Modules, LoadByNameOrPathAndGoWithTheLastReference) {
  UniqueModule module(LoadLibraryA("samplemodule.DLL"));
  ASSERT_TRUE(module);
  auto* twice = reinterpret_cast<void*>(GetProcAddress(module.get(), "Twice"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(reinterpret_cast<int (*)(int)>(twice)(21), 42);
  EXPECT_EQ(ErrorOf(GetProcAddress(module.get(), "malloc")), ERROR_PROC_NOT_FOUND);

  HMODULE at_address = nullptr;
  EXPECT_TRUE(GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<const WCHAR*>(twice), &at_address));
  EXPECT_EQ(at_address, module.get());

  WCHAR path[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(module.get(), path, 4), 4u);
  EXPECT_EQ(ErrorOf(false), ERROR_INSUFFICIENT_BUFFER);
  GetModuleFileNameW(module.get(), path, MAX_PATH);
  EXPECT_EQ(UniqueModule(LoadLibraryW(path)).get(), module.get());

  EXPECT_EQ(GetModuleHandleW(QVTEXT("SampleModule.dll")), module.get());
  module.reset();
  EXPECT_EQ(GetModuleHandleW(QVTEXT("SampleModule.dll")), nullptr);
  EXPECT_EQ(ErrorOf(LoadLibraryA("Absent.dll")), ERROR_MOD_NOT_FOUND);
}

TEST(Modules, AResourceFileGivesItsResourcesByNumberAndType) {
  const UniqueModule file(LoadLibraryW(QVTEXT("Sample.dat")));
  ASSERT_TRUE(file);
  const auto read = [&](const WCHAR* name, const WCHAR* type) -> std::string {
    const HRSRC resource = FindResourceW(file.get(), name, type);
    if (!resource) return "absent";
    return {static_cast<const char*>(LockResource(LoadResource(file.get(), resource))),
            SizeofResource(file.get(), resource)};
  };
  EXPECT_EQ(read(QVTEXT("#7"), QVTEXT("BINARYFILE")), "first");
  EXPECT_EQ(read(MAKEINTRESOURCEW(130), QVTEXT("BinaryFile")), "<second a=\"@b@\"/>");
  EXPECT_EQ(read(QVTEXT("#8"), QVTEXT("BINARYFILE")), "absent");
  EXPECT_EQ(read(QVTEXT("#7"), QVTEXT("OTHER")), "absent");
}

using Environment = Win32Test;

TEST_F(Environment, TheUsersFoldersAreTheSandboxs) {
  WCHAR path[MAX_PATH];
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path), 0);
  EXPECT_TRUE(std::filesystem::equivalent(path, sandbox_.app_data()));

  const DWORD length = GetTempPathW(MAX_PATH, path);
  EXPECT_EQ(String(path, length - 1), ToString(sandbox_.temp()));
  EXPECT_EQ(GetTempPathW(length, path), length + 1);
}

TEST_F(Environment, TextsThatDoNotFitReportTheRoomTheyNeed) {
  WCHAR text[MAX_COMPUTERNAME_LENGTH + 1];
  sandbox_.SetVariable(QVTEXT("QVTEST"), QVTEXT("\u00E4bc"));
  EXPECT_EQ(GetEnvironmentVariableW(QVTEXT("QVTEST"), text, 3), 4u);
  EXPECT_EQ(GetEnvironmentVariableW(QVTEXT("QVTEST"), text, 4), 3u);
  EXPECT_EQ(String(text), QVTEXT("\u00E4bc"));
  sandbox_.SetVariable(QVTEXT("QVTEST"), std::nullopt);
  EXPECT_EQ(ErrorOf(GetEnvironmentVariableW(QVTEXT("QVTEST"), text, 4)), ERROR_ENVVAR_NOT_FOUND);

  DWORD size = 1;
  EXPECT_EQ(ErrorOf(GetComputerNameW(text, &size)), ERROR_BUFFER_OVERFLOW);
  ASSERT_TRUE(GetComputerNameW(text, &size));
  EXPECT_EQ(size, String(text).size());
}

}  // namespace
}  // namespace qvtest
