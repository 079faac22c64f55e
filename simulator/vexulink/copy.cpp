// Copies between the phone and the PC. The PC's side goes through Win32, with its errors.
#include "platform/owners.h"
#include "simulator/vexulink/session.h"

using namespace qvsim;

namespace {

constexpr DWORD kBlockSize = 256 * 1024;
constexpr DWORD kDirections = VEXU_COPY_TO_PC | VEXU_COPY_TO_PHONE;
constexpr StringView kPcSeparators = QVTEXT("\\/");

void CheckPc(bool succeeded) {
  if (succeeded) return;
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
      Refuse(QV_ERR_FILE_NOT_FOUND);
    case ERROR_PATH_NOT_FOUND:
      Refuse(QV_ERR_PATH_NOT_FOUND);
    case ERROR_ACCESS_DENIED:
      Refuse(QV_ERR_ACCESS_DENIED);
    case ERROR_SHARING_VIOLATION:
      Refuse(QV_ERR_FILE_BUSY);
    case ERROR_INVALID_NAME:
      Refuse(QV_ERR_BAD_FILE_NAME);
    case ERROR_DISK_FULL:
      Refuse(QV_ERR_OUT_OF_MEMORY);
    default:
      Refuse(QV_ERR_FILE_OPERATION);
  }
}

qvapi::UniqueHandle OpenPcFile(const String& path, DWORD access, DWORD disposition) {
  qvapi::UniqueHandle file(CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  CheckPc(static_cast<bool>(file));
  return file;
}

// The name is joined as it is: keeping a phone's names inside the PC folder is the caller's duty,
// and tests must be able to see it neglected.
String PcFilePath(const String& argument, StringView name, DWORD flags) {
  if (argument.empty()) Refuse(QV_ERR_INVALID_PARAMETER);
  if (flags & VEXU_COPY_PC_PATH_IS_FILE) return argument;
  if (kPcSeparators.find(argument.back()) != StringView::npos) return Concat(argument, name);
  const DWORD attributes = GetFileAttributesW(argument.c_str());
  const bool is_folder =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return is_folder ? Concat(argument, '\\', name) : argument;
}

void Download(std::ifstream source, FILETIME modified, const String& target) {
  const qvapi::UniqueHandle file = OpenPcFile(target, GENERIC_WRITE, CREATE_ALWAYS);
  std::vector<char> block(kBlockSize);
  while (source.read(block.data(), kBlockSize).gcount() > 0) {
    DWORD written = 0;
    CheckPc(WriteFile(file.get(), block.data(), static_cast<DWORD>(source.gcount()), &written,
                      nullptr));
  }
  if (source.bad()) Refuse(QV_ERR_FILE_READ);
  CheckPc(SetFileTime(file.get(), nullptr, nullptr, &modified));
}

String StagingPathBeside(StringView target) {
  static std::atomic<unsigned> serial = 0;
  return Concat(target.substr(0, target.find_last_of(kPcSeparators) + 1), QVTEXT("~vexu"),
                qvapi::ToHex(GetCurrentProcessId()), '-', qvapi::ToHex(++serial), QVTEXT(".tmp"));
}

void CopyToPc(Session& session, DWORD flags, const String& path, const String& pc_argument) {
  const FileEntry file = session.files().File(path);
  const String target = PcFilePath(pc_argument, file.name, flags);
  if (!(flags & VEXU_COPY_OVERWRITE) &&
      GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
    Refuse(QV_ERR_ALREADY_EXISTS);
  }

  const String staged = StagingPathBeside(target);
  qvapi::ScopeExit discard([&] { DeleteFileW(staged.c_str()); });
  Download(session.files().HandOut(path), file.modified, staged);
  session.ReportProgress(VEXU_OPERATION_COPY);
  CheckPc(MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));
  discard.Dismiss();
}

void CopyToPhone(Session& session, DWORD flags, const String& path, const String& pc_argument) {
  const StringView name = StringView(path).substr(path.rfind('\\') + 1);
  const qvapi::UniqueHandle source =
      OpenPcFile(PcFilePath(pc_argument, name, flags), GENERIC_READ, OPEN_EXISTING);
  if (!(flags & VEXU_COPY_OVERWRITE) && session.files().Exists(path)) Refuse(QV_ERR_ALREADY_EXISTS);
  FILETIME modified{};
  CheckPc(GetFileTime(source.get(), nullptr, nullptr, &modified));

  PhoneFiles::Upload upload(session.files(), path);
  Bytes block(kBlockSize);
  DWORD count = 0;
  do {
    CheckPc(ReadFile(source.get(), block.data(), kBlockSize, &count, nullptr));
    upload.Append(ByteView(block).first(count));
  } while (count != 0);
  session.ReportProgress(VEXU_OPERATION_COPY);
  upload.Commit({.modified = modified});
}

}  // namespace

QVRESULT QVCALL VEXUCopyFile(VEXU_SESSION handle, DWORD flags, const WCHAR* name,
                             const WCHAR* source, const WCHAR* target) {
  return WithSession(handle, [&](Session& session) {
    const bool to_pc = (flags & kDirections) == VEXU_COPY_TO_PC;
    const String path = session.PathOf(name, to_pc ? source : target);
    const String pc_argument(ViewOf(to_pc ? target : source));
    session.Run({"VEXUCopyFile", {}, path, {{"flags", flags}, {"pc_path", pc_argument}}}, [&] {
      if (!to_pc && (flags & kDirections) != VEXU_COPY_TO_PHONE) Refuse(QV_ERR_INVALID_PARAMETER);
      (to_pc ? CopyToPc : CopyToPhone)(session, flags, path, pc_argument);
    });
  });
}
