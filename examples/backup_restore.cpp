// Backs up one phone's user files, checks the file, and restores it onto another phone.
//
//   backup_restore <device id> <other device id> <backup file>
#include <qvapi/backup.h>
#include <qvapi/core.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

namespace {

using Text = std::basic_string<WCHAR>;

Text Widen(const char* text) {
  const std::u16string units = std::filesystem::path(text).u16string();
  return {units.begin(), units.end()};
}

std::string Narrow(const WCHAR* text) {
  const Text units = text ? text : Text();
  return std::filesystem::path(std::u16string(units.begin(), units.end())).string();
}

const char* NameOf(QVRESULT result) {
#define NAME(code) \
  case code:       \
    return #code
  switch (result) {
    NAME(QV_ERR_INIT_FAILED);
    NAME(QV_ERR_NOT_INITIALIZED);
    NAME(QV_ERR_FAILED);
    NAME(QV_ERR_INVALID_PARAMETER);
    NAME(QV_ERR_OUT_OF_MEMORY);
    NAME(QV_ERR_CANCELLED);
    NAME(QV_ERR_DEVICE_NOT_SUPPORTED);
    NAME(QV_ERR_NOT_SUPPORTED);
    NAME(QV_ERR_NOT_FOUND);
    NAME(QV_ERR_REQUEST_FAILED);
    NAME(QV_ERR_INVALID_STRING);
    NAME(QV_ERR_DEVICE_NOT_FOUND);
    NAME(QV_ERR_DEVICE_BLOCKED);
    NAME(QV_ERR_DEVICE_DISCONNECTED);
    NAME(QV_ERR_FILE_SYSTEM_UNAVAILABLE);
    NAME(QV_ERR_DEVICE_MEMORY_LOW);
    NAME(QV_ERR_BAD_FILE_NAME);
    NAME(QV_ERR_FILE_NOT_FOUND);
    NAME(QV_ERR_ACCESS_DENIED);
    NAME(QV_ERR_FILE_PROTECTED);
    NAME(QV_ERR_FILE_BUSY);
    NAME(QV_ERR_BAD_FILE_FORMAT);
    NAME(QV_ERR_FILE_OLD_FORMAT);
    NAME(QV_ERR_FILE_CORRUPT);
    NAME(QV_ERR_PATH_NOT_FOUND);
    default:
      return "another failure";
  }
#undef NAME
}

void PrintFailure(const std::string& what, QVRESULT result) {
  std::fprintf(stderr, "%s: %s (0x%08X)\n", what.c_str(), NameOf(result), unsigned{result});
}

struct Failure {};

void Check(const char* what, QVRESULT result) {
  if (QV_SUCCEEDED(result)) return;
  PrintFailure(what, result);
  throw Failure();
}

const char* MemoryName(DWORD bits) {
  if (bits & DE_MEMORY_CARD) return "memory card";
  if (bits & DE_MEMORY_MASS) return "mass memory";
  return bits & DE_MEMORY_SECOND_PHONE ? "second memory" : "phone memory";
}

// Draws a bar for each memory. It runs on the session's thread: read its fields only once the
// session is closed.
struct Progress final : IDENotify {
  DWORD DENotify(DWORD code, DWORD, DWORD value1, DWORD value2, WCHAR* text) override {
    const bool about_file = value1 & (DE_VALUE_FILE | DE_VALUE_FILE_TO_PC);
    switch (DE_NOTIFY_CLASS(code)) {
      case DE_NOTIFY_PROGRESS:
        if (!about_file) DrawBar(value1, value2);
        break;
      case DE_NOTIFY_FAILURE:
        // An empty memory is reported too, and is no harm.
        if (value2 == QV_ERR_NOT_FOUND && !about_file) break;
        PrintFailure(text ? Narrow(text) : MemoryName(value1), value2);
        failed = true;
        break;
      case DE_NOTIFY_END:
        if (about_file) files += "  " + Narrow(text) + "\n";
        if (!about_file && std::exchange(drawing, false)) std::puts("");
        break;
    }
    return 0;
  }

  void DrawBar(DWORD memory, DWORD percent) {
    constexpr int kWidth = 40;
    const std::string bar(percent * kWidth / 100, '#');
    std::printf("\r  %-14s[%-*s] %3u%%", MemoryName(memory), kWidth, bar.c_str(),
                unsigned{percent});
    std::fflush(stdout);
    drawing = true;
  }

  std::string files;
  bool failed = false;
  bool drawing = false;
};

class Session {
 public:
  Session(const char* device_id, Progress& progress) {
    DWORD media = QV_MEDIA_ANY;
    Check("QVOpenDE", QVOpenDE(Widen(device_id).c_str(), &media, nullptr, &handle_));
    DERegisterNotifyIF(handle_, DE_REGISTER, &progress);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() { QVCloseDE(handle_); }

  DEHANDLE handle() const { return handle_; }

  // Prints the phone's name after `heading`, and answers the sub-bits of what it offers.
  DWORD Introduce(const char* heading) const {
    DE_DEVICE_INFO info = {DE_DEVICE_INFO_SIZE};
    const QVRESULT result = DEGetDeviceInfo(handle_, &info);
    const std::string name = Narrow(info.name);
    const DWORD offered = info.ct_sub;
    DEFreeDeviceInfoStructure(&info);
    Check("DEGetDeviceInfo", result);
    std::printf("%s %s\n", heading, name.c_str());
    return offered;
  }

 private:
  DEHANDLE handle_ = nullptr;
};

DE_BACKUP_OPTIONS UserFiles(DWORD memories) {
  return {.size = DE_BACKUP_OPTIONS_SIZE, .ct_content = DE_CONTENT_USER_FILES, .ct_sub = memories};
}

void BackUp(const char* device_id, const Text& path, Progress& progress) {
  const Session phone(device_id, progress);
  const DE_BACKUP_OPTIONS what = UserFiles(phone.Introduce("Backing up"));
  Check("DEBackup", DEBackup(phone.handle(), DE_CONTENT_BACKUP, &what, path.c_str()));
}

// Answers the memories that the file holds.
DWORD CheckFile(const Text& path) {
  Check("DECheckFileIntegrity", DECheckFileIntegrity(path.c_str(), nullptr));
  DE_FILE_INFO info = {DE_FILE_INFO_SIZE};
  Check("DEGetFileInfo", DEGetFileInfo(nullptr, path.c_str(), &info));
  std::printf("The backup of %s is intact\n", Narrow(info.name).c_str());
  for (DWORD i = 0; i < info.section_count; ++i) {
    const DE_FILE_SECTION_INFO& section = info.sections[i];
    std::printf("  %-14s%u files, %.0f KB\n", MemoryName(section.sub), unsigned{section.flags},
                static_cast<double>(section.total_bytes) / 1000);
  }
  const DWORD memories = info.ct_sub;
  DEFreeFileInfoStructure(&info);
  return memories;
}

void Restore(const char* device_id, const Text& path, DWORD memories, Progress& progress) {
  const Session phone(device_id, progress);
  phone.Introduce("Restoring onto");
  const DE_BACKUP_OPTIONS what = UserFiles(memories);
  Check("DERestore", DERestore(phone.handle(), DE_CONTENT_RESTORE, &what, path.c_str()));
}

bool CopyPhone(const char* source, const char* target, const Text& path) try {
  Progress backup, restore;
  BackUp(source, path, backup);
  Restore(target, path, CheckFile(path), restore);
  if (backup.failed || restore.failed) return false;
  std::printf("These files have arrived\n%s", restore.files.c_str());
  return true;
} catch (const Failure&) {
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: backup_restore <device id> <other device id> <backup file>\n", stderr);
    return 2;
  }
  if (const QVRESULT result = QVInitialize(QVAPI_VERSION, 0, 0); QV_FAILED(result)) {
    PrintFailure("QVInitialize", result);
    return 1;
  }
  DEAPI_Initialize(DEAPI_VERSION, 0);
  const Text path = Widen(std::filesystem::absolute(argv[3]).string().c_str());
  const bool copied = CopyPhone(argv[1], argv[2], path);
  DEAPI_Terminate(0);
  QVUnInitialize(0);
  return copied ? 0 : 1;
}
