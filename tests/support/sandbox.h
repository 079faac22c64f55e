#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

#include "platform/text.h"

namespace qvtest {

// A PC of one test's own: an empty registry, application-data folder, temporary folder and
// QVSIM_HOME. When it goes, they are removed and all that the test injected into the platform is
// undone. Child processes inherit it, but for the registry under Wine. One exists at a time.
class Sandbox {
 public:
  Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  ~Sandbox();

  // The test may put its own files here.
  const std::filesystem::path& root() const { return root_; }

  std::filesystem::path temp() const { return root_ / "temp"; }
  std::filesystem::path simulator_home() const { return root_ / "phones"; }
  std::filesystem::path app_data() const;

  // A path below the root, as Win32 takes it. `relative` is UTF-8.
  qvapi::String Path(std::string_view relative) const;

  // Sets or removes an environment variable for the life of the sandbox.
  void SetVariable(const qvapi::String& name, const std::optional<qvapi::String>& value);

 private:
  void SetFolderVariable(const qvapi::String& name, const std::filesystem::path& folder);
  void IsolateSystem();
  void RestoreSystem();

  const std::filesystem::path root_;
  std::map<qvapi::String, std::optional<qvapi::String>> old_variables_;
};

qvapi::String ToString(const std::filesystem::path& path);

}  // namespace qvtest
