// The phone's files, through the connectivity library, in types that release what it hands out.
//
// Functions answer the library's result unchanged, since callers retry, skip or stop by it; they
// throw only when memory is short. peers/vexulink.h has the rules for paths and the constants. An
// empty folder argument stands for none, which is the session's current folder.
#pragma once

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "frame/bytes.h"
#include "frame/failure.h"
#include "peers/vexulink.h"
#include "platform/owners.h"

namespace qvapi {

inline constexpr StringView kPhoneRoot = QVTEXT("\\\\");

struct PhoneFileInfo {
  static PhoneFileInfo From(const VEXUAPI_FILE_INFO& record);

  String name;
  DWORD attributes = 0;
  FILETIME modified{};
  DWORD size = 0;
  String mime_type;
};

struct PhoneFolderInfo {
  String name;
  DWORD attributes = 0;
  FILETIME modified{};
  String memory_type;
};

struct MemoryValues {
  ULONGLONG free = 0;
  ULONGLONG total = 0;
  ULONGLONG used = 0;  // May be VEXU_BYTES_UNKNOWN.
};

// The bytes of a file or a reply, in the library's memory.
class PhoneBuffer {
 public:
  ByteView bytes() const { return {data_.get(), data_ ? size_ : 0}; }

 private:
  friend class PhoneFileSystem;
  static void Free(BYTE* data);

  Unique<BYTE*, Free> data_;
  size_t size_ = 0;
};

// A walk over one folder. Files and folders each end with QV_ERR_NO_MORE_ITEMS.
class PhoneFind {
 public:
  QVRESULT NextFile(PhoneFileInfo& file);
  QVRESULT NextFolder(PhoneFolderInfo& folder);

 private:
  friend class PhoneFileSystem;
  static void End(VEXU_FIND find);

  Unique<VEXU_FIND, End> find_;
};

// A folder tree. Its records keep their addresses when the listing is moved, and outlive the
// session.
class PhoneListing {
 public:
  explicit operator bool() const { return static_cast<bool>(root_); }
  const VEXUAPI_FOLDER_CONTENT& root() const { return *root_.get(); }

 private:
  friend class PhoneFileSystem;
  static void Free(VEXUAPI_FOLDER_CONTENT* root);

  Unique<VEXUAPI_FOLDER_CONTENT*, Free> root_;
};

// The parts of a listed folder; empty where the library has left them out.
std::span<const VEXUAPI_FILE_INFO> FilesOf(const VEXUAPI_FOLDER_CONTENT& folder);
std::span<const VEXUAPI_FOLDER_CONTENT> SubFoldersOf(const VEXUAPI_FOLDER_CONTENT& folder);
const VEXUAPI_FOLDER_DETAILS& DetailsOf(const VEXUAPI_FOLDER_CONTENT& folder);
StringView MemoryTypeOf(const VEXUAPI_FOLDER_CONTENT& folder);

// One file-system session. One thread uses it at a time, and any other may call Cancel.
class PhoneFileSystem {
 public:
  PhoneFileSystem() = default;
  PhoneFileSystem(const PhoneFileSystem&) = delete;
  PhoneFileSystem& operator=(const PhoneFileSystem&) = delete;
  ~PhoneFileSystem() { Close(); }

  // Closes an open session first. The medium that is chosen replaces QV_MEDIA_ANY in `media`.
  QVRESULT Open(StringView device_id, DWORD& media);
  QVRESULT Open(StringView device_id);  // Over any medium.

  // Both answer QV_OK when no session is open.
  QVRESULT Close();
  QVRESULT Cancel();

  bool is_open() const { return handle() != nullptr; }
  VEXU_SESSION handle() const;

  QVRESULT Refresh();
  QVRESULT GetMemoryTypes(std::vector<String>& types);
  QVRESULT GetMemoryValues(StringView type, MemoryValues& values);  // Empty: the first memory.

  QVRESULT SetCurrentFolder(StringView folder);
  QVRESULT GetCurrentFolder(String& folder);
  QVRESULT CreateFolder(StringView name, StringView parent);
  QVRESULT DeleteFolder(StringView name, StringView parent);  // With its files.
  QVRESULT RenameFolder(StringView name, StringView new_name, StringView parent);

  QVRESULT Find(StringView folder, PhoneFind& find, DWORD options = VEXU_FIND_FRESH);

  // `options` is a VEXU_LIST_ value. An empty folder is the root here.
  QVRESULT List(DWORD options, StringView folder, PhoneListing& listing);

  QVRESULT GetFileInfo(StringView name, StringView folder, PhoneFileInfo& file);
  QVRESULT Delete(StringView name, StringView folder);

  // Takes the name from `file`, with the MIME type if a service is meant, and fills in the rest.
  QVRESULT Read(PhoneFileInfo& file, StringView folder, PhoneBuffer& contents);

  // The size is that of `contents`. The time is local, or 0 for now.
  QVRESULT Write(const PhoneFileInfo& file, StringView folder, ByteView contents);

  // With the default attributes and the present time.
  QVRESULT Write(StringView name, StringView folder, ByteView contents);

  // A request to the service of that MIME type, and its reply.
  QVRESULT Exchange(StringView mime_type, ByteView request, PhoneBuffer& reply);

  // `flags` are VEXU_COPY_ values other than the direction.
  QVRESULT CopyToPc(StringView name, StringView folder, StringView pc_path, DWORD flags);
  QVRESULT CopyToPhone(StringView name, StringView pc_path, StringView folder, DWORD flags);

 private:
  QVRESULT ReadInto(PhoneFileInfo& file, StringView folder, PhoneBuffer& buffer);

  mutable std::mutex mutex_;  // Keeps a Close from overtaking a Cancel.
  VEXU_SESSION session_ = nullptr;
};

// Keeps a listener on an open session, and must go before the session is closed. A listener that
// is refused just hears nothing.
template <class Listener>
class SessionListening {
 public:
  SessionListening(const PhoneFileSystem& files, Listener listener)
      : session_(files.handle()), listener_(listener), result_(Switch(listener_, true)) {}
  SessionListening(const SessionListening&) = delete;
  SessionListening& operator=(const SessionListening&) = delete;
  ~SessionListening() {
    if (Succeeded(result_)) Switch(listener_, false);
  }

  QVRESULT result() const { return result_; }

 private:
  QVRESULT Switch(CVEXUFSNotify* listener, bool on) const {
    return on ? listener->StartListening(session_) : listener->StopListening(session_);
  }
  QVRESULT Switch(IFSAPINotify* notify, bool on) const {
    return VEXURegisterFSNotifyIF(session_, on ? VEXU_REGISTER : VEXU_UNREGISTER, notify);
  }
  QVRESULT Switch(VEXU_PROGRESS_CALLBACK callback, bool on) const {
    return VEXURegisterFSCallback(session_, on ? VEXU_CALLBACK_ON : VEXU_CALLBACK_OFF, callback);
  }

  const VEXU_SESSION session_;
  const Listener listener_;
  const QVRESULT result_;
};

using ProgressListening = SessionListening<CVEXUFSNotify*>;
using ConnectionListening = SessionListening<IFSAPINotify*>;
using CallbackListening = SessionListening<VEXU_PROGRESS_CALLBACK>;

}  // namespace qvapi
