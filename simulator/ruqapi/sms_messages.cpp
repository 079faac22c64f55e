// The short-message messages.
#include "simulator/core/sms/store.h"
#include "simulator/ruqapi/message.h"

namespace qvsim {
namespace {

constexpr size_t kMostOctets = 140;
constexpr size_t kMostSeptets = 160;
constexpr BYTE kUcs2Scheme = 0x08;

SmsStore& StoreOf(Phone& phone) { return SmsStoreOf(phone); }

BYTE KnownFolder(Phone& phone, BYTE code) {
  if (!StoreOf(phone).HasFolder(code)) Refuse(RUQ_SMS_STATUS_NO_FOLDER);
  return code;
}

Bytes Copy(const BYTE* bytes, size_t size) {
  const ByteView view = RequestedArray(bytes, size);
  return Bytes(view.begin(), view.end());
}

// 7-bit data is packed septets, header included. UCS-2 counts the octets after the header, which
// are whole characters.
Bytes UserDataOf(BYTE first_octet, BYTE scheme, WORD length, DWORD size, const BYTE* data) {
  Bytes user_data = Copy(data, size);
  bool fits = false;
  if (scheme == kUcs2Scheme) {
    const size_t header = first_octet & RUQ_SMS_HAS_HEADER ? HeaderSize(user_data) : 0;
    fits = size <= kMostOctets && length == size - header && length % 2 == 0;
  } else {
    fits = length <= kMostSeptets && size == (size_t{length} * 7 + 7) / 8;
  }
  if (!fits) Refuse(RUQ_SMS_STATUS_BAD_VALUE);
  return user_data;
}

Bytes FieldOf(const RUQ_SMS_ADDRESS& slot) {
  Bytes field = Copy(slot.field, slot.length);
  if (!field.empty()) NumberOfField(field);
  return field;
}

template <class Record>
Arguments DescribeNothing(const Record&) {
  return {};
}

template <class Record>
Arguments DescribeFolder(const Record& request) {
  return {{"folder", request.folder}};
}

// ---- Folders.

void OpenInfo(Phone&, RUQ_SMS_OPEN_INFO& request) { request.reserved[0] = 1; }

WCHAR* LendName(StringView name) {
  std::vector<WCHAR> text(name.begin(), name.end());
  text.push_back(0);
  return LendArray(text);
}

void ListFolders(Phone& phone, RUQ_SMS_FOLDERS& request) {
  std::vector<RUQ_SMS_FOLDER> folders;
  for (const SmsFolder& folder : StoreOf(phone).Folders()) {
    folders.push_back({sizeof(RUQ_SMS_FOLDER), folder.code, LendName(folder.name)});
  }
  request.folder_count = static_cast<BYTE>(folders.size());
  request.folders = LendArray(folders);
}

void FreeFolders(RUQ_SMS_FOLDERS& answer) {
  TakeBackArray(answer.folders, answer.folder_count, [](RUQ_SMS_FOLDER& folder) {
    size_t length = 0;
    TakeBackArray(folder.name, length);
  });
}

Arguments DescribeCreation(const RUQ_SMS_CREATE_FOLDER& request) {
  return {{"name", String(qvapi::ViewOf(request.name))}, {"code", request.code}};
}

void CreateFolder(Phone& phone, RUQ_SMS_CREATE_FOLDER& request) {
  request.code = StoreOf(phone).CreateFolder(RequiredText(request.name), request.code);
}

Arguments DescribeDeletion(const RUQ_SMS_DELETE_FOLDER& request) {
  return {{"folder", request.code}};
}

void DeleteFolder(Phone& phone, RUQ_SMS_DELETE_FOLDER& request) {
  StoreOf(phone).DeleteFolder(request.code);
}

// ---- Locations.

// Some phones list the first places of the templates whether they are used or not.
bool IsEmptyPlace(Phone& phone, BYTE folder, WORD location) {
  return folder == RUQ_SMS_FOLDER_TEMPLATES && location >= 1 &&
         location <= phone.profile().Word("sms.template_places") &&
         !StoreOf(phone).At(folder, location);
}

void ListLocations(Phone& phone, RUQ_SMS_LOCATIONS& request) {
  if (request.selection != RUQ_SMS_ALL_LOCATIONS) Refuse(RUQ_SMS_STATUS_BAD_RECORD);
  std::vector<WORD> locations = StoreOf(phone).Locations(request.folder);
  for (WORD place = 1; place <= phone.profile().Word("sms.template_places"); ++place) {
    if (IsEmptyPlace(phone, request.folder, place)) locations.push_back(place);
  }
  request.location_count = static_cast<WORD>(locations.size());
  request.locations = LendArray(locations);
}

void FreeLocations(RUQ_SMS_LOCATIONS& answer) {
  TakeBackArray(answer.locations, answer.location_count);
}

Arguments DescribeInfo(const RUQ_SMS_INFO& request) {
  return {{"folder", request.folder}, {"location", request.location}};
}

void TellInfo(Phone& phone, RUQ_SMS_INFO& request) {
  const auto segment = StoreOf(phone).At(KnownFolder(phone, request.folder), request.location);
  if (!segment) {
    request.occupancy = RUQ_SMS_LOCATION_EMPTY;
    return;
  }
  const SmsConcatenation concatenation = segment->Concatenation().value_or(SmsConcatenation{});
  request.segment_count = concatenation.count;
  request.sequence = concatenation.sequence;
  request.reference = concatenation.reference;
}

// ---- Segments.

Arguments DescribeRead(const RUQ_SMS_MESSAGE& request) {
  return {{"folder", request.folder}, {"location", request.location}};
}

// What a write and a send both carry of their segment.
template <class Record>
Arguments DescribeSegment(const Record& request) {
  return {{"first_octet", request.first_octet},
          {"scheme", request.scheme},
          {"reference", request.reference},
          {"user_data_length", request.user_data_length},
          {"user_data_size", request.user_data_size},
          {"user_data", Copy(request.user_data, request.user_data_size)},
          {"party", Copy(request.slots[0].field, request.slots[0].length)}};
}

Arguments DescribeWrite(const RUQ_SMS_MESSAGE& request) {
  Arguments arguments = DescribeSegment(request);
  arguments.insert({{"folder", request.folder},
                    {"location", request.location},
                    {"origin", request.origin},
                    {"storage", request.storage},
                    {"type", request.type},
                    {"centre_kind", request.slots[1].kind},
                    {"kept1", Copy(request.kept1.bytes, request.kept1.length)},
                    {"kept2", Copy(request.kept2.bytes, request.kept2.length)},
                    {"time_stamp", Copy(request.time_stamp, request.time_stamp_length)}});
  return arguments;
}

// The templates keep the places that a write names.
void Write(Phone& phone, RUQ_SMS_MESSAGE& request) {
  const bool placed = request.folder == RUQ_SMS_FOLDER_TEMPLATES && request.location != 0;
  if (request.location != 0 && !placed) Refuse(RUQ_SMS_STATUS_BAD_RECORD);
  const bool received = request.type == RUQ_SMS_TYPE_DELIVER;
  if (!received && request.type != RUQ_SMS_TYPE_SUBMIT) Refuse(RUQ_SMS_STATUS_BAD_VALUE);
  // A restore names the origin of received messages in the inbox alone.
  if (request.origin == RUQ_SMS_STORE_RECEIVED && !received) Refuse(RUQ_SMS_STATUS_BAD_VALUE);
  if (request.slots[0].kind != RUQ_SMS_SLOT_PARTY) Refuse(RUQ_SMS_STATUS_BAD_RECORD);

  // A message to be sent has no read state: the phone takes "read" for one that has gone out.
  const bool gone = !received && request.storage == RUQ_SMS_STATUS_READ;
  SmsSegment segment{
      .folder = KnownFolder(phone, request.folder),
      .location = request.location,
      .type = request.type,
      .status = gone ? RUQ_SMS_STATUS_SENT : request.storage,
      .first_octet = request.first_octet,
      .scheme = request.scheme,
      .message_reference = request.reference,
      .party = FieldOf(request.slots[0]),
      .user_data_length = request.user_data_length,
      .user_data = UserDataOf(request.first_octet, request.scheme, request.user_data_length,
                              request.user_data_size, request.user_data),
      .kept1 = Copy(request.kept1.bytes, request.kept1.length),
      .kept2 = Copy(request.kept2.bytes, request.kept2.length)};
  if (request.slots[1].kind == RUQ_SMS_SLOT_CENTRE) segment.centre = FieldOf(request.slots[1]);
  if (received) {
    segment.time_stamp = Copy(request.time_stamp, request.time_stamp_length);
    if (!segment.time_stamp.empty() && segment.time_stamp.size() != 7) {
      Refuse(RUQ_SMS_STATUS_BAD_VALUE);
    }
  } else if (request.date) {
    segment.date = *request.date;
  }
  StoreOf(phone).Put(std::move(segment));
}

void Read(Phone& phone, RUQ_SMS_MESSAGE& request) {
  // A backup reads with the request byte 0.
  if (request.size == 0 || request.storage > RUQ_SMS_READ_REQUEST) {
    Refuse(RUQ_SMS_STATUS_BAD_RECORD);
  }
  const auto found = StoreOf(phone).At(KnownFolder(phone, request.folder), request.location);
  if (IsEmptyPlace(phone, request.folder, request.location)) Refuse(RUQ_SMS_STATUS_EMPTY_PLACE);
  if (!found) Refuse(RUQ_SMS_STATUS_NO_LOCATION);
  const SmsSegment& segment = *found;
  request.type = segment.type;
  request.status = segment.status;
  request.first_octet = segment.first_octet;
  request.scheme = segment.scheme;
  request.reference = segment.message_reference;
  if (segment.type == RUQ_SMS_TYPE_DELIVER) {
    request.time_stamp_length = static_cast<BYTE>(segment.time_stamp.size());
    request.time_stamp = LendArray(segment.time_stamp);
  } else if (segment.date) {
    request.date = LendArray(std::vector{*segment.date});
  }
  request.slots[0] = {RUQ_SMS_SLOT_PARTY, static_cast<DWORD>(segment.party.size()),
                      LendArray(segment.party)};
  request.slots[1] = {RUQ_SMS_SLOT_CENTRE, static_cast<DWORD>(segment.centre.size()),
                      LendArray(segment.centre)};
  request.user_data_length = segment.user_data_length;
  request.user_data_size = static_cast<DWORD>(segment.user_data.size());
  request.user_data = LendArray(segment.user_data);
  request.kept1 = {static_cast<DWORD>(segment.kept1.size()), LendArray(segment.kept1)};
  request.kept2 = {static_cast<DWORD>(segment.kept2.size()), LendArray(segment.kept2)};
}

void FreeMessage(RUQ_SMS_MESSAGE& answer) {
  size_t one = 1;
  TakeBackArray(answer.time_stamp, answer.time_stamp_length);
  TakeBackArray(answer.date, one);
  for (RUQ_SMS_ADDRESS& slot : answer.slots) TakeBackArray(slot.field, slot.length);
  TakeBackArray(answer.user_data, answer.user_data_size);
  TakeBackArray(answer.kept1.bytes, answer.kept1.length);
  TakeBackArray(answer.kept2.bytes, answer.kept2.length);
}

Arguments DescribeSend(const RUQ_SMS_SEND& request) {
  Arguments arguments = DescribeSegment(request);
  arguments.emplace("centre", Copy(request.slots[1].field, request.slots[1].length));
  return arguments;
}

void Send(Phone& phone, RUQ_SMS_SEND& request) {
  if (request.reserved1 != RUQ_SMS_SEND_RESERVED1 || request.reserved3 != RUQ_SMS_SEND_RESERVED3 ||
      request.validity_count != 1 || !request.validity) {
    Refuse(RUQ_SMS_STATUS_BAD_RECORD);
  }
  SmsSegment segment{
      .type = RUQ_SMS_TYPE_SUBMIT,
      .status = RUQ_SMS_STATUS_SENT,
      .first_octet = request.first_octet,
      .scheme = request.scheme,
      .message_reference = request.reference,
      .party = FieldOf(request.slots[0]),
      .centre = FieldOf(request.slots[1]),
      .user_data_length = request.user_data_length,
      .user_data = UserDataOf(request.first_octet, request.scheme, request.user_data_length,
                              request.user_data_size, request.user_data)};
  if (segment.party.empty() || segment.centre.empty()) Refuse(RUQ_SMS_STATUS_NOT_SENT);
  segment.Concatenation();
  StoreOf(phone).RecordSent(segment);
}

Arguments DescribeDelete(const RUQ_SMS_DELETE& request) {
  return {{"folder", request.folder}, {"location", request.location}};
}

void Delete(Phone& phone, RUQ_SMS_DELETE& request) {
  if (IsEmptyPlace(phone, KnownFolder(phone, request.folder), request.location)) return;
  if (!StoreOf(phone).Delete(request.folder, request.location)) {
    Refuse(RUQ_SMS_STATUS_NO_LOCATION);
  }
}

// ---- Settings.

void TellSettings(Phone& phone, RUQ_SMS_SETTINGS& request) {
  if (request.reserved1 != RUQ_SMS_SETTINGS_RESERVED) Refuse(RUQ_SMS_STATUS_BAD_RECORD);
  const Profile profile = phone.profile();
  request.validity = static_cast<BYTE>(profile.Word("sms.validity"));
  const String centre = profile.Text("sms.service_centre");
  if (centre.empty()) return;
  const Bytes field = AddressField(centre);
  request.centres[0] = {static_cast<DWORD>(field.size()), LendArray(field)};
}

void FreeSettings(RUQ_SMS_SETTINGS& answer) {
  for (RUQ_SMS_CENTRE& centre : answer.centres) TakeBackArray(centre.address, centre.length);
}

void GiveReference(Phone& phone, RUQ_SMS_REFERENCE& request) {
  request.status = RUQ_SMS_REFERENCE_GIVEN;
  request.reference = StoreOf(phone).NextReference();
}

const Message kMessages[] = {
    {QVSIM_MESSAGE(RUQ_MSG_SMS_OPEN_INFO), DescribeNothing<RUQ_SMS_OPEN_INFO>, OpenInfo},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_LIST_FOLDERS), DescribeNothing<RUQ_SMS_FOLDERS>, ListFolders,
     FreeFolders},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_CREATE_FOLDER), DescribeCreation, CreateFolder},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_DELETE_FOLDER), DescribeDeletion, DeleteFolder},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_LIST_LOCATIONS), DescribeFolder<RUQ_SMS_LOCATIONS>, ListLocations,
     FreeLocations},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_GET_INFO), DescribeInfo, TellInfo},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_WRITE), DescribeWrite, Write},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_READ), DescribeRead, Read, FreeMessage},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_SEND), DescribeSend, Send},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_DELETE), DescribeDelete, Delete},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_GET_SETTINGS), DescribeNothing<RUQ_SMS_SETTINGS>, TellSettings,
     FreeSettings},
    {QVSIM_MESSAGE(RUQ_MSG_SMS_GET_REFERENCE), DescribeNothing<RUQ_SMS_REFERENCE>, GiveReference},
};

}  // namespace
}  // namespace qvsim
