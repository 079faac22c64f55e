// The folders of a smartphone's SMS and MMS stores.
#pragma once

#include "content/core/folder_tree.h"
#include "content/mav/data_store.h"

namespace qvapi {

// The phone's own folder that its handler calls so, in any case; or null.
const PredefinedMessageFolder* FindHandlerMessageFolder(StringView handler_name);

// The number by which the database knows the folder with that CA_MESSAGE_FOLDER_ id. Nothing for a
// folder of the user's.
std::optional<Uid> GetHandlerFolderCode(DWORD folder_id);

// The tree of the handler's folders, in their order; an empty root when there are none. The user's
// folders lie below their container, and are dropped without it.
Folder GetMessagingFolders(std::span<const StoreFolder> listed, StringView device_id,
                           ContentType type);

// The database knows no ids for the user's folders. These number them as the phone's listing does,
// in the order of the tree.
void NumberUserFolders(Folder& root);

// What the handler calls the folder with this path: the container and the user's folders lie in
// "MyFolders", and the phone's own folders go by their paths.
String HandlerFolderName(StringView path);

// Whether the path names a folder of the user's, below the container.
bool IsUserFolderPath(StringView path);

}  // namespace qvapi
