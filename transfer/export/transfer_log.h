// The transfer logs of file export (docs/transfer.md). Failures are thrown unless they are
// answered.
#pragma once

#include <map>

#include "transfer/common.h"

namespace qvapi {

// A file of a listing, which must outlive this.
struct IEFileRecord {
  const VEXUAPI_FILE_INFO* file;
  const VEXUAPI_FOLDER_CONTENT* folder;
  String local_path;  // Once it has been fetched.

  StringView name() const { return ViewOf(file->name); }
  StringView phone_folder() const { return ViewOf(folder->path); }
};

struct TransferDetails {
  String device_id;
  String transfer_start;
  String application_name;
};

// What the logs call a phone folder: its last component, without any extension.
String FolderNameOf(StringView phone_folder);

class CIEBaseLogger {
 public:
  // Starts a fresh log, or brings the details of a loaded one up to date.
  void OpenLog(const TransferDetails& details);

 protected:
  // The folder name and the file name, both folded.
  using FileKey = std::pair<String, String>;
  static FileKey KeyOf(const IEFileRecord& record);

  // A loaded log can have a file more than once, under folders of one name.
  struct LoggedFile {
    XmlNode first;
    XmlNode last;
  };

  void Index(const FileKey& key, const XmlNode& element);

  // Adds the record's element, and its folder's with `folder_attributes` in front if that is new.
  XmlNode AddFileElement(const IEFileRecord& record,
                         std::span<const XmlAttribute> folder_attributes);
  static void Describe(const XmlNode& element, const IEFileRecord& record);

  CXMLParser parser_;
  LogSkeleton skeleton_;
  std::map<String, XmlNode> folders_;  // The first of each folded name.
  std::map<FileKey, LoggedFile> files_;
};

// The log on the PC, which grows from find to find.
class CLogWriter : public CIEBaseLogger {
 public:
  explicit CLogWriter(String path) : path_(std::move(path)) {}

  // QV_ERR_FILE_NOT_FOUND for a log that is missing or does not parse.
  QVRESULT Load();
  bool is_loaded() const { return static_cast<bool>(parser_.document()); }
  bool HasKnownVersion() const;

  // Whether the file is logged with its size, and has not been modified since.
  bool IsUnchanged(const IEFileRecord& record) const;

  // From here on the local paths are listed too, in place of those of an earlier find.
  void KeepPreviousTransfer();

  void AddFolderListing(const IEFileRecord& record);
  QVRESULT SaveToComputer() const;

 private:
  const String path_;
  bool keep_previous_ = false;
  XmlNode previous_transfer_;
};

// The log of one find for one memory of the phone.
class CTQXWriter : public CIEBaseLogger {
 public:
  void AddFolderListing(const IEFileRecord& record);
  QVRESULT SaveToDevice(PhoneFileSystem& files, StringView folder, StringView transfer_start) const;
};

}  // namespace qvapi
