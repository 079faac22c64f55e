// The paths of a content's folders, whose parts are separated by backslashes.
#pragma once

#include <vector>

#include "content/core/types.h"
#include "platform/text.h"

namespace qvapi {

// Empty parts are kept, but a final backslash adds none. A part is cut to 259 characters. An empty
// path has no parts.
std::vector<String> SplitFolderPath(StringView path);

struct ParentFolder {
  String path;
  String name;
};

// Where the folder with this path is to be made; both texts are "\" at the top level. Throws
// QV_ERR_INVALID_PARAMETER for an empty path.
ParentFolder BuildNewFolderPath(StringView path);

// QV_ERR_INVALID_PARAMETER for a path that breaks the rules given with CACreateFolder,
// QV_ERR_FOLDER_NAME_RESERVED, or QV_ERR_NOT_SUPPORTED for a content that makes no folders.
QVRESULT CheckNewFolderName(StringView path, ContentType type, StoreFormat store);

// The same rules for a single name.
QVRESULT CheckRenameFolderName(StringView name);

}  // namespace qvapi
