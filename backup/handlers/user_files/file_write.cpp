#include "backup/handlers/user_files/file_write.h"

#include "backup/core/file/file_access.h"

namespace qvapi {
namespace {

QVRESULT MakeFolder(const String& path) {
  const QVRESULT result = CreatePcFolder(path);
  if (Succeeded(result)) return QV_OK;
  return result == SystemResult(ERROR_PATH_NOT_FOUND) ? QV_ERR_FOLDER_NOT_FOUND : QV_ERR_FAILED;
}

// Drives, and what names no folder at all.
bool IsLeftOut(StringView piece) {
  return piece.empty() || piece == QVTEXT(".") || piece == QVTEXT(" ") ||
         (piece.find(':') != StringView::npos && piece.find('/') == StringView::npos);
}

}  // namespace

QVRESULT CFileWrite::SetBaseFolder(StringView backup_path) {
  if (backup_path.empty()) return QV_ERR_INVALID_PARAMETER;
  const auto [folder, name] = SplitPcPath(backup_path);
  const StringView stem = StemOf(name);
  if (folder.empty() || stem.empty() || stem == name) return QV_ERR_PATH_NOT_FOUND;
  String base = Concat(folder, stem);
  const QVRESULT result = MakeFolder(base);
  if (Succeeded(result)) base_folder_ = std::move(base);
  return result;
}

QVRESULT CFileWrite::BuildTargetPath(StringView phone_folder, StringView memory_type,
                                     String& folder) const {
  if (!has_base_folder()) return QV_ERR_INVALID_PARAMETER;
  folder = base_folder_;
  return CreateFolders(folder, Concat(memory_type, QVTEXT("\\"), phone_folder));
}

QVRESULT CFileWrite::CreateFolders(String& folder, StringView pieces) {
  std::vector<StringView> names = Split(pieces, '\\');
  std::erase_if(names, IsLeftOut);
  if (!std::ranges::all_of(names, IsSafeName)) return QV_ERR_BAD_FILE_NAME;
  for (const StringView name : names) {
    folder = JoinPcPath(folder, name);
    if (const QVRESULT result = MakeFolder(folder); Failed(result)) return result;
  }
  return QV_OK;
}

QVRESULT CFileWrite::Open(StringView folder, StringView name) {
  const String path = JoinPcPath(folder, name);
  QVRESULT result = CFileAccess::CheckFileName(name);
  if (Succeeded(result)) result = CFileAccess::CheckPath(path);
  return Failed(result) ? result : file_.Open(path, PcFile::Mode::kCreate);
}

}  // namespace qvapi
