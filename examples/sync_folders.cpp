// Synchronises two folders and prints each action.
//
//   sync_folders <PC folder> <PC folder>
//   sync_folders <PC folder> <phone folder> <device id>
#include <qvapi/folder_sync.h>

#include <future>

#include "console.h"

namespace {

std::promise<void> g_finished;

const char* Verb(DWORD code) {
  if (code == FOLDERSYNC_NOTIFY_DELETE) return "delete";
  return code == FOLDERSYNC_NOTIFY_UPDATE ? "update" : "create";
}

DWORD QVCALL OnNotify(FOLDERSYNC_HANDLE, DWORD code, DWORD value, void* data) {
  switch (code) {
    case FOLDERSYNC_NOTIFY_DELETE:
    case FOLDERSYNC_NOTIFY_UPDATE:
    case FOLDERSYNC_NOTIFY_CREATE: {
      const auto& action = *static_cast<FOLDERSYNC_ACTION_INFO*>(data);
      std::printf("%s %s %s\n", action.side == FOLDERSYNC_SIDE_ITEM_2 ? "<-" : "->", Verb(code),
                  Printable(action.path).c_str());
      break;
    }
    case FOLDERSYNC_NOTIFY_FILE_FAILED:
    case FOLDERSYNC_NOTIFY_FOLDER_FAILED:
      std::printf("   failed: %s\n", Printable(static_cast<BSTR>(data)).c_str());
      break;
    case FOLDERSYNC_NOTIFY_WRITING_LOG:
      if (value == 100) g_finished.set_value();
      break;
  }
  return QV_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: sync_folders <PC folder> <other folder> [<device id>]\n", stderr);
    return EXIT_FAILURE;
  }
  const bool phone = argc == 4;

  FOLDERSYNC_HANDLE session;
  FOLDERSYNC_ITEM first, second;
  Check("FSyncAPI_Initialize", FSyncAPI_Initialize(FSYNCAPI_VERSION, 0));
  Check("QVOpenFolderSync", QVOpenFolderSync(0, &session));
  FolderSyncRegisterNotificationCallback(session, FOLDERSYNC_REGISTER, OnNotify);
  Check("FolderSyncItemCreate", FolderSyncItemCreate(session, FOLDERSYNC_ITEM_COMPUTER, nullptr,
                                                     FromArgument(argv[1]).c_str(), &first));
  Check("FolderSyncItemCreate",
        FolderSyncItemCreate(session, phone ? FOLDERSYNC_ITEM_DEVICE : FOLDERSYNC_ITEM_COMPUTER,
                             phone ? FromArgument(argv[3]).c_str() : nullptr,
                             FromArgument(argv[2]).c_str(), &second));

  FOLDERSYNC_STATISTICS planned;
  Check("FolderSyncSynchronize", FolderSyncSynchronize(session, first, second, 0, 0, &planned));
  g_finished.get_future().wait();  // Notifications can lag behind the run.
  std::printf("%u files unchanged, %u conflicts left as they are\n",
              static_cast<unsigned>(planned.unchanged_files),
              static_cast<unsigned>(planned.conflicts));

  FolderSyncItemClose(first);
  FolderSyncItemClose(second);
  QVCloseFolderSync(session);
  FSyncAPI_Terminate(0);
}
