// Reading, writing, sending and deleting one message.
#include <algorithm>
#include <map>

#include "content/core/items/arrays.h"
#include "content/core/items/dates.h"
#include "content/core/items/validation.h"
#include "content/kel/conversion.h"
#include "content/kel/messages/sms_coding.h"
#include "content/kel/messages/sms_requests.h"
#include "frame/codecs/sms_pdu.h"
#include "frame/exports/result_sets.h"

namespace qvapi {
namespace {

constexpr size_t kLongestText = 0xFFFF;  // In bytes.

// ---- The parts of a uid.

BYTE AnnouncedCount(Uid uid) { return static_cast<BYTE>(HighWord(uid) >> 24); }
DWORD FolderNumberOf(Uid uid) { return HighWord(uid) & 0xFFFF; }
WORD ReferenceOf(Uid uid) { return static_cast<WORD>(LowWord(uid) >> 16); }
WORD LowestLocation(Uid uid) { return static_cast<WORD>(LowWord(uid)); }

// ---- Statuses, types and codings, between the phone's segments and the message's flags.

DWORD StatusOfStored(BYTE stored) {
  switch (stored) {
    case RUQ_SMS_STATUS_READ:
      return CA_MESSAGE_STATE_READ;
    case RUQ_SMS_STATUS_SENT:
    case RUQ_SMS_STATUS_SENT_TOO:
      return CA_MESSAGE_STATE_SENT;
    case RUQ_SMS_STATUS_UNREAD:
      return CA_MESSAGE_STATE_UNREAD;
    default:
      return CA_MESSAGE_STATE_DRAFT;
  }
}

DWORD TypeOfStored(BYTE type) {
  if (type == RUQ_SMS_TYPE_DELIVER) return CA_MESSAGE_TYPE_DELIVER;
  return type == RUQ_SMS_TYPE_SUBMIT ? CA_MESSAGE_TYPE_SUBMIT : 0;
}

// The data coding scheme of a stored segment. Some phones answer 2 for UCS-2, which a PDU would
// read as 7-bit.
BYTE SchemeOfStored(BYTE scheme) {
  constexpr BYTE kOtherUcs2Scheme = 0x02;
  return scheme == kOtherUcs2Scheme ? kSmsSchemeUcs2 : scheme;
}

DWORD CodingOfStored(BYTE scheme) {
  switch (SchemeOfStored(scheme)) {
    case kSmsSchemeGsm7:
      return CA_MESSAGE_CODING_GSM7 | CA_MESSAGE_BODY_TEXT;
    case kSmsSchemeUcs2:
      return CA_MESSAGE_CODING_UCS2 | CA_MESSAGE_BODY_TEXT;
    default:
      return 0;
  }
}

BYTE StorageOf(DWORD flags, bool received) {
  const DWORD state = flags & CA_MESSAGE_STATE_MASK;
  if (received) {
    return state == CA_MESSAGE_STATE_UNREAD ? RUQ_SMS_STATUS_UNREAD : RUQ_SMS_STATUS_READ;
  }
  return state == CA_MESSAGE_STATE_DRAFT ? RUQ_SMS_STATUS_UNSENT : RUQ_SMS_STATUS_READ;
}

// ---- Reading.

void RequireMessageRecord(ItemData data) {
  if (data.IsVersit()) {
    data.As<CA_DATA_VERSIT>();
  } else {
    data.As<CA_DATA_MESSAGE>();
  }
}

// The other party of a segment that the phone has answered.
std::optional<String> PartyOf(const RUQ_SMS_MESSAGE& answer) {
  for (const RUQ_SMS_ADDRESS& slot : answer.slots) {
    if (slot.kind != RUQ_SMS_SLOT_PARTY) continue;
    const auto address = SmsDecodeAddress(AnsweredSpan(slot.field, slot.length));
    if (!address || address->number.empty()) return std::nullopt;
    return address->number;
  }
  return std::nullopt;
}

CA_DATA_DATE DateOf(const RUQ_SMS_MESSAGE& answer) {
  CA_DATA_DATE date = kEmptyDate;
  const auto stamp = SmsDecodeTimeStamp(AnsweredSpan(answer.time_stamp, answer.time_stamp_length));
  if (stamp && stamp->utc.year != 0) {
    const CalendarTime& utc = stamp->utc;
    date = DateFromSystemTime({.wYear = static_cast<WORD>(utc.year),
                               .wMonth = static_cast<WORD>(utc.month),
                               .wDay = static_cast<WORD>(utc.day),
                               .wHour = static_cast<WORD>(utc.hour),
                               .wMinute = static_cast<WORD>(utc.minute),
                               .wSecond = static_cast<WORD>(utc.second)});
    UpdateDateTimeStamp(date);
  }
  if (answer.date && IsReadable(answer.date, sizeof(CA_DATA_DATE))) {
    date = *answer.date;
    date.size = CA_DATA_DATE_SIZE;
  }
  return date;
}

void TakeHeading(const RUQ_SMS_MESSAGE& answer, CA_DATA_MESSAGE& message) {
  if (const std::optional<String> party = PartyOf(answer)) {
    CA_MESSAGE_ADDRESS& address = AllocArray(message.addresses, message.address_count, 1)[0];
    address = {CA_MESSAGE_ADDRESS_SIZE, CA_MESSAGE_ADDRESS_NUMBER, NewBstr(*party)};
  }
  message.date = DateOf(answer);
  message.status =
      StatusOfStored(answer.status) | TypeOfStored(answer.type) | CodingOfStored(answer.scheme);
}

String TextOf(const RUQ_SMS_MESSAGE& answer) {
  const ByteView data = AnsweredSpan(answer.user_data, answer.user_data_size & 0xFFFF);
  const bool has_header = answer.first_octet & RUQ_SMS_HAS_HEADER;
  const size_t header_size = has_header && !data.empty() ? size_t{data[0]} + 1 : 0;
  const BYTE scheme = SchemeOfStored(answer.scheme);
  return SmsDecodeUserData(header_size, scheme, answer.user_data_length, data).text;
}

// ---- Writing.

StringView TextOfMessage(const CA_DATA_MESSAGE& message) {
  if (message.length > kLongestText) ThrowError(QV_ERR_INVALID_PARAMETER);
  const ByteView bytes = BytesOf(message);
  return {reinterpret_cast<const WCHAR*>(bytes.data()), bytes.size() / sizeof(WCHAR)};
}

// The address field of the message's first party; empty without one.
Bytes PartyField(const CA_DATA_MESSAGE& message) {
  const auto addresses = ReadableSpan(message.addresses, message.address_count);
  if (addresses.empty() || !IsReadableText(addresses.front().address)) return {};
  const SmsAddress party = SmsAddressOf(addresses.front().address);
  std::optional<Bytes> field = SmsEncodeAddress(party.number, party.type);
  if (!field) ThrowError(QV_ERR_INVALID_PARAMETER);
  return std::move(*field);
}

// A copy in the PC's local time, and its zone in quarter hours as a time stamp carries it.
std::pair<CalendarTime, BYTE> LocalStampTime(CA_DATA_DATE date) {
  ThrowIfFailed(ConvertMessageTime(date));
  const LONG zone = (date.zone_offset + date.period_offset) / 15;
  const auto zone_octet = static_cast<BYTE>(std::abs(zone) | (zone < 0 ? kSmsZoneWest : 0));
  return {{date.second, date.minute, date.hour, date.day, date.month, date.year}, zone_octet};
}

RUQ_SMS_ADDRESS Slot(BYTE kind, const Bytes& field) {
  return {kind, static_cast<DWORD>(field.size()),
          field.empty() ? nullptr : const_cast<BYTE*>(field.data())};
}

// The first failure, mapped; every segment is still tried.
class SegmentResults {
 public:
  void Add(QVRESULT status) {
    if (result_ == QV_OK) result_ = CKelRuqSMSContent::MapSmsPhoneResult(status);
  }
  QVRESULT result() const { return result_; }

 private:
  QVRESULT result_ = QV_OK;
};

}  // namespace

struct CKelRuqSMSContent::PreparedMessage {
  Bytes party;
  Bytes centre;
  BYTE validity = 0;
  BYTE scheme = kSmsSchemeGsm7;
  BYTE first_octet = RUQ_SMS_SINGLE;
  BYTE reference = 0;  // The message reference of each PDU.
  WORD joiner = 0;     // The reference that joins the segments, in each one's header.
  std::vector<SmsSegment> segments;
  DWORD status = 0;
  CA_DATA_DATE date = kEmptyDate;

  bool has_date() const { return date.year != 0; }
};

// ---- Finding a message.

CKelRuqSMSContent::Lookup CKelRuqSMSContent::FindMessageLocations(DWORD folder_number, Uid uid) {
  const BYTE code = ToPhoneFolderCode(folder_number);
  const WORD lowest = LowestLocation(uid);
  Inspection first = InspectLocations(code, std::span(&lowest, 1), false);
  if (first.locations.empty()) return {first.last_status, {folder_number}};

  // The location may hold another message by now.
  const SmsSegmentLabel& label = first.labels.front();
  if (label.count != AnnouncedCount(uid)) return {QV_OK, {folder_number}};
  if (label.count == 0) return {QV_OK, first.Message(folder_number, {0})};
  if (label.reference != ReferenceOf(uid)) return {QV_OK, {folder_number}};
  if (auto listed = ListedLocations(folder_number, uid)) return {QV_OK, std::move(*listed)};

  const Inspection folder = InspectLocations(code, ListLocations(code), false);
  const auto position = std::ranges::find(folder.locations, lowest) - folder.locations.begin();
  const SmsSegmentGroup group =
      GroupHolding(GroupSmsSegments(folder.labels), static_cast<size_t>(position));
  return {folder.last_status, folder.Message(folder_number, group)};
}

std::optional<CKelRuqSMSContent::MessageLocations> CKelRuqSMSContent::ListedLocations(
    DWORD folder_number, Uid uid) {
  const auto folder = listed_.find(folder_number);
  if (folder == listed_.end()) return std::nullopt;
  const auto message = folder->second.find(uid);
  if (message == folder->second.end() || message->second.size() != AnnouncedCount(uid)) {
    return std::nullopt;
  }
  const Inspection now = InspectLocations(ToPhoneFolderCode(folder_number), message->second, false);
  const std::vector<SmsSegmentGroup> groups = GroupSmsSegments(now.labels);
  const bool unchanged =
      now.locations.size() == message->second.size() && groups.size() == 1 &&
      std::ranges::all_of(now.labels, [&](const SmsSegmentLabel& label) {
        return label.count == AnnouncedCount(uid) && label.reference == ReferenceOf(uid);
      });
  if (!unchanged) return std::nullopt;
  return now.Message(folder_number, groups.front());
}

CKelRuqSMSContent::MessageLocations CKelRuqSMSContent::ResolveMessage(const ItemRef& item,
                                                                      Uid& uid) {
  if (item.id) {
    uid = ResolveUid(item);
    return {FolderNumberOf(uid)};
  }
  const std::optional<CItemIDData> listed = item_table().Find(item.item_id);
  if (!listed || listed->uid == 0) ThrowError(QV_ERR_REQUEST_FAILED);
  uid = listed->uid;
  return {RequireFolder(item).type_word};
}

// ---- Reading.

QVRESULT CKelRuqSMSContent::ReadSegments(const MessageLocations& message, ItemData data) {
  if (message.locations.empty()) ThrowError(QV_ERR_NOT_FOUND);
  Owned<CA_DATA_MESSAGE> read;
  read->date = kEmptyDate;
  String text;
  for (const WORD location : message.locations) {
    const Exchange answer(messages(), RUQ_MSG_SMS_READ,
                          RUQ_SMS_MESSAGE{.size = sizeof(RUQ_SMS_MESSAGE),
                                          .location = location,
                                          .folder = ToPhoneFolderCode(message.folder_number),
                                          .storage = RUQ_SMS_READ_REQUEST});
    if (Failed(answer.status())) ThrowError(QV_ERR_INVALID_PARAMETER);
    if (answer.status() != QV_OK) return ThrowIfFailed(MapSmsPhoneResult(answer.status()));
    if (location == message.locations.front()) TakeHeading(*answer, *read);
    text += TextOf(*answer);
  }
  AssignBytes(*read, {reinterpret_cast<const BYTE*>(text.data()), text.size() * sizeof(WCHAR)});
  return DeliverRecord(GetContentType(), std::move(read), data);
}

QVRESULT CKelRuqSMSContent::ReadMessage(DWORD folder_number, Uid uid, ItemData data) {
  RequireEmptySmsRecord(data);
  const Lookup found = FindMessageLocations(folder_number, uid);
  if (found.status != QV_OK) return ThrowIfFailed(MapSmsPhoneResult(found.status));
  return ReadSegments(found.message, data);
}

Success CKelRuqSMSContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  RequireMessageRecord(data);
  Uid uid = 0;
  const DWORD folder_number = ResolveMessage(item, uid).folder_number;
  return ReadStoredOrFromPhone(item, uid, options, data, [&]() -> QVRESULT {
    ReadMessage(folder_number, uid, data);
    // Under the uid that the listing gives the folder, so that the item stays in it.
    if (const std::optional<CFolderIDData> folder = folder_table().Find(folder_number)) {
      CodeOfFailure([&] { return MirrorItem(folder->uid(), {uid, data}); });
    }
    return QV_OK;
  });
}

// ---- Checks.

QVRESULT CKelRuqSMSContent::CheckItemID(const ItemRef& item) {
  return item.id ? QV_OK : CKelRuqContent::CheckItemID(item);
}

QVRESULT CKelRuqSMSContent::CheckItemData(const ItemRef& item, ItemData data) {
  const std::optional<CFolderIDData> folder = folder_table().Find(item.folder_id);
  if (!folder && item.folder_id != CA_MESSAGE_FOLDER_OUTBOX) return QV_ERR_INVALID_PARAMETER;
  const DWORD type_word = folder ? folder->type_word : CA_MESSAGE_FOLDER_OUTBOX;
  return CodeOfFailure([&] {
    if (data.IsRecord()) return ValidateSmsData(data.As<CA_DATA_MESSAGE>(), type_word);
    if (data.IsVersit()) return ValidateVersitItem(GetContentType(), data.As<CA_DATA_VERSIT>());
    return QV_OK;
  });
}

// ---- Writing.

CKelRuqSMSContent::PreparedMessage CKelRuqSMSContent::Prepare(const CA_DATA_MESSAGE& message,
                                                              const WriteOptions& options) {
  PreparedMessage prepared{.status = message.status, .date = message.date};
  {
    const Exchange settings(messages(), RUQ_MSG_SMS_GET_SETTINGS,
                            RUQ_SMS_SETTINGS{.reserved1 = RUQ_SMS_SETTINGS_RESERVED});
    ThrowIfFailed(MapSmsPhoneResult(settings.status()));
    const auto centre = std::ranges::find_if(settings->centres, [](const RUQ_SMS_CENTRE& c) {
      return c.length != 0 && IsReadableArray(c.address, c.length);
    });
    if (centre == std::end(settings->centres)) ThrowError(QV_ERR_NOT_CONFIGURED);
    prepared.centre.assign(centre->address, centre->address + centre->length);
    prepared.validity = settings->validity;
  }
  prepared.party = PartyField(message);

  const StringView text = TextOfMessage(message);
  prepared.scheme = ChooseSmsScheme(text, options.options & CA_WRITE_STRICT_ALPHABET,
                                    SchemeOfStatus(message.status));
  const size_t count = SmsGetSegmentCount(prepared.scheme, text);
  if (count > kSmsMaxSegments) ThrowError(QV_ERR_INVALID_PARAMETER);
  WORD joiner = 0;
  if (count > 1) {
    RUQ_SMS_REFERENCE request{.size = sizeof request};
    const bool given = messages().Send(RUQ_MSG_SMS_GET_REFERENCE, &request) == QV_OK &&
                       request.status == RUQ_SMS_REFERENCE_GIVEN;
    joiner = given ? request.reference : kSmsNoReference;
  }
  prepared.joiner = joiner;
  prepared.segments = SmsEncodeSubmit(prepared.scheme, joiner, text);
  if (prepared.segments.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
  if (prepared.segments.size() > 1) {
    prepared.first_octet = RUQ_SMS_CONCATENATED;
    prepared.reference = SmsDrawReference();
  }
  return prepared;
}

QVRESULT CKelRuqSMSContent::StoreMessage(const PreparedMessage& prepared, DWORD folder_number,
                                         bool received) {
  RUQ_SMS_MESSAGE request{.folder = ToPhoneFolderCode(folder_number),
                          .origin = received ? RUQ_SMS_STORE_RECEIVED : BYTE{0},
                          .storage = StorageOf(prepared.status, received),
                          .type = received ? RUQ_SMS_TYPE_DELIVER : RUQ_SMS_TYPE_SUBMIT,
                          .first_octet = prepared.first_octet,
                          .scheme = prepared.scheme,
                          .reference = prepared.reference,
                          .slots = {Slot(RUQ_SMS_SLOT_PARTY, prepared.party),
                                    Slot(RUQ_SMS_SLOT_CENTRE, prepared.centre)}};
  SmsTimeStamp stamp{};
  CA_DATA_DATE date = kEmptyDate;
  if (prepared.has_date() && received) {
    const auto [local, zone] = LocalStampTime(prepared.date);
    stamp = SmsEncodeTimeStamp(local, zone);
    request.time_stamp_length = static_cast<BYTE>(stamp.size());
    request.time_stamp = stamp.data();
  } else if (prepared.has_date()) {
    date = prepared.date;
    date.zone_offset = date.period_offset = 0;
    request.date = &date;
  }

  // A message refused part-way would stay as a fragment, with a hole where a later segment was
  // taken. The writing therefore stops at
  // the first refusal, and the segments written go again. Those that the phone keeps are told.
  QVRESULT result = QV_OK;
  size_t written_count = 0;
  for (const SmsSegment& segment : prepared.segments) {
    RUQ_SMS_MESSAGE written = request;
    written.user_data_length = segment.length;
    written.user_data_size = static_cast<DWORD>(segment.data.size());
    written.user_data = const_cast<BYTE*>(segment.data.data());
    result = MapSmsPhoneResult(messages().Send(RUQ_MSG_SMS_WRITE, &written));
    if (Failed(result)) break;
    ++written_count;
  }
  if (Failed(result) && written_count > 0 && !IsPhoneLost(result) &&
      !RemoveSegments(request.folder, prepared, written_count)) {
    ThrowError(QV_ERR_PARTLY_WRITTEN);
  }
  return ThrowIfFailed(result);
}

bool CKelRuqSMSContent::RemoveSegments(BYTE code, const PreparedMessage& prepared, size_t count) {
  return Succeeded(CodeOfFailure([&] {
    // The phone tells no location of a write: the segments are those of the folder that carry the
    // message's joining reference and count, numbered up to `count`, each found once.
    const Inspection found = InspectLocations(code, ListLocations(code), false);
    std::map<uint8_t, std::vector<WORD>> by_number;
    for (size_t i = 0; i < found.labels.size(); ++i) {
      const SmsSegmentLabel& label = found.labels[i];
      const bool joined =
          label.reference == prepared.joiner || label.reference == (prepared.joiner & 0xFF);
      if (joined && label.count == prepared.segments.size() && label.number >= 1 &&
          label.number <= count) {
        by_number[label.number].push_back(found.locations[i]);
      }
    }
    const bool known =
        by_number.size() == count &&
        std::ranges::all_of(by_number, [](const auto& n) { return n.second.size() == 1; });
    if (!known) ThrowError(QV_ERR_NOT_FOUND);
    for (const auto& [number, locations] : by_number) {
      RUQ_SMS_DELETE removal{.folder = code, .location = locations.front()};
      ThrowIfFailed(MapSmsPhoneResult(messages().Send(RUQ_MSG_SMS_DELETE, &removal)));
    }
  }));
}

QVRESULT CKelRuqSMSContent::SendMessage(const PreparedMessage& prepared, DWORD options) {
  const BYTE report = options & CA_WRITE_STATUS_REPORT ? RUQ_SMS_REPORT_REQUESTED : 0;
  BYTE validity = prepared.validity;
  SegmentResults results;
  for (const SmsSegment& segment : prepared.segments) {
    RUQ_SMS_SEND request{.reserved1 = RUQ_SMS_SEND_RESERVED1,
                         .reserved3 = RUQ_SMS_SEND_RESERVED3,
                         .first_octet = static_cast<BYTE>(prepared.first_octet | report),
                         .scheme = prepared.scheme,
                         .reference = prepared.reference,
                         .slots = {Slot(RUQ_SMS_SLOT_PARTY, prepared.party),
                                   Slot(RUQ_SMS_SLOT_CENTRE, prepared.centre)},
                         .validity_count = 1,
                         .validity = &validity,
                         .user_data_length = segment.length,
                         .user_data_size = static_cast<DWORD>(segment.data.size()),
                         .user_data = const_cast<BYTE*>(segment.data.data())};
    results.Add(messages().Send(RUQ_MSG_SMS_SEND, &request));
  }
  return ThrowIfFailed(results.result());
}

// A message on the phone is never changed: a write with an identifier does nothing.
Success CKelRuqSMSContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions& options) {
  if (item.id) {
    ResolveUid(item);
    return QV_OK;
  }
  if (!IsTemporaryId(item.item_id) && item.item_id <= 0xFFFF) ThrowIfFailed(CheckItemID(item));

  const std::optional<CFolderIDData> folder = folder_table().Find(item.folder_id);
  if (!folder && item.folder_id != CA_MESSAGE_FOLDER_OUTBOX) ThrowError(QV_ERR_INVALID_PARAMETER);
  const DWORD folder_number = folder ? folder->type_word : CA_MESSAGE_FOLDER_OUTBOX;
  // A folder whose creation failed still has its temporary id.
  if (folder_number > kLastFolderNumber) ThrowError(QV_ERR_INVALID_PARAMETER);

  const WrittenRecord<CA_DATA_MESSAGE> message(GetContentType(), data);
  if (IsBinaryMessage(message->status)) ThrowError(QV_ERR_NOT_SUPPORTED);
  const DWORD type = message->status & CA_MESSAGE_TYPE_MASK;
  if (type != CA_MESSAGE_TYPE_DELIVER && type != CA_MESSAGE_TYPE_SUBMIT) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }

  const PreparedMessage prepared = Prepare(*message, options);
  if (type == CA_MESSAGE_TYPE_DELIVER) return StoreMessage(prepared, folder_number, true);
  if (folder_number != CA_MESSAGE_FOLDER_OUTBOX) {
    return StoreMessage(prepared, folder_number, false);
  }

  const QVRESULT sent = SendMessage(prepared, options.options);
  // The copy is a courtesy: its failure does not make the message unsent.
  CodeOfFailure([&] { return StoreMessage(prepared, CA_MESSAGE_FOLDER_SENT, false); });
  return sent;
}

// ---- Deleting.

Success CKelRuqSMSContent::DeleteItem(const ItemRef& item) {
  Uid uid = 0;
  const DWORD folder_number = ResolveMessage(item, uid).folder_number;
  if (uid == 0) return QV_OK;
  const Lookup found = FindMessageLocations(folder_number, uid);
  if (found.status != QV_OK) return ThrowIfFailed(MapSmsPhoneResult(found.status));

  SegmentResults results;
  for (const WORD location : found.message.locations) {
    RUQ_SMS_DELETE request{.folder = ToPhoneFolderCode(folder_number), .location = location};
    results.Add(messages().Send(RUQ_MSG_SMS_DELETE, &request));
  }
  return ThrowIfFailed(results.result());
}

}  // namespace qvapi
