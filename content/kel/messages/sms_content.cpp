// Listing and reading.
#include "content/kel/messages/sms_content.h"

#include <algorithm>

#include "content/core/items/arrays.h"
#include "content/core/items/dates.h"
#include "content/core/items/validation.h"
#include "content/kel/conversion.h"
#include "content/kel/messages/sms_coding.h"

namespace qvapi {
namespace {

// Two drafts segments without a reference belong together when the phone stored them this close.
constexpr uint64_t kDraftSegmentsApart = 30'000'000;  // 3 seconds, in FILETIME units.

uint64_t Ticks(FILETIME time) { return uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime; }

// A segment's stored file, decoded.
struct DecodedSegment {
  String name;
  SmsRecord record;
  String header_address;
};

// Appends the segment's text, and answers the bits that tell its coding.
DWORD AppendText(const SmsRecord& record, Bytes& text) {
  if (record.user_data.empty()) return 0;
  switch (SmsDcsAlphabet(record.data_coding_scheme)) {
    case SmsAlphabet::kGsm7: {
      // An escape and its extension code make one character.
      const String characters = SmsGsm7ToUcs2(record.user_data);
      ByteWriter writer;
      writer.Utf16(characters);
      const ByteView bytes = writer.view();
      text.insert(text.end(), bytes.begin(), bytes.end());
      return CA_MESSAGE_BODY_TEXT | CA_MESSAGE_CODING_GSM7;
    }
    case SmsAlphabet::kUcs2:
      text.insert(text.end(), record.user_data.begin(), record.user_data.end());
      return CA_MESSAGE_BODY_TEXT | CA_MESSAGE_CODING_UCS2;
    case SmsAlphabet::k8Bit:
      text.insert(text.end(), record.user_data.begin(), record.user_data.end());
      return CA_MESSAGE_BODY_BINARY | CA_MESSAGE_CODING_8BIT;
  }
  return 0;
}

// The header's address wins over the PDU's, which the placeholder leaves without one.
String AddressOf(const DecodedSegment& segment) {
  if (!segment.header_address.empty()) return segment.header_address;
  const String& number = segment.record.address.number;
  return number == kPlaceholderNumber ? String() : number;
}

// The message that the segments make, which the first one describes.
Owned<CA_DATA_MESSAGE> MakeMessage(const std::vector<DecodedSegment>& segments) {
  const DecodedSegment& first = segments.front();
  Owned<CA_DATA_MESSAGE> message;
  Bytes text;
  DWORD coding = 0;
  for (const DecodedSegment& segment : segments) {
    const DWORD bits = AppendText(segment.record, text);
    if (&segment == &first) coding = bits;
  }
  message->status = coding | DWORD{ReadStatus(first.name)} << CA_MESSAGE_STATE_SHIFT |
                    static_cast<DWORD>(first.record.type) << CA_MESSAGE_TYPE_SHIFT;
  if (!text.empty()) AssignBytes(*message, text);
  if (const String address = AddressOf(first); !address.empty()) {
    CA_MESSAGE_ADDRESS& entry = AllocArray(message->addresses, message->address_count, 1)[0];
    entry = {CA_MESSAGE_ADDRESS_SIZE, CA_MESSAGE_ADDRESS_NUMBER, NewBstr(address)};
  }
  message->date = ParseNameTime(first.name);
  UpdateDateTimeStamp(message->date);
  return message;
}

}  // namespace

QVRESULT CKelFtSMSContent::GetFolderType(DWORD folder_id, DWORD& type) {
  if (!files().is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  type = folder_table().Get(folder_id).type_word;
  return QV_OK;
}

// ---- Listing.

CKelFtCommon::FindPlan CKelFtSMSContent::PlanFind(DWORD folder_number) const {
  switch (folder_number) {
    case CA_MESSAGE_FOLDER_INBOX:
      return {VEXU_FIND_FRESH, Refresh::kAlways};
    case CA_MESSAGE_FOLDER_ARCHIVE:
    case CA_MESSAGE_FOLDER_DRAFTS:
      return {VEXU_FIND_FRESH, Refresh::kNever};
    default:
      return IsUserFolderNumber(folder_number) ? FindPlan{VEXU_FIND_FRESH, Refresh::kNever}
                                               : FindPlan{VEXU_FIND_CACHED, Refresh::kWhenStale};
  }
}

std::vector<ListedMessage> CKelFtSMSContent::ListMessages(DWORD folder_number,
                                                          bool report_progress) {
  constexpr uint64_t kProgressEveryMs = 1500;
  struct Found {
    String name;
    StoredName parsed;
    FILETIME modified;
  };
  std::vector<Found> found;
  std::vector<SmsSegmentLabel> labels;
  WalkFolder(folder_number, {report_progress, kProgressEveryMs},
             [&](String name, const PhoneFileInfo& file) {
               StoredName parsed = ParseStoredName(name, MessageKind::kSms);
               labels.push_back(parsed.segment);
               found.push_back({std::move(name), parsed, file.modified});
             });

  // The drafts keep segments that the phone has given no reference; their times tell them apart.
  SmsSegmentAffinity affinity;
  if (folder_number == CA_MESSAGE_FOLDER_DRAFTS) {
    affinity = [&](size_t first, size_t candidate) {
      if (labels[candidate].reference != 0) return true;
      const uint64_t a = Ticks(found[first].modified);
      const uint64_t b = Ticks(found[candidate].modified);
      return (a > b ? a - b : b - a) < kDraftSegmentsApart;
    };
  }

  std::vector<ListedMessage> messages;
  for (const SmsSegmentGroup& group : GroupSmsSegments(labels, affinity)) {
    const Found& first = found[*std::min_element(group.begin(), group.end())];
    ListedMessage& message =
        messages.emplace_back(ListedMessage{.message_id = first.parsed.message_id,
                                            .status = first.parsed.status,
                                            .modified = first.modified});
    for (const size_t position : group) {
      message.files.push_back(found[position].name);
      message.message_ids.push_back(found[position].parsed.message_id);
    }
  }
  return messages;
}

QVRESULT CKelFtSMSContent::ReadListed(DWORD folder_number, const ListedMessage& message,
                                      ItemData data) {
  return DeliverRecord(GetContentType(), ReadFromFiles(folder_number, message.files), data);
}

// ---- Reading.

Success CKelFtSMSContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  if (!files().is_open()) ThrowError(QV_ERR_DEVICE_NOT_FOUND);
  RequireEmptySmsRecord(data);
  const Uid uid = ResolveUid(item);
  return ReadStoredOrFromPhone(item, uid, options, data, [&]() -> QVRESULT {
    const DWORD number = FolderNumberOfUid(uid);
    std::optional<Owned<CA_DATA_MESSAGE>> message;
    for (const auto& files : {ListedFiles(item, uid), FoundFiles(uid)}) {
      if (!message && files) CodeOfFailure([&] { message = ReadFromFiles(number, *files); });
    }
    if (!message) {
      if (uid == 0) ThrowError(QV_ERR_NOT_FOUND);
      message = ReadFromFiles(number, FindMessageFiles(number, uid));
    }
    DeliverRecord(GetContentType(), std::move(*message), data);
    MirrorRead(uid, data);
    return QV_OK;
  });
}

Owned<CA_DATA_MESSAGE> CKelFtSMSContent::ReadFromFiles(DWORD folder_number,
                                                       const std::vector<String>& files) {
  if (files.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
  std::vector<String> ordered = files;
  std::stable_sort(ordered.begin(), ordered.end(), [](const String& a, const String& b) {
    return ParseStoredName(a, MessageKind::kSms).segment.number <
           ParseStoredName(b, MessageKind::kSms).segment.number;
  });
  return ReadSegments(folder_number, ordered);
}

Owned<CA_DATA_MESSAGE> CKelFtSMSContent::ReadSegments(DWORD folder_number,
                                                      const std::vector<String>& files) {
  const bool single = files.size() == 1;
  std::vector<DecodedSegment> decoded;
  for (const String& name : files) {
    // A file that cannot be read, or is not a message file, breaks a long message; one whose PDU
    // does not decode only leaves a gap in it.
    const auto segment = [&]() -> std::optional<DecodedSegment> {
      const PhoneBuffer contents = ReadStoredFile(folder_number, name);
      MessageFile file;
      try {
        file = ReadMessageFile(contents.bytes());
      } catch (const Failure& failure) {
        if (failure.code() != QV_ERR_MESSAGE_UNREADABLE) throw;
        return std::nullopt;
      }
      DecodedSegment result{.name = name, .header_address = std::move(file.address)};
      if (SmsDecodePdu(result.record, file.pdu) != SmsResult::kOk) return std::nullopt;
      return result;
    };
    std::optional<DecodedSegment> result;
    if (single) {
      result = segment();
    } else if (Failed(CodeOfFailure([&] { result = segment(); }))) {
      ThrowError(QV_ERR_INVALID_PARAMETER);
    }
    if (result) decoded.push_back(std::move(*result));
  }
  if (decoded.empty()) ThrowError(QV_ERR_MESSAGE_UNREADABLE);
  return MakeMessage(decoded);
}

QVRESULT CKelFtSMSContent::CheckItemData(const ItemRef& item, ItemData data) {
  if (!files().is_open()) return QV_ERR_DEVICE_NOT_FOUND;
  const std::optional<CFolderIDData> folder = folder_table().Find(item.folder_id);
  if (!folder && item.folder_id != CA_MESSAGE_FOLDER_OUTBOX) return QV_ERR_INVALID_PARAMETER;
  return CodeOfFailure([&] {
    if (data.IsVersit()) return ValidateVersitItem(GetContentType(), data.As<CA_DATA_VERSIT>());
    const CA_DATA_MESSAGE& message = data.As<CA_DATA_MESSAGE>();
    if (!IsStoredSmsType(message.status)) return QV_ERR_INVALID_PARAMETER;
    return ValidateSmsData(message, folder ? folder->type_word : CA_MESSAGE_FOLDER_OUTBOX);
  });
}

}  // namespace qvapi
