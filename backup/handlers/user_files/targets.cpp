#include "backup/handlers/user_files/targets.h"

#include "backup/core/phone_path.h"

namespace qvapi {
namespace {

// A content-type restore leaves the phone's own memory this much to work with.
constexpr uint64_t kReserve = 5'000'000;

constexpr StringView kLegacyDataFolder = QVTEXT("\\\\Data\\");

constexpr StringView kOthersForCards[] = {QVTEXT("MMC"),  QVTEXT("MMC2"), QVTEXT("MMC3"),
                                          QVTEXT("MMC4"), QVTEXT("HDD"),  QVTEXT("DEV2"),
                                          QVTEXT("DEV3"), QVTEXT("DEV4")};
constexpr StringView kOthersForBuiltIn[] = {QVTEXT("HDD"),  QVTEXT("DEV2"), QVTEXT("DEV3"),
                                            QVTEXT("DEV4"), QVTEXT("MMC"),  QVTEXT("MMC2"),
                                            QVTEXT("MMC3"), QVTEXT("MMC4")};

// The section's own memory comes first, but a content-type restore spares the phone's own.
std::vector<const Memory*> CandidatesFor(const Memory& section, bool content_restore) {
  std::vector<const Memory*> candidates;
  for (const StringView name :
       section.bit == DE_MEMORY_CARD ? kOthersForCards : kOthersForBuiltIn) {
    if (name != section.name) candidates.push_back(FindMemory(name));
  }
  const bool spared = content_restore && &section == &kPhoneMemory;
  candidates.insert(spared ? candidates.end() : candidates.begin(), &section);
  return candidates;
}

}  // namespace

UFRestoreTarget* ChooseTarget(TargetList& targets, DWORD size, bool content_restore) {
  for (UFRestoreTarget& target : targets) {
    const uint64_t needed = size + (target.memory == &kPhoneMemory ? kReserve : 0);
    if (!content_restore || target.free_bytes >= needed) return &target;
  }
  return nullptr;
}

std::optional<TargetList> TargetFinder::Find(const Memory& section, uint64_t bytes) {
  query_failed_ = false;
  TargetList targets = run_.device().IsLegacySmartphone() ? FindOnLegacyPhone(section)
                                                          : FindByCandidates(section, bytes);
  const bool failed = targets.empty() && query_failed_;
  refresh_ = !failed;
  return failed ? std::nullopt : std::optional(std::move(targets));
}

std::optional<String> TargetFinder::RootOf(const Memory& memory) {
  const VEXUAPI_FOLDER_CONTENT* top = FindTopFolder(phone_, memory);
  if (!top || FreeSpace(memory.name, false).value_or(0) == 0) return std::nullopt;
  return TargetFolder(*top);
}

TargetList TargetFinder::FindByCandidates(const Memory& section, uint64_t bytes) {
  TargetList targets;
  for (const Memory* candidate : CandidatesFor(section, run_.is_content_restore())) {
    if (!FindTopFolder(phone_, *candidate)) continue;
    const std::optional<uint64_t> free = FreeSpace(candidate->name, std::exchange(refresh_, false));
    if (!free) continue;
    for (const VEXUAPI_FOLDER_CONTENT& top : SubFoldersOf(phone_.root())) {
      if (MemoryTypeOf(top) == candidate->name) {
        targets.push_back({candidate, TargetFolder(top), *free});
      }
    }
    if (run_.is_content_restore()) bytes += kReserve;
    if (bytes < *free) break;
    bytes -= *free;
  }
  return targets;
}

TargetList TargetFinder::FindOnLegacyPhone(const Memory& section) {
  const Memory* const built_in = run_.is_content_restore() ? &kSecondPhoneMemory : &kPhoneMemory;
  TargetList targets;
  for (const VEXUAPI_FOLDER_CONTENT& top : SubFoldersOf(phone_.root())) {
    const StringView type = MemoryTypeOf(top), path = ViewOf(top.path);
    const bool is_built_in = type.empty() ? path == kLegacyDataFolder : type == kPhoneMemory.name;
    if (!is_built_in && type != kCardMemory.name) continue;
    if (const std::optional<uint64_t> free = FreeSpace(type, refresh_)) {
      targets.push_back({is_built_in ? built_in : &kCardMemory, String(path), *free});
    }
  }
  std::stable_partition(targets.begin(), targets.end(),
                        [&](const auto& target) { return target.memory == &section; });
  return targets;
}

std::optional<uint64_t> TargetFinder::FreeSpace(StringView type, bool refresh) {
  const auto answered = [&](QVRESULT result) {
    ThrowIfFailed(CDEHandlerBase::FilterResult(result));
    query_failed_ |= Failed(result);
    return Succeeded(result);
  };
  if (refresh) ThrowIfFailed(CDEHandlerBase::FilterResult(run_.files().Refresh()));

  std::vector<String> types;
  if (!answered(run_.files().GetMemoryTypes(types))) return std::nullopt;
  const auto names_it = [&](const String& listed) { return listed.find(type) != String::npos; };
  if (!type.empty() && std::ranges::none_of(types, names_it)) return std::nullopt;
  MemoryValues values;
  if (!answered(run_.files().GetMemoryValues(type, values))) return std::nullopt;
  return values.free;
}

// A feature phone's gallery differs with its language, so files from such a phone are kept apart.
String TargetFinder::TargetFolder(const VEXUAPI_FOLDER_CONTENT& top) {
  const String folder = run_.UserRootOf(top);
  const bool apart = run_.device().IsFeaturePhone() && MemoryTypeOf(top) == kPhoneMemory.name &&
                     run_.file().info().device.language != run_.device().language;
  return apart ? FolderForOtherPhone(folder) : folder;
}

String TargetFinder::FolderForOtherPhone(const String& parent) {
  const DeviceIdentity& source = run_.file().info().device;
  const String fallback = Concat(QVTEXT("Phone("), source.software_version, QVTEXT(")"));
  for (const String& name : {source.name, fallback}) {
    if (name.empty() || !IsSafePhoneName(name)) continue;
    const QVRESULT result = EnsureFolder(run_.files(), name, parent);
    if (Succeeded(result)) return WithFinalBackslash(parent + name);
    if (IsInterruption(result)) ThrowError(result);
  }
  return {};
}

}  // namespace qvapi
