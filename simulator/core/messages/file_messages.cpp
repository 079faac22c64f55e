#include "simulator/core/messages/file_messages.h"

#include <algorithm>

#include "simulator/core/calls/calls.h"
#include "simulator/core/files/phone_files.h"
#include "simulator/core/messages/message_notifications.h"
#include "simulator/core/messages/mms_header.h"
#include "simulator/core/octets.h"

namespace qvsim {
namespace {

// The folders of a new phone that keeps its messages as files.
const ProfileValues kMessageFolders(
    "kel-files",
    {
        {"folders.messages",
         R"(C:\predefmessages\1, C:\predefmessages\2, C:\predefmessages\3, C:\predefmessages\4, )"
         R"(C:\predefmessages\5, C:\predefmessages\6, C:\predefmessages\exchange)"},
        {"messages.support.0xAA03", 0x300},
        {"messages.format", 1},
    });

constexpr char kSchema[] = R"(
  CREATE TABLE IF NOT EXISTS file_message_serials (serial INTEGER PRIMARY KEY AUTOINCREMENT);
)";

constexpr BYTE kOutbox = 2;
constexpr BYTE kSent = 3;
constexpr BYTE kLastPredefined = 6;
constexpr BYTE kFirstUserCode = 7;
constexpr WCHAR kExchange[] = QVTEXT("exchange");
constexpr WCHAR kPlaceholder[] = QVTEXT("+99956789123456789123");
constexpr size_t kHeaderSize = 176;
constexpr size_t kHeaderAddressOffset = 94;
constexpr size_t kHeaderAddressUnits = 40;
constexpr size_t kExchangeNameSize = 42;
constexpr int64_t kSeconds1970To1980 = 315'532'800;
// The phone keeps the names of the user's folders among its message settings, one "code=name" line
// for each, so that they travel with the settings in its own backup.
constexpr WCHAR kUserFolderNames[] =
    QVTEXT(R"(predefhiddenfolder\umo_msg_platform\settings\folders.cfg)");

String Hex(uint64_t value, size_t width) { return qvapi::ToLowerAscii(qvapi::ToHex(value, width)); }

std::optional<uint64_t> HexAt(StringView text, size_t position, size_t width) {
  if (position + width > text.size()) return std::nullopt;
  return qvapi::ParseUnsigned(text.substr(position, width), 16);
}

uint64_t RequiredHex(StringView text, size_t position, size_t width) {
  const auto value = HexAt(text, position, width);
  if (!value) Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  return *value;
}

// The exchange names that the PC writes. Refuses one that is not such a name.
MessageFileFields ParseExchangeName(StringView name) {
  if (name.size() < kExchangeNameSize) Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  MessageFileFields fields{.kind = name[20]};
  if (fields.kind != kSmsKind && fields.kind != kMmsKind) Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  fields.folder = static_cast<BYTE>(RequiredHex(name, 6, 2));
  fields.seconds = static_cast<uint32_t>(RequiredHex(name, 8, 8));
  fields.status = static_cast<BYTE>(RequiredHex(name, 25, 1));
  if (fields.kind == kSmsKind) {
    fields.reference = static_cast<BYTE>(RequiredHex(name, 18, 2));
    fields.count = static_cast<BYTE>(RequiredHex(name, 32, 2));
    fields.number = static_cast<BYTE>(RequiredHex(name, 34, 2));
  } else {
    fields.count = fields.number = 0;
  }
  const StringView address = name.substr(kExchangeNameSize);
  if (address != kPlaceholder) fields.address = address.substr(0, kHeaderAddressUnits);
  return fields;
}

// An international number, with or without its "+".
bool SameNumber(StringView a, StringView b) {
  const auto digits = [](StringView number) {
    return number.starts_with('+') ? number.substr(1) : number;
  };
  return qvapi::EqualsIgnoreCase(digits(a), digits(b));
}

// The name tells the segment and its sender or recipient as the PDU does.
void CheckSmsAgainstName(const MessageFileFields& fields, const ParsedSms& sms) {
  const bool matches = sms.concatenation ? (*sms.concatenation)[0] == fields.reference &&
                                               (*sms.concatenation)[1] == fields.count &&
                                               (*sms.concatenation)[2] == fields.number
                                         : fields.count <= 1 && fields.number <= 1;
  if (!matches || (sms.is_submit && sms.reference != fields.reference)) {
    Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  }
  const bool alphanumeric = sms.address.find('?') != String::npos;
  if (!fields.address.empty() && !alphanumeric && !SameNumber(fields.address, sms.address)) {
    Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  }
}

// Refuses a file whose message does not parse, or that its name does not describe.
void CheckExchangeFile(const MessageFileFields& fields, ByteView pdu) {
  std::optional<ParsedSms> sms;
  try {
    if (fields.kind == kSmsKind) {
      sms = ParseSmsPdu(pdu);
    } else {
      ReadMmsHeader(AsChars(pdu));
    }
  } catch (const Refusal&) {
    Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  }
  if (sms) CheckSmsAgainstName(fields, *sms);
}

FILETIME FileTimeOf(uint32_t seconds) { return ToFileTime(seconds + kSeconds1970To1980); }

// ---- SMS PDUs, as the phone reads them.

String ReadSemiOctets(ByteView digits, size_t count) {
  constexpr char kDigits[] = "0123456789*#abc?";
  String number;
  for (size_t index = 0; index < count; ++index) {
    const BYTE octet = digits[index / 2];
    number += static_cast<WCHAR>(kDigits[index % 2 == 0 ? octet & 0xF : octet >> 4]);
  }
  return number;
}

}  // namespace

ParsedSms ParseSmsPdu(ByteView pdu) {
  constexpr BYTE kTypeMask = 0x03;
  constexpr BYTE kSubmit = 0x01;
  constexpr BYTE kDeliver = 0x00;
  constexpr BYTE kHeaderIndicator = 0x40;
  constexpr BYTE kValidityMask = 0x18;
  constexpr BYTE kAlphanumeric = 0x50;

  ParsedSms sms;
  sms.first_octet = TakeFront(pdu, 1)[0];
  const BYTE type = sms.first_octet & kTypeMask;
  if (type != kSubmit && type != kDeliver) Refuse(QV_ERR_BAD_FILE_FORMAT);
  sms.is_submit = type == kSubmit;
  if (sms.is_submit) sms.reference = TakeFront(pdu, 1)[0];

  const BYTE digits = TakeFront(pdu, 1)[0];
  const BYTE address_type = TakeFront(pdu, 1)[0];
  const ByteView address = TakeFront(pdu, (digits + 1) / 2);
  if ((address_type & 0x70) == kAlphanumeric) {
    sms.address = FromUtf8(std::string(address.size(), '?'));
  } else {
    sms.address = ReadSemiOctets(address, digits);
    if ((address_type & 0x70) == 0x10) sms.address.insert(0, 1, '+');
  }

  TakeFront(pdu, 1);  // The protocol identifier.
  sms.scheme = TakeFront(pdu, 1)[0];
  if (!sms.is_submit) {
    TakeFront(pdu, 7);  // The service centre's time stamp.
  } else {
    switch (sms.first_octet & kValidityMask) {
      case 0x10:
        TakeFront(pdu, 1);
        break;
      case 0x08:
      case 0x18:
        TakeFront(pdu, 7);
        break;
    }
  }
  sms.user_data_length = TakeFront(pdu, 1)[0];
  const bool septets = (sms.scheme & 0x0C) == 0;
  const size_t octets = septets ? (sms.user_data_length * 7 + 7) / 8 : sms.user_data_length;
  const ByteView data = TakeFront(pdu, octets);
  if (!pdu.empty()) Refuse(QV_ERR_BAD_FILE_FORMAT);
  sms.user_data.assign(data.begin(), data.end());
  if ((sms.first_octet & kHeaderIndicator) && !data.empty()) {
    ByteView header = data.subspan(1, std::min<size_t>(data[0], data.size() - 1));
    while (header.size() >= 2) {
      const BYTE identifier = header[0];
      const ByteView element = TakeFront(header, 2 + header[1]).subspan(2);
      if (identifier == 0 && element.size() == 3) {
        sms.concatenation = {element[0], element[1], element[2]};
      }
    }
  }
  return sms;
}

FileMessageStore::FileMessageStore(Phone& phone) : phone_(phone) {
  phone_.database().Execute(kSchema);
  if (!Serves()) return;
  PhoneFiles& files = phone_.files();
  for (BYTE code = 1; code <= kLastPredefined; ++code) files.CreateFolders(FolderPath(code));
  files.CreateFolders(MessagesFolder() + kExchange);
}

bool FileMessageStore::Serves() const {
  const Profile profile = phone_.profile();
  return phone_.IsFeaturePhone() && profile.Text("property.BQAPI_MSGServer") == QVTEXT("1");
}

String FileMessageStore::MessagesFolder() const {
  return phone_.profile().Text("folder.Messages", QVTEXT(R"(C:\predefmessages\)"));
}

String FileMessageStore::UserFolderNamesPath() const {
  return phone_.profile().Text("folder.SystemDrive", QVTEXT(R"(C:\)")) + kUserFolderNames;
}

std::map<BYTE, String> FileMessageStore::UserFolders() {
  std::map<BYTE, String> folders;
  PhoneFiles& files = phone_.files();
  const String path = UserFolderNamesPath();
  if (!files.Exists(path)) return folders;
  const Bytes bytes = files.Read(path);
  const String text =
      FromUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  for (const StringView line : qvapi::Split(text, '\n')) {
    const size_t equals = line.find('=');
    if (equals == StringView::npos || equals == 0 || equals + 1 == line.size()) continue;
    const std::optional<uint64_t> code = qvapi::ParseUnsigned(line.substr(0, equals));
    if (code && *code > kLastPredefined && *code <= 0xFF) {
      folders.emplace(static_cast<BYTE>(*code), String(line.substr(equals + 1)));
    }
  }
  return folders;
}

void FileMessageStore::PutUserFolders(const std::map<BYTE, String>& folders) {
  std::string text;
  for (const auto& [code, name] : folders) text += std::to_string(code) + "=" + ToUtf8(name) + "\n";
  const String path = UserFolderNamesPath();
  phone_.files().CreateFolders(path.substr(0, path.rfind('\\')));
  phone_.files().Put(path, ToBytes(text));
}

String FileMessageStore::FolderPath(BYTE code) const {
  return MessagesFolder() + (code <= kLastPredefined ? qvapi::ToDecimal(code) : Hex(code, 0));
}

// ---- Folders.

std::vector<std::pair<BYTE, String>> FileMessageStore::Folders() {
  if (!Serves()) Refuse(RUQ_FT_STATUS_NOT_SUPPORTED);
  constexpr const WCHAR* kNames[] = {QVTEXT("Inbox"),   QVTEXT("Outbox"), QVTEXT("Sent"),
                                     QVTEXT("Archive"), QVTEXT("Drafts"), QVTEXT("Templates")};
  std::vector<std::pair<BYTE, String>> folders;
  for (BYTE code = 1; code <= kLastPredefined; ++code) folders.emplace_back(code, kNames[code - 1]);
  std::ranges::copy(UserFolders(), std::back_inserter(folders));
  return folders;
}

BYTE FileMessageStore::CreateFolder(StringView name, BYTE chosen) {
  const auto lock = phone_.Lock();
  if (!phone_.profile().Flag("messages.user_folders", true)) Refuse(RUQ_FT_STATUS_NOT_SUPPORTED);
  if (name.empty()) Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  BYTE code = chosen == 0 ? kFirstUserCode : chosen;
  for (const auto& [taken, existing] : Folders()) {
    if (qvapi::EqualsIgnoreCase(existing, name)) Refuse(RUQ_FT_STATUS_FOLDER_REFUSED);
    if (taken == code) {
      if (chosen != 0) Refuse(RUQ_FT_STATUS_FOLDER_REFUSED);
      ++code;
    }
  }
  if (code <= kLastPredefined) Refuse(RUQ_FT_STATUS_FULL);
  phone_.files().CreateFolders(FolderPath(code));
  std::map<BYTE, String> folders = UserFolders();
  folders.emplace(code, name);
  PutUserFolders(folders);
  return code;
}

void FileMessageStore::DeleteFolder(BYTE code) {
  const auto lock = phone_.Lock();
  if (code <= kLastPredefined) Refuse(RUQ_FT_STATUS_FOLDER_REFUSED);
  std::map<BYTE, String> folders = UserFolders();
  if (folders.erase(code) == 0) Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  PutUserFolders(folders);
  PhoneFiles& files = phone_.files();
  for (const FileEntry& entry : files.List(FolderPath(code))) {
    entry.is_folder ? files.DeleteFolder(entry.path) : files.Delete(entry.path);
  }
  files.DeleteFolder(FolderPath(code));
}

void FileMessageStore::RenameFolder(BYTE code, StringView name) {
  const auto lock = phone_.Lock();
  for (const auto& [other, existing] : Folders()) {
    if (other != code && qvapi::EqualsIgnoreCase(existing, name)) {
      Refuse(RUQ_FT_STATUS_FOLDER_REFUSED);
    }
  }
  std::map<BYTE, String> folders = UserFolders();
  const auto found = folders.find(code);
  if (code <= kLastPredefined || name.empty() || found == folders.end()) {
    Refuse(RUQ_FT_STATUS_BAD_REQUEST);
  }
  found->second = name;
  PutUserFolders(folders);
}

// ---- Messages.

String FileMessageStore::StoredName(DWORD message_id, const MessageFileFields& fields) {
  const bool sms = fields.kind == kSmsKind;
  return Concat(Hex(message_id, 8), Hex(fields.seconds, 8), QVTEXT("00"),
                Hex(sms ? fields.reference : 0, 2), String(1, fields.kind), QVTEXT("10000"),
                Hex(fields.status, 1), QVTEXT("000000"), Hex(sms ? fields.count : 0, 2),
                Hex(sms ? fields.number : 0, 2), QVTEXT("00000"));
}

Bytes FileMessageStore::MessageFile(ByteView pdu, StringView address) {
  Bytes file(kHeaderSize);
  const auto put = [&](size_t offset, uint64_t value, size_t width) {
    for (size_t i = 0; i < width; ++i)
      file[offset + i] = static_cast<BYTE>(value >> 8 * (width - 1 - i));
  };
  put(0, 2, 2);
  put(4, pdu.size(), 4);
  put(8, kHeaderSize + pdu.size(), 4);
  for (size_t unit = 0; unit < std::min(address.size(), kHeaderAddressUnits); ++unit) {
    put(kHeaderAddressOffset + 2 * unit, address[unit], 2);
  }
  file.insert(file.end(), pdu.begin(), pdu.end());
  return file;
}

DWORD FileMessageStore::Put(const MessageFileFields& fields, ByteView pdu, StringView subfolder) {
  const auto lock = phone_.Lock();
  const auto id = static_cast<DWORD>(
      phone_.database().Insert("INSERT INTO file_message_serials DEFAULT VALUES"));
  String folder = FolderPath(fields.folder);
  if (!subfolder.empty()) folder = Concat(folder, QVTEXT("\\"), subfolder);
  FileDetails details;
  if (fields.seconds != 0) details.modified = FileTimeOf(fields.seconds);
  phone_.files().Put(Concat(folder, QVTEXT("\\"), StoredName(id, fields)),
                     MessageFile(pdu, fields.address), details);
  return id;
}

std::optional<StoredMessage> FileMessageStore::Parse(StringView folder, StringView name) {
  const auto id = HexAt(name, 0, 8);
  if (!id || name.size() < 37) return std::nullopt;
  StoredMessage message{.message_id = static_cast<DWORD>(*id),
                        .path = Concat(folder, QVTEXT("\\"), name)};
  message.fields.kind = name[20];
  message.fields.seconds = static_cast<uint32_t>(HexAt(name, 8, 8).value_or(0));
  message.fields.reference = static_cast<BYTE>(HexAt(name, 16, 4).value_or(0));
  message.fields.status = static_cast<BYTE>(HexAt(name, 26, 1).value_or(0));
  message.fields.count = static_cast<BYTE>(HexAt(name, 33, 2).value_or(0));
  message.fields.number = static_cast<BYTE>(HexAt(name, 35, 2).value_or(0));
  return message;
}

std::vector<StoredMessage> FileMessageStore::Messages(BYTE code) {
  const auto lock = phone_.Lock();
  std::vector<StoredMessage> messages;
  PhoneFiles& files = phone_.files();
  const String path = FolderPath(code);
  if (!files.Exists(path)) return messages;
  const auto take = [&](const String& folder) {
    for (const FileEntry& entry : files.List(folder)) {
      if (entry.is_folder) continue;
      if (auto message = Parse(folder, entry.name)) {
        message->fields.folder = code;
        messages.push_back(std::move(*message));
      }
    }
  };
  take(path);
  for (const FileEntry& entry : files.List(path)) {
    if (entry.is_folder) take(Concat(path, QVTEXT("\\"), entry.name));
  }
  return messages;
}

// The phone gives the segments of a long message ids close together as it files them: for each
// number, the segment of the same reference and count whose id is nearest, and fewer than the count
// away.
std::vector<StoredMessage> FileMessageStore::Segments(DWORD message_id) {
  for (const auto& [code, name] : Folders()) {
    const std::vector<StoredMessage> stored = Messages(code);
    const auto named = std::find_if(stored.begin(), stored.end(), [&](const StoredMessage& m) {
      return m.message_id == message_id;
    });
    if (named == stored.end()) continue;
    const MessageFileFields& fields = named->fields;
    if (fields.kind != kSmsKind || fields.count <= 1) return {*named};
    const auto distance = [&](const StoredMessage& m) {
      return m.message_id > message_id ? m.message_id - message_id : message_id - m.message_id;
    };
    std::map<BYTE, const StoredMessage*> nearest;
    for (const StoredMessage& message : stored) {
      if (message.fields.reference != fields.reference || message.fields.count != fields.count ||
          distance(message) >= fields.count) {
        continue;
      }
      const StoredMessage*& chosen = nearest[message.fields.number];
      if (!chosen || distance(message) < distance(*chosen)) chosen = &message;
    }
    std::vector<StoredMessage> segments;
    for (const auto& [number, message] : nearest) segments.push_back(*message);
    return segments;
  }
  Refuse(RUQ_FT_STATUS_BAD_REQUEST);
}

void FileMessageStore::DeleteMessage(DWORD message_id) {
  const auto lock = phone_.Lock();
  for (const StoredMessage& segment : Segments(message_id)) phone_.files().Delete(segment.path);
}

void FileMessageStore::MarkRead(DWORD message_id) {
  const auto lock = phone_.Lock();
  PhoneFiles& files = phone_.files();
  for (const StoredMessage& segment : Segments(message_id)) {
    String path = segment.path;
    const size_t name = path.rfind('\\') + 1;
    if (path[name + 26] == '5') continue;
    const FileEntry entry = files.File(path);
    const Bytes contents = files.Read(path);
    files.Delete(path);
    path[name + 26] = '5';
    files.Put(path, contents, {.modified = entry.modified});
  }
}

namespace {

void RaiseFolderEvent(const Phone& phone, WCHAR kind, BYTE event, DWORD message_id) {
  const RUQ_FT_FOLDER_EVENT record{.size = sizeof record,
                                   .store = kind == kSmsKind ? RUQ_FT_STORE_SMS : RUQ_FT_STORE_MMS,
                                   .event = event,
                                   .message_id = message_id};
  RaiseNotification(phone, RUQ_NTF_FT_FOLDER_EVENT, &record);
}

}  // namespace

DWORD FileMessageStore::Receive(const MessageFileFields& fields, ByteView pdu) {
  constexpr BYTE kArrived = 1;
  const DWORD id = Put(fields, pdu);
  RaiseFolderEvent(phone_, fields.kind, kArrived, id);
  return id;
}

void FileMessageStore::ReportStatus(WCHAR kind, DWORD message_id) {
  RaiseFolderEvent(phone_, kind, RUQ_FT_EVENT_STATUS_REPORT, message_id);
}

void FileMessageStore::RaiseStoreEvent() {
  const RUQ_FT_MESSAGE_EVENT record{.size = sizeof record};
  RaiseNotification(phone_, RUQ_NTF_FT_MESSAGE_EVENT, &record);
}

BYTE FileMessageStore::NextReference() {
  if (const DWORD chosen = phone_.profile().Word("messages.reference")) {
    return static_cast<BYTE>(chosen);
  }
  const int64_t serial =
      phone_.database().Insert("INSERT INTO file_message_serials DEFAULT VALUES");
  return static_cast<BYTE>(serial % 255 + 1);
}

void FileMessageStore::Import() {
  const auto lock = phone_.Lock();
  PhoneFiles& files = phone_.files();
  const String exchange = MessagesFolder() + kExchange;
  std::vector<BYTE> folders;
  for (const auto& [code, name] : Folders()) folders.push_back(code);

  // Everything is checked before anything is filed.
  struct Incoming {
    String path;
    MessageFileFields fields;
    Bytes pdu;
  };
  std::vector<Incoming> incoming;
  for (const FileEntry& entry : files.List(exchange)) {
    if (entry.is_folder) continue;
    Incoming file{entry.path, {}, files.Read(entry.path)};
    Record({"exchange file", phone_.id(), entry.path, {{"data", file.pdu}}});
    file.fields = ParseExchangeName(entry.name);
    if (std::find(folders.begin(), folders.end(), file.fields.folder) == folders.end()) {
      Refuse(RUQ_FT_STATUS_FOLDER_REFUSED);
    }
    CheckExchangeFile(file.fields, file.pdu);
    incoming.push_back(std::move(file));
  }
  for (Incoming& file : incoming) {
    if (file.fields.folder == kOutbox) {
      Record({"sent message", phone_.id(), file.path, {{"pdu", file.pdu}}});
      file.fields.folder = kSent;
      file.fields.status = 2;
    }
    Put(file.fields, file.pdu);
    files.Delete(file.path);
  }
}

FileMessageStore& FileMessagesOf(Phone& phone) { return phone.Store<FileMessageStore>(); }

}  // namespace qvsim
