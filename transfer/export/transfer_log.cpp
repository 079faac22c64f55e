#include "transfer/export/transfer_log.h"

#include "frame/date_time.h"
#include "frame/pc_file.h"

namespace qvapi {
namespace {

constexpr StringView kVersionAttribute = QVTEXT("version");
constexpr StringView kVersion = QVTEXT("1.0");
constexpr StringView kStartAttribute = QVTEXT("transfer-start");
constexpr StringView kFolderNameAttribute = QVTEXT("source-folder-name");
constexpr StringView kPreviousTransferElement = QVTEXT("previous-transfer");
constexpr size_t kMaxFolderName = 255;

String ComputerNameVariable() {
  WCHAR name[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(QVTEXT("COMPUTERNAME"), name, MAX_PATH);
  return String(name, length < MAX_PATH ? length : 0);
}

String MemoryTypeLabel(StringView memory_type) {
  return EqualsIgnoreCase(memory_type, QVTEXT("Dev")) ? QVTEXT("Dev") : QVTEXT("Card");
}

}  // namespace

String FolderNameOf(StringView phone_folder) {
  while (phone_folder.starts_with('\\')) phone_folder.remove_prefix(1);
  if (phone_folder.ends_with('\\')) phone_folder.remove_suffix(1);
  return String(StemOf(SplitPcPath(phone_folder).name).substr(0, kMaxFolderName));
}

void CIEBaseLogger::OpenLog(const TransferDetails& details) {
  if (!parser_.document()) {
    skeleton_ = LogSkeleton::Create(parser_);
    SetLogAttribute(skeleton_.details, QVTEXT("device-id"), details.device_id);
    SetLogAttribute(skeleton_.details, kStartAttribute, details.transfer_start);
    SetLogAttribute(skeleton_.details, QVTEXT("storage-device-name"), ComputerNameVariable());
    SetLogAttribute(skeleton_.details, QVTEXT("storage-device-type"), QVTEXT("PC"));
    SetLogAttribute(skeleton_.details, QVTEXT("application-name"), details.application_name);
  }
  SetLogAttribute(skeleton_.details, kStartAttribute, details.transfer_start);
  SetLogAttribute(skeleton_.details, kVersionAttribute, kVersion);
}

CIEBaseLogger::FileKey CIEBaseLogger::KeyOf(const IEFileRecord& record) {
  return {ToLowerAscii(FolderNameOf(record.phone_folder())), ToLowerAscii(record.name())};
}

void CIEBaseLogger::Index(const FileKey& key, const XmlNode& element) {
  files_.try_emplace(key, LoggedFile{element}).first->second.last = element;
}

XmlNode CIEBaseLogger::AddFileElement(const IEFileRecord& record,
                                      std::span<const XmlAttribute> folder_attributes) {
  const FileKey key = KeyOf(record);
  XmlNode& folder = folders_[key.first];
  if (!folder) {
    folder = AddLogElement(skeleton_.folder_listings, kFolderListingElement);
    for (const auto& [name, value] : folder_attributes) SetLogAttribute(folder, name, value);
    SetLogAttribute(folder, kFolderNameAttribute, FolderNameOf(record.phone_folder()));
  }
  XmlNode element = AddLogElement(folder, kFileElement);
  Index(key, element);
  return element;
}

void CIEBaseLogger::Describe(const XmlNode& element, const IEFileRecord& record) {
  SetLogAttribute(element, kSourceNameAttribute, record.name());
  SetLogAttribute(element, kModifiedAttribute, FileTimeToIsoText(record.file->modified));
  SetLogAttribute(element, kSizeAttribute,
                  ToSignedDecimal(static_cast<int32_t>(record.file->size)));
}

QVRESULT CLogWriter::Load() {
  if (const QVRESULT result = parser_.LoadFile(path_); Failed(result)) return result;
  skeleton_ = LogSkeleton::Find(parser_);
  for (const XmlNode& folder : skeleton_.folder_listings.Select(kFolderListingElement)) {
    const auto folder_name = parser_.Attribute(folder, kFolderNameAttribute);
    if (!folder_name) continue;
    const String folder_key = ToLowerAscii(*folder_name);
    folders_.emplace(folder_key, folder);
    for (const XmlNode& file : folder.children()) {
      const auto name = parser_.Attribute(file, kSourceNameAttribute);
      if (name) Index({folder_key, ToLowerAscii(*name)}, file);
    }
  }
  return QV_OK;
}

bool CLogWriter::HasKnownVersion() const {
  return parser_.Attribute(skeleton_.details, kVersionAttribute) == kVersion;
}

bool CLogWriter::IsUnchanged(const IEFileRecord& record) const {
  const auto logged = files_.find(KeyOf(record));
  if (logged == files_.end()) return false;
  const XmlNode& element = logged->second.first;
  const auto size = parser_.Attribute(element, kSizeAttribute);
  if (size && static_cast<DWORD>(LeadingInteger(*size)) != record.file->size) return false;
  const auto time =
      ParseLoggedTime(parser_.Attribute(element, kModifiedAttribute).value_or(String()));
  return !time || FileTimeToUInt64(record.file->modified) <= *time;
}

void CLogWriter::KeepPreviousTransfer() {
  keep_previous_ = true;
  previous_transfer_ = skeleton_.root.SelectFirst(kPreviousTransferElement);
  previous_transfer_.RemoveChildren();
}

void CLogWriter::AddFolderListing(const IEFileRecord& record) {
  if (keep_previous_) {
    if (!previous_transfer_) {
      previous_transfer_ = AddLogElement(skeleton_.root, kPreviousTransferElement);
    }
    SetLogAttribute(AddLogElement(previous_transfer_, kFileElement), QVTEXT("path"),
                    record.local_path);
  }
  const auto logged = files_.find(KeyOf(record));
  Describe(logged == files_.end() ? AddFileElement(record, {}) : logged->second.last, record);
}

QVRESULT CLogWriter::SaveToComputer() const {
  const StringView folder = SplitPcPath(path_).folder;
  if (!folder.empty() && IsAbsentFromPc(path_)) CreatePcFolder(String(folder));
  return parser_.Save(path_);
}

void CTQXWriter::AddFolderListing(const IEFileRecord& record) {
  if (files_.contains(KeyOf(record))) return;
  const XmlAttribute folder_attributes[] = {
      {QVTEXT("transfer-direction"), QVTEXT("device-to-external")},
      {QVTEXT("memory-type"), MemoryTypeLabel(MemoryTypeOf(*record.folder))},
  };
  Describe(AddFileElement(record, folder_attributes), record);
}

QVRESULT CTQXWriter::SaveToDevice(PhoneFileSystem& files, StringView folder,
                                  StringView transfer_start) const {
  const String name = Concat(ComputerNameVariable(), QVTEXT("_"), transfer_start, QVTEXT(".tfr"));
  return UploadDocument(files, parser_, name, folder);
}

}  // namespace qvapi
