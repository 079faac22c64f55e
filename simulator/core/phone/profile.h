// What kind of phone it is, as named values in UTF-8. docs/simulator.md lists the base's.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "simulator/core/base.h"

namespace qvsim {

struct Setting {
  Setting(std::string key, std::string value) : key(std::move(key)), value(std::move(value)) {}
  Setting(std::string key, uint64_t value) : Setting(std::move(key), std::to_string(value)) {}
  Setting(std::string key, std::nullopt_t) : key(std::move(key)) {}  // Removes the value.

  std::string key;
  std::optional<std::string> value;
};

// Later settings win.
using Settings = std::vector<Setting>;

Settings operator+(Settings first, const Settings& second);

// An immutable value that is cheap to copy.
class Profile {
 public:
  using Values = std::map<std::string, std::string, std::less<>>;

  // A ready-made profile. Throws std::invalid_argument for an unknown name.
  static Profile Named(std::string_view name);
  static std::vector<std::string> Names();

  // Lines of "key=value".
  static Profile Load(const std::filesystem::path& file);
  void Save(const std::filesystem::path& file) const;

  [[nodiscard]] Profile With(const Settings& overrides) const;

  std::optional<String> Find(std::string_view key) const;
  String Text(std::string_view key, StringView fallback = {}) const;

  // Decimal, or hexadecimal after "0x". Anything else throws std::invalid_argument.
  uint64_t Number(std::string_view key, uint64_t fallback = 0) const;
  DWORD Word(std::string_view key, DWORD fallback = 0) const;
  bool Flag(std::string_view key, bool fallback = false) const;

  // Items are separated by commas.
  std::vector<String> List(std::string_view key) const;
  std::vector<DWORD> Words(std::string_view key) const;

  std::vector<std::string> KeysBeginningWith(std::string_view prefix) const;

 private:
  std::shared_ptr<const Values> values_ = std::make_shared<Values>();
};

// As a constant at namespace scope, adds values to a ready-made profile or to a group of them:
// "phone" (all), "kel" or "mav". What is said of "kel-files" holds for "kel-server" too.
struct ProfileValues {
  ProfileValues(std::string_view profile, const Settings& values);
};

// The key of a property that VEXUGetDeviceInfo is asked for: "property.Generation" for a text,
// "folder.Messages" for a folder, and like "property.0x308004.Backup" for other kinds.
std::string PropertyKey(DWORD kind, StringView name);

// Overrides that tests often need.
Settings WithoutCard();
Settings WithoutDriveLetters();  // Untyped top-level folders, and the card as "Memory card".

}  // namespace qvsim
