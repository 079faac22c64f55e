#include "tests/support/sandbox.h"

#include <random>
#include <stdexcept>

#include "platform/owners.h"
#include "platform/win32.h"

#ifndef _WIN32
#include "platform/posix/testing.h"
#endif

namespace qvtest {
namespace {

namespace fs = std::filesystem;
using qvapi::String;

fs::path MakeRoot() {
  std::random_device random;
  while (true) {
    fs::path root = fs::temp_directory_path() / ("qvtest-" + std::to_string(random()));
    if (fs::create_directory(root)) return root;
  }
}

// Windows does not delete what is marked read-only.
void RemoveTree(const fs::path& root) {
  std::error_code error;
  fs::remove_all(root, error);
  if (!error) return;
  for (const auto& entry : fs::recursive_directory_iterator(root, error)) {
    SetFileAttributesW(ToString(entry.path()).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  fs::remove_all(root, error);
}

std::optional<String> ReadVariable(const String& name) {
  String value(GetEnvironmentVariableW(name.c_str(), nullptr, 0), 0);
  if (value.empty()) return std::nullopt;
  value.resize(
      GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size())));
  return value;
}

void WriteVariable(const String& name, const std::optional<String>& value) {
#ifdef _WIN32
  // The C run-time keeps a copy of the environment, which getenv reads.
  _wputenv_s(name.c_str(), value.value_or(String()).c_str());
#endif
  SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace

String ToString(const fs::path& path) {
  const std::u16string text = path.u16string();
  return String(text.begin(), text.end());
}

Sandbox::Sandbox() : root_(MakeRoot()) {
  fs::create_directories(app_data());
  SetFolderVariable(QVTEXT("QVSIM_HOME"), simulator_home());
  IsolateSystem();
}

Sandbox::~Sandbox() {
  RestoreSystem();
  for (const auto& [name, value] : old_variables_) WriteVariable(name, value);
  RemoveTree(root_);
}

fs::path Sandbox::app_data() const { return root_ / "data" / "qvapi"; }

String Sandbox::Path(std::string_view relative) const {
  return ToString((root_ / std::u8string(relative.begin(), relative.end())).make_preferred());
}

void Sandbox::SetVariable(const String& name, const std::optional<String>& value) {
  old_variables_.try_emplace(name, ReadVariable(name));
  WriteVariable(name, value);
}

void Sandbox::SetFolderVariable(const String& name, const fs::path& folder) {
  fs::create_directories(folder);
  SetVariable(name, ToString(folder));
}

#ifdef _WIN32

namespace {

constexpr WCHAR kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr WCHAR kComputerName[] =
    L"System\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName";

String ScratchKeyPath(const fs::path& root) { return L"Software\\" + ToString(root.filename()); }

qvapi::UniqueKey MakeKey(const String& path) {
  qvapi::UniqueKey key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, key.put(), nullptr) != ERROR_SUCCESS) {
    throw std::runtime_error("The sandbox cannot make its registry");
  }
  return key;
}

void WriteText(const String& path, const WCHAR* name, const String& text) {
  RegSetValueExW(MakeKey(path).get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

}  // namespace

// HKEY_CLASSES_ROOT stays as it is: COM finds the system's classes there, and the simulator's.
void Sandbox::IsolateSystem() {
  SetFolderVariable(L"TMP", temp());
  SetFolderVariable(L"TEMP", temp());

  // The system itself looks these two values up through the redirected keys.
  const String scratch = ScratchKeyPath(root_);
  WriteText(scratch + L"\\user\\" + kShellFolders, L"AppData", ToString(app_data()));
  WriteText(scratch + L"\\machine\\" + kComputerName, L"ComputerName", L"QVTEST");
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, MakeKey(scratch + L"\\machine").get());
  RegOverridePredefKey(HKEY_CURRENT_USER, MakeKey(scratch + L"\\user").get());
}

void Sandbox::RestoreSystem() {
  RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  RegDeleteTreeW(HKEY_CURRENT_USER, ScratchKeyPath(root_).c_str());
}

#else

void Sandbox::IsolateSystem() {
  SetFolderVariable(u"TMPDIR", temp());
  SetFolderVariable(u"XDG_DATA_HOME", app_data().parent_path());
  SetFolderVariable(u"XDG_CONFIG_HOME", root_ / "config");
  SetFolderVariable(u"XDG_RUNTIME_DIR", root_ / "run");
}

void Sandbox::RestoreSystem() { qvapi::posix::Reset(); }

#endif

}  // namespace qvtest
