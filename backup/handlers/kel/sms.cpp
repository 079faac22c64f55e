// The short messages of phones that reach them by numbered requests, copied as the phone's records,
// folder by folder. The user's folders are recreated by name.
#include <algorithm>
#include <map>

#include "backup/handlers/kel/pass.h"
#include "backup/handlers/kel/stored_records.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

constexpr DWORD kMessagesPart = 1;  // Value 1 of the notifications about messages.

// The phone's own folder that is never stored, and the folders that the records treat apart.
constexpr BYTE kHiddenFolder = RUQ_SMS_FOLDER_HIDDEN;
constexpr BYTE kLastOwnFolder = RUQ_SMS_FIRST_USER_FOLDER - 1;
constexpr BYTE kKeepsLocations = RUQ_SMS_FOLDER_TEMPLATES;  // Its messages keep their places.
constexpr BYTE kSentFolder = RUQ_SMS_FOLDER_SENT;
constexpr BYTE kReceivedFolder = RUQ_SMS_FOLDER_INBOX;

constexpr QVRESULT kFolderAlreadyGone = RUQ_SMS_STATUS_NOT_SENT;

// ---- Backup.

// The file counts these runs in a byte: a longer run keeps its first 255 bytes, so that the
// records behind it still read.
void WriteRun8(CFileAccess& file, ByteView bytes) {
  bytes = bytes.first(std::min<size_t>(bytes.size(), 0xFF));
  file.WriteByte(static_cast<BYTE>(bytes.size()));
  if (!bytes.empty()) file.WriteBytes(bytes);
}

void WriteRun32(CFileAccess& file, ByteView bytes) {
  file.WriteDWord(static_cast<DWORD>(bytes.size()));
  if (!bytes.empty()) file.WriteBytes(bytes);
}

ByteView Run(const BYTE* bytes, size_t count) { return {bytes, bytes ? count : 0}; }

void WriteMessage(CFileAccess& file, const RUQ_SMS_MESSAGE& message) {
  file.WriteWord(message.location);
  file.WriteBytes(ByteWriter()
                      .U8(message.type)
                      .U8(message.status)
                      .U8(message.first_octet)
                      .U8(message.reserved2)
                      .U8(message.scheme)
                      .U8(message.reference)
                      .view());
  WriteRun8(file, Run(message.time_stamp, message.time_stamp_length));
  WriteRun8(file, Run(message.kept1.bytes, message.kept1.length));
  file.WriteByte(message.date != nullptr);
  if (const CA_DATA_DATE* date = message.date) {
    file.WriteBytes(ByteWriter()
                        .U16(date->year)
                        .U8(date->month)
                        .U8(date->day)
                        .U8(date->hour)
                        .U8(date->minute)
                        .U8(date->second)
                        .U32(static_cast<DWORD>(date->zone_offset))
                        .U32(static_cast<DWORD>(date->period_offset))
                        .view());
  }
  file.WriteByte(message.slots[0].kind);
  WriteRun32(file, Run(message.slots[0].field, message.slots[0].length));
  file.WriteByte(message.slots[1].kind);
  WriteRun32(file, Run(message.slots[1].field, message.slots[1].length));
  WriteRun32(file, Run(message.kept2.bytes, message.kept2.length));
  file.WriteWord(message.user_data_length);
  WriteRun32(file, Run(message.user_data, message.user_data_size));
}

// Answers the number of messages written.
WORD BackUpFolder(KelPass& pass, BYTE code, std::span<const WORD> locations) {
  CFileAccess& file = pass.file();
  file.WriteByte(code);
  const uint64_t count_at = file.GetPosition();
  file.WriteWord(static_cast<WORD>(locations.size()));
  WORD written = 0;
  for (const WORD location : locations) {
    pass.handler().ThrowIfCancelled();
    RUQ_SMS_MESSAGE request = {.size = sizeof request, .location = location, .folder = code};
    const KelPass::Answer<RUQ_SMS_MESSAGE> message(pass, RUQ_MSG_SMS_READ, request);
    if (Succeeded(message.status)) {
      WriteMessage(file, *message);
      ++written;
      pass.ReportProgress(kMessagesPart);
    } else if (!(code == kKeepsLocations && message.raw == RUQ_SMS_STATUS_EMPTY_PLACE)) {
      pass.ReportFailure(message.status, kMessagesPart);
      ThrowIfFailed(CDEHandlerBase::FilterResult(message.status));
    }
  }
  if (written != locations.size()) file.RewriteAt(count_at, ByteWriter().U16(written).view());
  return written;
}

QVRESULT BackUpSms(KelPass& pass) {
  CFileAccess& file = pass.file();
  file.WriteByte(kRequestForm);
  const uint64_t named_at = file.GetPosition();
  file.WriteByte(0);
  const KelPass::Answer<RUQ_SMS_FOLDERS> folders(pass, RUQ_MSG_SMS_LIST_FOLDERS, {});
  if (Failed(folders.status)) return folders.status;
  const auto listed = AnsweredSpan(folders->folders, folders->folder_count);
  if (listed.empty()) return QV_ERR_NOT_FOUND;

  BYTE named = 0;
  for (const RUQ_SMS_FOLDER& folder : listed) {
    if (folder.code <= kLastOwnFolder) continue;
    file.WriteByte(folder.code);
    file.WriteString(folder.name ? folder.name : QVTEXT(""));
    ++named;
  }
  if (named) file.RewriteAt(named_at, ByteWriter().U8(named).view());
  pass.handler().ThrowIfCancelled();

  const uint64_t stored_at = file.GetPosition();
  file.WriteByte(0);
  pass.progress().InitProgressStep(100);
  BYTE stored = 0;
  for (const RUQ_SMS_FOLDER& folder : listed) {
    pass.handler().ThrowIfCancelled();
    if (folder.code == kHiddenFolder) continue;
    const RUQ_SMS_LOCATIONS request = {
        .size = sizeof request, .folder = folder.code, .selection = RUQ_SMS_ALL_LOCATIONS};
    const KelPass::Answer<RUQ_SMS_LOCATIONS> locations(pass, RUQ_MSG_SMS_LIST_LOCATIONS, request);
    // The phone's own status: the section is dropped, but the pass goes on.
    if (Failed(locations.status)) return locations.raw;
    const auto places = AnsweredSpan(locations->locations, locations->location_count);
    if (places.empty()) continue;
    BackUpFolder(pass, folder.code, places);
    ++stored;
  }
  if (stored) file.RewriteAt(stored_at, ByteWriter().U8(stored).view());
  return QV_OK;
}

// ---- Restore.

QVRESULT ClearMessages(KelPass& pass) {
  const KelPass::Answer<RUQ_SMS_FOLDERS> folders(pass, RUQ_MSG_SMS_LIST_FOLDERS, {});
  if (Failed(folders.status)) return folders.status;
  QVRESULT result = QV_OK;
  for (const RUQ_SMS_FOLDER& folder : AnsweredSpan(folders->folders, folders->folder_count)) {
    if (Failed(result)) break;
    pass.handler().ThrowIfCancelled();
    const RUQ_SMS_LOCATIONS request = {
        .size = sizeof request, .folder = folder.code, .selection = RUQ_SMS_ALL_LOCATIONS};
    const KelPass::Answer<RUQ_SMS_LOCATIONS> locations(pass, RUQ_MSG_SMS_LIST_LOCATIONS, request);
    if (Failed(locations.status)) return locations.raw;
    for (const WORD location : AnsweredSpan(locations->locations, locations->location_count)) {
      RUQ_SMS_DELETE deletion = {sizeof deletion, 0, folder.code, location};
      result = UnlessLost(MapKelStatus(pass.connection().Send(RUQ_MSG_SMS_DELETE, &deletion)));
    }
    // The hidden folder is the phone's own: it is emptied, but stays.
    if (folder.code > kLastOwnFolder && folder.code != kHiddenFolder) {
      RUQ_SMS_DELETE_FOLDER deletion = {sizeof deletion, folder.code};
      const QVRESULT raw = pass.connection().Send(RUQ_MSG_SMS_DELETE_FOLDER, &deletion);
      result = raw == kFolderAlreadyGone ? QV_OK : UnlessLost(MapKelStatus(raw));
    }
  }
  return result;
}

RUQ_SMS_BYTES RunOf(Bytes& bytes) {
  return {static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
}

class SmsRestore {
 public:
  SmsRestore(KelPass& pass, StoredMessages stored) : pass_(pass), stored_(std::move(stored)) {}

  QVRESULT Run() {
    pass_.progress().InitProgressStep(100);
    pass_.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kMessagesPart});
    // The phone was cleared for these, so a message that it refuses leaves out no other.
    QVRESULT result = CreateFolders();
    if (Succeeded(result)) {
      for (StoredFolder& folder : stored_.folders) {
        for (StoredMessage& message : folder.messages) {
          pass_.handler().ThrowIfCancelled();
          if (Failed(WriteMessage(folder.code, message))) result = QV_ERR_FAILED;
        }
      }
    }
    pass_.Report({.notify_class = DE_NOTIFY_END, .value1 = kMessagesPart});
    return result;
  }

 private:
  // A user folder goes back under the number that the phone gives it now.
  QVRESULT CreateFolders() {
    for (const auto& [code, name] : stored_.named) {
      pass_.handler().ThrowIfCancelled();
      if (code == kHiddenFolder) continue;  // The phone keeps it through the clearing.
      const Bstr text(name);
      RUQ_SMS_CREATE_FOLDER request = {sizeof request, code, text.get()};
      const KelPass::Answer<RUQ_SMS_CREATE_FOLDER> created(pass_, RUQ_MSG_SMS_CREATE_FOLDER,
                                                           request);
      if (Failed(created.status)) return created.status;
      codes_[code] = created->code;
    }
    return QV_OK;
  }

  BYTE CodeOf(BYTE stored) const {
    const auto found = codes_.find(stored);
    return found == codes_.end() ? stored : found->second;
  }

  QVRESULT WriteMessage(BYTE code, StoredMessage& message) {
    RUQ_SMS_MESSAGE record = {.size = sizeof record,
                              .location = code == kKeepsLocations ? message.location : WORD{0},
                              .folder = CodeOf(code),
                              .origin = code == kReceivedFolder ? RUQ_SMS_STORE_RECEIVED : BYTE{0},
                              .storage = code == kSentFolder ? BYTE{1} : message.flags[1]};
    record.type = message.flags[0];
    record.status = message.flags[1];
    record.first_octet = message.flags[2];
    record.reserved2 = message.flags[3];
    record.scheme = message.flags[4];
    record.reference = message.flags[5];
    record.time_stamp_length = static_cast<BYTE>(message.time_stamp.size());
    record.time_stamp = message.time_stamp.empty() ? nullptr : message.time_stamp.data();
    CA_DATA_DATE date{};
    if (message.date) {
      date = *message.date;
      date.size = 0;
      record.date = &date;
    }
    record.slots[0] = {message.party_kind, static_cast<DWORD>(message.party.size()),
                       message.party.empty() ? nullptr : message.party.data()};
    record.slots[1] = {message.centre_kind, static_cast<DWORD>(message.centre.size()),
                       message.centre.empty() ? nullptr : message.centre.data()};
    record.kept1 = RunOf(message.kept1);
    record.kept2 = RunOf(message.kept2);
    record.user_data_length = message.user_data_length;
    record.user_data_size = static_cast<DWORD>(message.user_data.size());
    record.user_data = message.user_data.empty() ? nullptr : message.user_data.data();

    const KelPass::Answer<RUQ_SMS_MESSAGE> written(pass_, RUQ_MSG_SMS_WRITE, record);
    if (Succeeded(written.status)) {
      pass_.ReportProgress(kMessagesPart);
      return QV_OK;
    }
    pass_.ReportFailure(written.status, kMessagesPart);
    return QV_ERR_FAILED;
  }

  KelPass& pass_;
  StoredMessages stored_;
  std::map<BYTE, BYTE> codes_;  // Of the user's folders: the stored number and the new one.
};

}  // namespace

namespace {

Bytes ReadRun(FieldReader& fields, uint64_t count) { return fields.Take(count); }

StoredMessage ReadMessage(FieldReader& fields) {
  StoredMessage message;
  message.location = fields.U16();
  for (BYTE& flag : message.flags) flag = fields.U8();
  message.time_stamp = ReadRun(fields, fields.U8());
  message.kept1 = ReadRun(fields, fields.U8());
  if (fields.U8() == 1) {
    CA_DATA_DATE& date = message.date.emplace(CA_DATA_DATE{});
    date.year = fields.U16();
    for (BYTE* part : {&date.month, &date.day, &date.hour, &date.minute, &date.second}) {
      *part = fields.U8();
    }
    date.zone_offset = static_cast<LONG>(fields.U32());
    date.period_offset = static_cast<LONG>(fields.U32());
  }
  message.party_kind = fields.U8();
  message.party = ReadRun(fields, fields.U32());
  message.centre_kind = fields.U8();
  message.centre = ReadRun(fields, fields.U32());
  message.kept2 = ReadRun(fields, fields.U32());
  message.user_data_length = fields.U16();
  message.user_data = ReadRun(fields, fields.U32());
  return message;
}

}  // namespace

StoredMessages ReadStoredMessages(CFileAccess& file) {
  FieldReader fields = file.Fields();
  StoredMessages stored;
  for (BYTE named = fields.U8(); named > 0; --named) {
    const BYTE code = fields.U8();
    stored.named.emplace_back(code, fields.Text());
  }
  for (BYTE count = fields.U8(); count > 0; --count) {
    StoredFolder& folder = stored.folders.emplace_back(StoredFolder{.code = fields.U8()});
    for (WORD messages = fields.U16(); messages > 0; --messages) {
      folder.messages.push_back(ReadMessage(fields));
    }
  }
  return stored;
}

QVRESULT BackUpMessages(KelPass& pass) {
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kMessagesPart});
  const QVRESULT result = CodeOfFailure([&] { return BackUpSms(pass); });
  pass.ReportFailure(result, kMessagesPart);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = kMessagesPart});
  if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
  return result;
}

QVRESULT RestoreMessages(KelPass& pass) {
  // The whole section is read before the messages are cleared.
  StoredMessages stored = ReadStoredMessages(pass.file());
  const QVRESULT cleared = ClearMessages(pass);
  if (Failed(cleared)) return cleared;
  return SmsRestore(pass, std::move(stored)).Run();
}

}  // namespace qvapi
