#include "tests/support/content_client.h"

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace qvtest {
namespace {

using qvapi::ToUtf8;
using qvapi::ViewOf;

constexpr CA_FIELD_LIST CA_DATA_CONTACT::*kLists[] = {
    &CA_DATA_CONTACT::general, &CA_DATA_CONTACT::numbers, &CA_DATA_CONTACT::addresses,
    &CA_DATA_CONTACT::personal};

constexpr BSTR CA_POSTAL_ADDRESS::*kAddressParts[] = {
    &CA_POSTAL_ADDRESS::post_office_box, &CA_POSTAL_ADDRESS::extended_address,
    &CA_POSTAL_ADDRESS::street,          &CA_POSTAL_ADDRESS::city,
    &CA_POSTAL_ADDRESS::state,           &CA_POSTAL_ADDRESS::postal_code,
    &CA_POSTAL_ADDRESS::country};

DWORD TypeOf(DWORD sub_type) {
  if (sub_type < CA_FIELD_SUB_TYPE_TEL) return CA_FIELD_TYPE_CONTACT_GENERAL;
  if (sub_type < CA_FIELD_SUB_TYPE_POSTAL) return CA_FIELD_TYPE_CONTACT_NUMBER;
  return sub_type < CA_FIELD_SUB_TYPE_NOTE ? CA_FIELD_TYPE_CONTACT_ADDRESS
                                           : CA_FIELD_TYPE_CONTACT_PI;
}

bool IsDate(DWORD sub_type) {
  return sub_type == CA_FIELD_SUB_TYPE_BIRTHDAY || sub_type == CA_FIELD_SUB_TYPE_ANNIVERSARY;
}

bool IsPostal(DWORD sub_type) {
  return sub_type >= CA_FIELD_SUB_TYPE_POSTAL && sub_type <= CA_FIELD_SUB_TYPE_POSTAL_PRIVATE;
}

std::string ValueOf(const CA_FIELD_DATA& field) {
  if (IsDate(field.sub_type)) {
    const CA_DATA_DATE& date = *field.value.date;
    char text[32];
    std::snprintf(text, sizeof text, "%d-%d-%d %d:%02d", date.year, date.month, date.day, date.hour,
                  date.minute);
    return text;
  }
  if (IsPostal(field.sub_type)) {
    std::string joined;
    for (const auto part : kAddressParts) joined += ";" + ToUtf8(ViewOf(field.value.postal->*part));
    return joined.substr(1);
  }
  if (field.sub_type != CA_FIELD_SUB_TYPE_PICTURE) return ToUtf8(ViewOf(field.value.text));
  return {field.value.picture->data, field.value.picture->data + field.value.picture->length};
}

void Require(QVRESULT result) {
  if (QV_FAILED(result)) throw std::runtime_error("failed with 0x" + ToUtf8(qvapi::ToHex(result)));
}

ItemsAnswer TakeItems(QVRESULT result, CA_ID_LIST& list) {
  ItemsAnswer answer{result};
  for (DWORD i = 0; i < list.count; ++i) {
    const CA_ID_LIST_ENTRY& entry = list.entries[i];
    answer.items.push_back({entry.folder_id, entry.item_id,
                            entry.id ? std::optional(*entry.id) : std::nullopt, entry.result});
  }
  CAFreeIdListStructure(&list);
  return answer;
}

}  // namespace

Fields FieldsOf(const CA_DATA_CONTACT& contact) {
  Fields fields;
  for (const auto list : kLists) {
    for (BYTE i = 0; i < (contact.*list).count; ++i) {
      const CA_FIELD_DATA& field = (contact.*list).fields[i];
      fields.push_back({field.sub_type, ValueOf(field), field.position});
    }
  }
  return fields;
}

Fields FailedRead(QVRESULT result) { return {{0, ToUtf8(qvapi::ToHex(result))}}; }

ContactRecord::ContactRecord(const Fields& fields) {
  for (const Field& field : fields)
    lists_[TypeOf(field.sub_type) - 1].push_back(FieldRecord(field));
  for (size_t i = 0; i < std::size(kLists); ++i) {
    record_.*kLists[i] = {static_cast<BYTE>(lists_[i].size()), lists_[i].data()};
  }
}

MessageRecord::MessageRecord(DWORD status, qvapi::StringView text, qvapi::StringView address,
                             CA_DATA_DATE date)
    : text_(text) {
  record_.status = status;
  record_.length = static_cast<DWORD>(text_.size() * sizeof(WCHAR));
  record_.data = text_.empty() ? nullptr : reinterpret_cast<BYTE*>(text_.data());
  if (!address.empty()) {
    address_ = qvapi::Bstr(address);
    entry_ = {CA_MESSAGE_ADDRESS_SIZE, CA_MESSAGE_ADDRESS_NUMBER, address_.get()};
    record_.address_count = 1;
    record_.addresses = &entry_;
  }
  record_.date = date;
}

BSTR ContactRecord::Keep(std::string_view text) {
  return texts_.emplace_back(qvapi::FromUtf8(text)).get();
}

CA_FIELD_DATA ContactRecord::FieldRecord(const Field& field) {
  CA_FIELD_DATA record{CA_FIELD_DATA_SIZE, field.position, TypeOf(field.sub_type), field.sub_type};
  if (IsDate(field.sub_type)) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    std::sscanf(field.value.c_str(), "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute);
    record.value.date = &dates_.emplace_back(CA_DATA_DATE{
        CA_DATA_DATE_SIZE, WORD(year), BYTE(month), BYTE(day), BYTE(hour), BYTE(minute)});
  } else if (IsPostal(field.sub_type)) {
    record.value.postal = &addresses_.emplace_back(CA_POSTAL_ADDRESS{CA_POSTAL_ADDRESS_SIZE});
    const qvapi::String joined = qvapi::FromUtf8(field.value);
    const auto* part = kAddressParts;
    for (const auto text : qvapi::Split(joined, ';'))
      record.value.postal->** part++ = Keep(ToUtf8(text));
  } else if (field.sub_type == CA_FIELD_SUB_TYPE_PICTURE) {
    std::string& bytes = picture_bytes_.emplace_back(field.value);
    record.value.picture = &pictures_.emplace_back(CA_PICTURE_DATA{
        CA_PICTURE_DATA_SIZE, nullptr, DWORD(bytes.size()), reinterpret_cast<BYTE*>(bytes.data())});
  } else {
    record.value.text = Keep(field.value);
  }
  return record;
}

CA_ID_LIST_ENTRY Item::Entry() const {
  return {CA_ID_LIST_ENTRY_SIZE, folder_id, item_id, id ? DWORD{sizeof *id} : 0,
          id ? const_cast<CA_ITEM_ID*>(&*id) : nullptr};
}

std::string Item::HexId() const {
  std::string text;
  for (size_t i = 0; id && i < sizeof *id; ++i) {
    text += (i ? " " : "") + ToUtf8(qvapi::ToHex(reinterpret_cast<const BYTE*>(&*id)[i], 2));
  }
  return text;
}

std::vector<QVRESULT> ItemsAnswer::results() const {
  std::vector<QVRESULT> all;
  for (const Item& item : items) all.push_back(item.result);
  return all;
}

ContentClient::ContentClient(const WCHAR* device_id, DWORD options, bool list_folders) {
  const QVRESULT result = Connect(device_id, options, list_folders);
  if (QV_FAILED(result)) Disconnect();
  Require(result);
}

std::unique_ptr<ContentClient> ContentClient::Open(const WCHAR* device_id, DWORD options,
                                                   QVRESULT& result) {
  std::unique_ptr<ContentClient> client(new ContentClient);
  result = client->Connect(device_id, options, true);
  if (QV_FAILED(result)) client.reset();
  return client;
}

ContentClient::~ContentClient() { Disconnect(); }

QVRESULT ContentClient::Connect(const WCHAR* device_id, DWORD options, bool list_folders) {
  QVRESULT result = CAAPI_Initialize(CAAPI_VERSION, 0);
  if (QV_FAILED(result)) return result;
  initialized_ = true;
  DWORD media = QV_MEDIA_ANY;
  result = QVOpenCA(device_id, &media, options, &connection_);
  if (QV_SUCCEEDED(result)) result = CABeginOperation(connection_, 0, &operation_);
  if (QV_SUCCEEDED(result) && list_folders) {
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    result = CAGetFolderInfo(connection_, &root);
    if (QV_SUCCEEDED(result)) CAFreeFolderInfoStructure(&root);
  }
  return result;
}

void ContentClient::Disconnect() {
  if (connection_) QVCloseCA(std::exchange(connection_, nullptr));
  if (std::exchange(initialized_, false)) CAAPI_Terminate(0);
}

ItemsAnswer ContentClient::List(DWORD folder_id, DWORD options) {
  CA_ID_LIST list{CA_ID_LIST_SIZE};
  return TakeItems(CAGetIDList(connection_, folder_id, options, &list), list);
}

ItemsAnswer ContentClient::Commit() {
  CA_COMMIT_OPTIONS results{CA_COMMIT_OPTIONS_SIZE};
  return TakeItems(CACommitOperations(operation_, &results), results);
}

QVRESULT ContentClient::Read(const Item& item, DWORD options, DWORD format, void* data) {
  const CA_ID_LIST_ENTRY entry = item.Entry();
  return CAReadItem(operation_, &entry, options, format, data);
}

QVRESULT ContentClient::Write(const Item& item, DWORD format, void* data) {
  CA_ID_LIST_ENTRY entry = item.Entry();
  return CAWriteItem(operation_, &entry, CA_WRITE_DEFAULT, format, data);
}

QVRESULT ContentClient::Delete(const Item& item) {
  const CA_ID_LIST_ENTRY entry = item.Entry();
  return CADeleteItem(operation_, &entry, 0);
}

Fields ContentClient::ReadContact(const Item& item, DWORD options) {
  CA_DATA_CONTACT contact{CA_DATA_CONTACT_SIZE};
  const QVRESULT result = Read(item, options, CA_DATA_FORMAT_RECORD, &contact);
  const Fields fields = result == QV_OK ? FieldsOf(contact) : FailedRead(result);
  CAFreeItemData(connection_, CA_DATA_FORMAT_RECORD, &contact);
  return fields;
}

QVRESULT ContentClient::WriteContact(const Fields& fields, const Item& item) {
  return Write(item, CA_DATA_FORMAT_RECORD, ContactRecord(fields).get());
}

std::string ContentClient::ReadVersit(const Item& item, DWORD options) {
  CA_DATA_VERSIT versit{CA_DATA_VERSIT_SIZE};
  Require(Read(item, options, CA_DATA_FORMAT_VERSIT, &versit));
  const std::string text(versit.data, versit.data + versit.length);
  CAFreeItemData(connection_, CA_DATA_FORMAT_VERSIT, &versit);
  return text;
}

QVRESULT ContentClient::WriteVersit(std::string text, const Item& item) {
  CA_DATA_VERSIT versit{CA_DATA_VERSIT_SIZE, 0, DWORD(text.size()),
                        reinterpret_cast<BYTE*>(text.data())};
  return Write(item, CA_DATA_FORMAT_VERSIT, &versit);
}

std::string ContentClient::Capability() {
  CA_CAPABILITY_TEXT text{CA_CAPABILITY_TEXT_SIZE};
  Require(CAGetContentCapability(connection_, 0, CA_CAPABILITY_KIND_TEXT, &text));
  const std::string document = ToUtf8({text.text, text.length / sizeof(WCHAR)});
  CAFreeContentCapability(connection_, CA_CAPABILITY_KIND_TEXT, &text);
  return document;
}

std::string ContentClient::FolderPath(DWORD folder_id) {
  BSTR path = nullptr;
  const QVRESULT result = CAGetFolderPath(connection_, folder_id, &path);
  const std::string text = QV_FAILED(result) ? "0x" + ToUtf8(qvapi::ToHex(result))
                           : path            ? ToUtf8(ViewOf(path))
                                             : "(no text)";
  SysFreeString(path);
  return text;
}

}  // namespace qvtest
