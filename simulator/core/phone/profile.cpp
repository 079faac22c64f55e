#include "simulator/core/phone/profile.h"

#include <algorithm>
#include <fstream>

#include "peers/vexulink.h"

namespace qvsim {
namespace {

struct Lineage {
  std::string_view name;
  std::vector<std::string_view> groups;  // Whose values apply first, in this order.
};

const std::vector<Lineage>& ReadyMadeProfiles() {
  static const std::vector<Lineage> profiles = {
      {"kel-messages", {"phone", "kel"}},
      {"kel-files", {"phone", "kel"}},
      {"kel-server", {"phone", "kel", "kel-files"}},
      {"mav-list", {"phone", "mav"}},
      {"mav-secure", {"phone", "mav"}},
  };
  return profiles;
}

// Filled while the module loads, and constant from then on.
std::multimap<std::string, Settings, std::less<>>& RegisteredValues() {
  static std::multimap<std::string, Settings, std::less<>> values;
  return values;
}

Profile WithValuesOf(Profile profile, std::string_view group) {
  const auto [first, last] = RegisteredValues().equal_range(group);
  for (auto entry = first; entry != last; ++entry) profile = profile.With(entry->second);
  return profile;
}

uint64_t ParseNumber(StringView text) {
  constexpr StringView kHexPrefix = QVTEXT("0x");
  const std::optional<uint64_t> number =
      text.starts_with(kHexPrefix) ? qvapi::ParseUnsigned(text.substr(kHexPrefix.size()), 16)
                                   : qvapi::ParseUnsigned(text);
  if (!number) throw std::invalid_argument("Not a number in the profile: " + ToUtf8(text));
  return *number;
}

}  // namespace

Settings operator+(Settings first, const Settings& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

ProfileValues::ProfileValues(std::string_view profile, const Settings& values) {
  RegisteredValues().emplace(profile, values);
}

Profile Profile::Named(std::string_view name) {
  const auto lineage = std::ranges::find(ReadyMadeProfiles(), name, &Lineage::name);
  if (lineage == ReadyMadeProfiles().end()) {
    throw std::invalid_argument("There is no profile " + std::string(name));
  }
  Profile profile;
  for (const std::string_view group : lineage->groups) profile = WithValuesOf(profile, group);
  return WithValuesOf(profile, name);
}

std::vector<std::string> Profile::Names() {
  std::vector<std::string> names;
  for (const Lineage& lineage : ReadyMadeProfiles()) names.emplace_back(lineage.name);
  return names;
}

Profile Profile::Load(const std::filesystem::path& file) {
  std::ifstream stream(file);
  Settings settings;
  for (std::string line; std::getline(stream, line);) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    settings.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  return Profile().With(settings);
}

void Profile::Save(const std::filesystem::path& file) const {
  std::ofstream stream(file, std::ios::binary);
  for (const auto& [key, value] : *values_) stream << key << '=' << value << '\n';
  if (!stream.flush()) throw std::runtime_error("Cannot write " + file.string());
}

Profile Profile::With(const Settings& overrides) const {
  auto values = std::make_shared<Values>(*values_);
  for (const Setting& setting : overrides) {
    if (setting.value) {
      (*values)[setting.key] = *setting.value;
    } else {
      values->erase(setting.key);
    }
  }
  Profile profile = *this;
  profile.values_ = std::move(values);
  return profile;
}

std::optional<String> Profile::Find(std::string_view key) const {
  const auto found = values_->find(key);
  if (found == values_->end()) return std::nullopt;
  return FromUtf8(found->second);
}

String Profile::Text(std::string_view key, StringView fallback) const {
  return Find(key).value_or(String(fallback));
}

uint64_t Profile::Number(std::string_view key, uint64_t fallback) const {
  const std::optional<String> text = Find(key);
  return text ? ParseNumber(*text) : fallback;
}

DWORD Profile::Word(std::string_view key, DWORD fallback) const {
  return static_cast<DWORD>(Number(key, fallback));
}

bool Profile::Flag(std::string_view key, bool fallback) const { return Number(key, fallback) != 0; }

std::vector<String> Profile::List(std::string_view key) const {
  const String text = Text(key);
  std::vector<String> items;
  for (const StringView item : qvapi::Split(text, ',')) {
    const size_t start = item.find_first_not_of(' ');
    if (start != StringView::npos) items.emplace_back(item.substr(start));
  }
  return items;
}

std::vector<DWORD> Profile::Words(std::string_view key) const {
  std::vector<DWORD> words;
  for (const String& item : List(key)) words.push_back(static_cast<DWORD>(ParseNumber(item)));
  return words;
}

std::vector<std::string> Profile::KeysBeginningWith(std::string_view prefix) const {
  std::vector<std::string> keys;
  for (const auto& [key, value] : *values_) {
    if (key.starts_with(prefix)) keys.push_back(key);
  }
  return keys;
}

std::string PropertyKey(DWORD kind, StringView name) {
  if (kind == VEXU_PROPERTY_FOLDER) return "folder." + ToUtf8(name);
  std::string key = "property";
  if (kind != VEXU_PROPERTY_TEXT) key += ".0x" + ToUtf8(qvapi::ToHex(kind));
  if (!name.empty()) key += "." + ToUtf8(name);
  return key;
}

Settings WithoutCard() { return {{"memories", "C"}}; }

Settings WithoutDriveLetters() {
  return {{"memory.C.name", ""},
          {"memory.C.type", ""},
          {"memory.E.name", "Memory card"},
          {"folders.user", "Images, Sounds"},
          {"sample_folders", "Images, Memory card"}};
}

}  // namespace qvsim
