#include "backup/handlers/mav_list/backup_list.h"

#include <algorithm>

#include "backup/core/phone_path.h"
#include "frame/device/phone_file_system.h"

namespace qvapi {

bool ContentLists::IsExcluded(StringView path) const {
  const auto covers = [&](const String& prefix) { return StartsWithIgnoreCase(path, prefix); };
  return std::ranges::any_of(exclude.files, covers) || std::ranges::any_of(exclude.folders, covers);
}

QVRESULT CDEContentFileWrapper::Load(StringView device_id) {
  PhoneFileSystem files;
  PhoneFileInfo file = {.name = QVTEXT("backup.xml")};
  PhoneBuffer document;
  QVRESULT result = files.Open(device_id);
  if (Succeeded(result)) result = files.Read(file, QVTEXT("\\\\C:\\System"), document);
  return Failed(result) ? result : LoadDocument(document.bytes());
}

ContentLists CDEContentFileWrapper::ReadContentLists(StringView element) const {
  return {ReadPathList(element, QVTEXT("/INCLUDE")),
          ReadPathList(element, QVTEXT("/INCLUDEATOMIC")),
          ReadPathList(element, QVTEXT("/EXCLUDE"))};
}

PathList CDEContentFileWrapper::ReadPathList(StringView element, StringView list) const {
  PathList paths;
  for (const XmlNode& child : parser_.FindNode(Concat(element, list)).children()) {
    const String path = parser_.Text(child);
    if (path.empty()) continue;
    if (child.name() == QVTEXT("FILE")) paths.files.push_back(NormalizeDevicePath(path));
    if (child.name() == QVTEXT("FOLDER")) paths.folders.push_back(NormalizeDevicePath(path));
  }
  return paths;
}

}  // namespace qvapi
