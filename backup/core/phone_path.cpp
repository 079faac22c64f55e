#include "backup/core/phone_path.h"

#include <algorithm>

#include "platform/win32.h"

namespace qvapi {
namespace {

constexpr size_t kRootLength = 2;
constexpr size_t kShortestTopFolder = 3;

}  // namespace

String NormalizeDevicePath(StringView path) {
  const auto present = static_cast<size_t>(std::ranges::count(path.substr(0, kRootLength), '\\'));
  return Concat(String(kRootLength - present, '\\'), path);
}

String WithFinalBackslash(StringView folder) {
  return Concat(folder, folder.empty() || folder.ends_with('\\') ? QVTEXT("") : QVTEXT("\\"));
}

StringView WithoutRoot(StringView path) {
  return path.substr(std::min({path.find_first_not_of('\\'), kRootLength, path.size()}));
}

QVRESULT SplitPath(StringView path, String& folder, String& name, bool keep_backslash) {
  if (path.empty()) return QV_ERR_INVALID_PARAMETER;
  const StringView trimmed = path.substr(0, path.size() - path.ends_with('\\'));
  const size_t cut = trimmed.rfind('\\');
  if (cut == StringView::npos) return QV_ERR_NOT_FOUND;
  const bool within_prefix = cut <= kRootLength;
  folder = within_prefix ? path : path.substr(0, cut + keep_backslash);
  name = within_prefix ? StringView() : trimmed.substr(cut + 1);
  return QV_OK;
}

DevicePathParts SplitDevicePath(StringView path) {
  const StringView below =
      HasDrive(path) ? path.substr(std::min(kDrivePrefixLength, path.size())) : WithoutRoot(path);
  const size_t cut = below.find('\\');
  if (cut == StringView::npos) return {below, {}};
  return {cut >= kShortestTopFolder ? below.substr(0, cut) : StringView(), below.substr(cut)};
}

QVRESULT AppendPath(String& joined, StringView first, StringView second) {
  if (!first.empty() && second.starts_with('\\')) second.remove_prefix(1);
  String path = second.empty() ? String(first) : Concat(WithFinalBackslash(first), second);
  if (path.size() >= MAX_PATH) return QV_ERR_FAILED;
  joined = std::move(path);
  return QV_OK;
}

bool IsSafePhoneFolder(StringView folder) {
  const String path = ReplaceAll(folder, QVTEXT("/"), QVTEXT("\\"));
  return std::ranges::all_of(Split(path, '\\'), IsSafePhoneName);
}

// A zero would end the text early for the connectivity library, and so could uncover a "..".
bool IsSafePhoneName(StringView name) {
  return name != QVTEXT("..") && name.find_first_of(QVTEXT("\\/")) == StringView::npos &&
         name.find(WCHAR{0}) == StringView::npos;
}

}  // namespace qvapi
