#include "content/core/folder_path.h"

#include <algorithm>

#include "content/core/folder_tree.h"
#include "frame/failure.h"

namespace qvapi {
namespace {

constexpr WCHAR kSeparator = '\\';
constexpr size_t kMaxPathLength = 260;
constexpr size_t kMaxPartLength = 259;
constexpr WCHAR kForbiddenCharacters[] = QVTEXT("/:*?\"<>|\a\b\t\n\v\f\r");
constexpr WCHAR kWebFeedsFolder[] = QVTEXT("Web Feeds");

bool LeavesItsPlace(StringView part) { return part == QVTEXT(".") || part == QVTEXT(".."); }

bool IsValidPath(StringView path) {
  return !path.empty() && path.size() <= kMaxPathLength && path.front() != ' ' &&
         path.front() != '.' && path.back() != ' ' &&
         path.find_first_of(kForbiddenCharacters) == StringView::npos &&
         std::ranges::none_of(Split(path, kSeparator), LeavesItsPlace);
}

bool IsValidName(StringView name) {
  return IsValidPath(name) && name.find(kSeparator) == StringView::npos;
}

bool IsValidUserMessageFolder(StringView path) {
  const StringView prefix = kUserFolderPrefix;
  return StartsWithIgnoreCase(path, prefix) && path.find(kUserFoldersName) != StringView::npos &&
         IsValidName(path.substr(prefix.size()));
}

// Smartphones keep bookmark folders flat, but for the feeds.
bool IsReservedBookmarkPath(StringView path) {
  const std::vector<String> parts = SplitFolderPath(path);
  return parts.size() > 1 && !EqualsIgnoreCase(parts.front(), kWebFeedsFolder);
}

QVRESULT Verdict(bool valid) { return valid ? QV_OK : QV_ERR_INVALID_PARAMETER; }

}  // namespace

std::vector<String> SplitFolderPath(StringView path) {
  if (path.empty()) return {};
  if (path.back() == kSeparator) path.remove_suffix(1);
  std::vector<String> parts;
  for (const StringView part : Split(path, kSeparator)) {
    parts.emplace_back(part.substr(0, kMaxPartLength));
  }
  return parts;
}

ParentFolder BuildNewFolderPath(StringView path) {
  std::vector<String> parts = SplitFolderPath(path);
  if (parts.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
  parts.pop_back();
  if (parts.empty()) return {kRootFolderName, kRootFolderName};

  ParentFolder parent{.name = parts.back()};
  for (const String& part : parts) {
    if (!parent.path.empty()) parent.path += kSeparator;
    parent.path += part;
  }
  return parent;
}

QVRESULT CheckNewFolderName(StringView path, ContentType type, StoreFormat store) {
  if (path.empty()) return QV_ERR_INVALID_PARAMETER;
  const bool smartphone = store == StoreFormat::kSmartphone;
  switch (type) {
    case ContentType::kCalendar:
      return smartphone ? Verdict(IsValidPath(path)) : QV_ERR_NOT_SUPPORTED;
    case ContentType::kSms:
    case ContentType::kMms:
      return Verdict(IsValidUserMessageFolder(path));
    case ContentType::kBookmarks:
      if (!IsValidPath(path)) return QV_ERR_INVALID_PARAMETER;
      return smartphone && IsReservedBookmarkPath(path) ? QV_ERR_FOLDER_NAME_RESERVED : QV_OK;
    case ContentType::kEmail:
      return Verdict(IsValidPath(path));
    default:
      return QV_ERR_NOT_SUPPORTED;
  }
}

QVRESULT CheckRenameFolderName(StringView name) { return Verdict(IsValidName(name)); }

}  // namespace qvapi
