// Moves a user's contacts, groups, calendar, notes, messages and bookmarks from one phone to
// another, of either family, through a content-type backup, and counts them on the way.
//
//   backup_restore <old device id> <new device id> <backup file>
#include <qvapi/backup.h>
#include <qvapi/content.h>
#include <qvapi/core.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "console.h"

namespace {

// The sub-bits under which a backup file lists contacts and caller groups.
constexpr DWORD kContactsPart = 0x1000;
constexpr DWORD kGroupsPart = 0x8;

struct Content {
  const char* name;
  DWORD on_phone;  // CA_CONTENT_
  DWORD in_file;   // DE_CONTENT_
  DWORD part;      // Its sub-bit in the file.
};

constexpr Content kContents[] = {
    {"contacts", CA_CONTENT_CONTACTS, DE_CONTENT_CONTACTS, kContactsPart},
    {"caller groups", CA_CONTENT_CALLER_GROUPS, DE_CONTENT_CONTACTS, kGroupsPart},
    {"calendar", CA_CONTENT_CALENDAR, DE_CONTENT_CALENDAR, DE_SUB_CALENDAR_ENTRIES},
    {"notes", CA_CONTENT_NOTES, DE_CONTENT_CALENDAR, DE_SUB_NOTES},
    {"SMS", CA_CONTENT_SMS, DE_CONTENT_MESSAGES, DE_SUB_SMS},
    {"MMS", CA_CONTENT_MMS, DE_CONTENT_MESSAGES, DE_SUB_MMS},
    {"bookmarks", CA_CONTENT_BOOKMARKS, DE_CONTENT_BOOKMARKS, 0},
};

const char* NameOf(DWORD content, DWORD part) {
  for (const Content& each : kContents) {
    if (each.in_file == content && each.part == part) return each.name;
  }
  return content == DE_CONTENT_CONTACTS ? "contacts" : "";
}

// Draws a bar for each content. It runs on the session's thread: read its fields only once the
// session is closed.
struct Progress final : IDENotify {
  DWORD QVCALL DENotify(DWORD code, DWORD content, DWORD part, DWORD value, WCHAR*) override {
    switch (DE_NOTIFY_CLASS(code)) {
      case DE_NOTIFY_PROGRESS:
        DrawBar(NameOf(content, part), value);
        break;
      case DE_NOTIFY_FAILURE:
        // An empty content is reported too, and is no harm.
        if (value == QV_ERR_NOT_FOUND) break;
        EndBar();
        std::fprintf(stderr, "  %s failed with 0x%08X\n", NameOf(content, part),
                     static_cast<unsigned>(value));
        failed = true;
        break;
      case DE_NOTIFY_END:
        EndBar();
        break;
    }
    return 0;
  }

  void DrawBar(const char* name, DWORD percent) {
    constexpr int kWidth = 40;
    const std::string bar(percent * kWidth / 100, '#');
    std::printf("\r  %-14s[%-*s] %3u%%", name, kWidth, bar.c_str(), static_cast<unsigned>(percent));
    std::fflush(stdout);
    drawing = true;
  }
  void EndBar() {
    if (std::exchange(drawing, false)) std::puts("");
  }

  bool failed = false;
  bool drawing = false;
};

class Session {
 public:
  Session(const char* device_id, Progress& progress) {
    DWORD media = QV_MEDIA_ANY;
    Check("QVOpenDE", QVOpenDE(FromArgument(device_id).c_str(), &media, nullptr, &handle_));
    DERegisterNotifyIF(handle_, DE_REGISTER, &progress);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() { QVCloseDE(handle_); }

  DEHANDLE handle() const { return handle_; }

  void Introduce(const char* heading) const {
    DE_DEVICE_INFO info = {DE_DEVICE_INFO_SIZE};
    Check("DEGetDeviceInfo", DEGetDeviceInfo(handle_, &info));
    std::printf("%s %s\n", heading, Printable(info.name).c_str());
    DEFreeDeviceInfoStructure(&info);
  }

 private:
  DEHANDLE handle_ = nullptr;
};

constexpr DE_BACKUP_OPTIONS kEverything = {
    .size = DE_BACKUP_OPTIONS_SIZE,
    .ct_content =
        DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR | DE_CONTENT_MESSAGES | DE_CONTENT_BOOKMARKS,
    .ct_sub = DE_SUB_CALENDAR_ENTRIES | DE_SUB_NOTES | DE_SUB_SMS | DE_SUB_MMS};

bool Copy(const char* device_id, const char* heading, DWORD options, const Text& path) {
  Progress progress;
  {
    const Session phone(device_id, progress);
    phone.Introduce(heading);
    const QVRESULT result = options == DE_CONTENT_BACKUP
                                ? DEBackup(phone.handle(), options, &kEverything, path.c_str())
                                : DERestore(phone.handle(), options, &kEverything, path.c_str());
    Check(options == DE_CONTENT_BACKUP ? "DEBackup" : "DERestore", result);
  }
  return !progress.failed;
}

// Gathers the items of a folder and of all of its subfolders. A folder may list those of its
// subfolders too, so an item is known by its identifier.
void ListFolder(CAHANDLE connection, const CA_FOLDER_INFO& folder, std::set<std::string>& items) {
  CA_ID_LIST list = {CA_ID_LIST_SIZE};
  if (QV_SUCCEEDED(CAGetIDList(connection, folder.folder_id, CA_LIST_DEFAULT, &list))) {
    for (DWORD i = 0; i < list.count; ++i) {
      const CA_ID_LIST_ENTRY& entry = list.entries[i];
      items.insert(
          entry.id ? std::string(reinterpret_cast<const char*>(entry.id->uid), sizeof entry.id->uid)
                   : std::to_string(entry.item_id));
    }
    CAFreeIdListStructure(&list);
  }
  for (DWORD i = 0; i < folder.subfolder_count; ++i) {
    ListFolder(connection, folder.subfolders[i], items);
  }
}

// Nothing for a content that the phone does not serve.
DWORD CountOnPhone(const char* device_id, DWORD content) {
  DWORD media = QV_MEDIA_ANY;
  CAHANDLE connection = nullptr;
  if (QV_FAILED(QVOpenCA(FromArgument(device_id).c_str(), &media, content, &connection))) return 0;
  std::set<std::string> items;
  CA_FOLDER_INFO root = {CA_FOLDER_INFO_SIZE};
  if (QV_SUCCEEDED(CAGetFolderInfo(connection, &root))) {
    ListFolder(connection, root, items);
    CAFreeFolderInfoStructure(&root);
  }
  QVCloseCA(connection);
  return static_cast<DWORD>(items.size());
}

DWORD CountInFile(const Text& path, const Content& content) {
  DWORD items = 0, count = 0;
  DEFINDHANDLE find = nullptr;
  if (QV_FAILED(DEItemFindBegin(path.c_str(), content.in_file, nullptr, &items, &find))) return 0;
  for (DWORD i = 0; i < items; ++i) {
    DE_ITEM_INFO info = {DE_ITEM_INFO_SIZE};
    if (QV_SUCCEEDED(DEItemFindGetInfo(find, i, &info)) && info.sub == content.part) ++count;
    DEFreeItemInfoStructure(&info);
  }
  DEItemFindEnd(find);
  return count;
}

// Answers whether everything arrived.
bool PrintTable(const char* old_phone, const char* new_phone, const Text& path) {
  bool arrived = true;
  std::printf("%-14s%10s%10s%10s\n", "", "old phone", "file", "new phone");
  for (const Content& content : kContents) {
    const DWORD before = CountOnPhone(old_phone, content.on_phone);
    const DWORD after = CountOnPhone(new_phone, content.on_phone);
    std::printf("%-14s%10u%10u%10u\n", content.name, static_cast<unsigned>(before),
                static_cast<unsigned>(CountInFile(path, content)), static_cast<unsigned>(after));
    arrived = arrived && before == after;
  }
  return arrived;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: backup_restore <old device id> <new device id> <backup file>\n", stderr);
    return 2;
  }
  Check("QVInitialize", QVInitialize(QVAPI_VERSION, 0, 0));
  DEAPI_Initialize(DEAPI_VERSION, 0);
  CAAPI_Initialize(CAAPI_VERSION, 0);
  const Text path = FromArgument(std::filesystem::absolute(argv[3]).string().c_str());

  bool copied = Copy(argv[1], "Backing up", DE_CONTENT_BACKUP, path);
  Check("DECheckFileIntegrity", DECheckFileIntegrity(path.c_str(), nullptr));
  std::puts("The backup is intact");
  copied = Copy(argv[2], "Restoring onto", DE_CONTENT_RESTORE, path) && copied;
  copied = PrintTable(argv[1], argv[2], path) && copied;

  CAAPI_Terminate(0);
  DEAPI_Terminate(0);
  QVUnInitialize(0);
  return copied ? 0 : 1;
}
