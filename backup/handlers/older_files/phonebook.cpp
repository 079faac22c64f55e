#include "backup/handlers/older_files/phonebook.h"

#include <qvapi/content_items.h>

#include <array>
#include <memory>
#include <optional>

#include "content/core/items/records.h"
#include "frame/device/versit_binding.h"
#include "platform/owners.h"

namespace qvapi {
namespace {

constexpr size_t kSkippedBytes = 2;
constexpr size_t kFieldHeadBytes = 8;  // Three digits and a tab.
constexpr size_t kSmallestField = 7;
constexpr size_t kLongestValue = 124;
constexpr DWORD kFirstId = 200;
constexpr DWORD kLastId = 299;
constexpr DWORD kItemTypeId = 200;
constexpr StringView kContactItemType = QVTEXT("PIT_CONTACT");
constexpr DWORD kConversionLevel = 16;

struct FieldMapping {
  DWORD id;
  DWORD type;
  DWORD sub_type;
};
constexpr FieldMapping kFields[] = {
    {202, CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_NAME},
    {203, CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_TITLE},
    {204, CA_FIELD_TYPE_CONTACT_PI, CA_FIELD_SUB_TYPE_NOTE},
    {205, CA_FIELD_TYPE_CONTACT_ADDRESS, CA_FIELD_SUB_TYPE_EMAIL},
    {206, CA_FIELD_TYPE_CONTACT_ADDRESS, CA_FIELD_SUB_TYPE_POSTAL},
    {208, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_TEL_PREF},
    {209, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_TEL_HOME},
    {210, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_MOBILE},
    {211, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_FAX},
    {212, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_TEL_CAR},
    {213, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_TEL_WORK},
    {214, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_MOBILE_WORK},
    {215, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_PAGER},
    {219, CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_TEL},
    {226, CA_FIELD_TYPE_CONTACT_ADDRESS, CA_FIELD_SUB_TYPE_WEB},
};

const FieldMapping* MappingOf(DWORD id) {
  for (const FieldMapping& field : kFields) {
    if (field.id == id) return &field;
  }
  return nullptr;
}

// The fields of one record, by their lists: general, numbers, addresses, personal.
class ContactFields {
 public:
  void Add(const FieldMapping& field, StringView value) {
    texts_.emplace_back(value);
    CA_FIELD_DATA data = {.size = CA_FIELD_DATA_SIZE,
                          .type = field.type,
                          .sub_type = field.sub_type,
                          .value = {.text = texts_.back().get()}};
    // A postal field takes an address record; the older phones kept the address as one line.
    if (field.sub_type == CA_FIELD_SUB_TYPE_POSTAL) {
      addresses_.push_back(std::make_unique<CA_POSTAL_ADDRESS>(
          CA_POSTAL_ADDRESS{.size = CA_POSTAL_ADDRESS_SIZE, .street = texts_.back().get()}));
      data.value = {.postal = addresses_.back().get()};
    }
    lists_[field.type - 1].push_back(data);
  }

  std::optional<Bytes> ToVersit() {
    CA_DATA_CONTACT contact{.size = CA_DATA_CONTACT_SIZE};
    CA_FIELD_LIST* lists[] = {&contact.general, &contact.numbers, &contact.addresses,
                              &contact.personal};
    for (size_t i = 0; i < lists_.size(); ++i) {
      if (lists_[i].size() > UINT8_MAX) return std::nullopt;
      *lists[i] = {static_cast<BYTE>(lists_[i].size()),
                   lists_[i].empty() ? nullptr : lists_[i].data()};
    }
    Owned<CA_DATA_VERSIT> versit;
    if (ConvertToVersit(VERSIT_KIND_CONTACT, &contact, versit.get()) != QV_OK || !versit->data) {
      return std::nullopt;
    }
    return Bytes(versit->data, versit->data + versit->length);
  }

  void Clear() { *this = {}; }

 private:
  std::array<std::vector<CA_FIELD_DATA>, 4> lists_;
  std::vector<Bstr> texts_;
  std::vector<std::unique_ptr<CA_POSTAL_ADDRESS>> addresses_;  // Their texts are in `texts_`.
};

class Parser {
 public:
  explicit Parser(ByteView payload)
      : units_(ByteReader(payload).Utf16(payload.size() / sizeof(WCHAR))) {}

  std::vector<Bytes> Run() {
    const SiblingUse converter(ZRAPI(), kConversionLevel);
    std::vector<Bytes> cards;
    ContactFields fields;
    while ((units_.size() - cursor_) * sizeof(WCHAR) >= kSmallestField) {
      const std::optional<DWORD> id = ReadId();
      if (!id || *id < kFirstId || *id > kLastId) break;
      const size_t value_start = cursor_;
      bool record_ends = false;
      const std::optional<String> value = ReadValue(record_ends);
      if (!value) {
        cursor_ = value_start;  // Read as the next field's id.
        continue;
      }
      if (*id == kItemTypeId && *value != kContactItemType) break;
      if (const FieldMapping* field = MappingOf(*id)) fields.Add(*field, *value);
      if (!record_ends) continue;
      if (std::optional<Bytes> card = fields.ToVersit()) cards.push_back(std::move(*card));
      fields.Clear();
    }
    return cards;
  }

 private:
  // Three decimal digits, after white space, and the tab that follows them.
  std::optional<DWORD> ReadId() {
    const StringView head = StringView(units_).substr(cursor_, 3);
    cursor_ += kFieldHeadBytes / sizeof(WCHAR);
    size_t i = 0;
    while (i < head.size() && (head[i] == QVTEXT(' ') || head[i] == QVTEXT('\t'))) ++i;
    if (i == head.size()) return std::nullopt;
    DWORD id = 0;
    for (; i < head.size(); ++i) {
      if (head[i] < QVTEXT('0') || head[i] > QVTEXT('9')) return std::nullopt;
      id = id * 10 + (head[i] - QVTEXT('0'));
    }
    return id;
  }

  std::optional<String> ReadValue(bool& record_ends) {
    for (size_t end = cursor_; end < units_.size() && end - cursor_ <= kLongestValue; ++end) {
      const bool tab = units_[end] == QVTEXT('\t');
      const bool line_end =
          units_[end] == QVTEXT('\r') && end + 1 < units_.size() && units_[end + 1] == QVTEXT('\n');
      if (!tab && !line_end) continue;
      if (end == cursor_) return std::nullopt;
      String value = units_.substr(cursor_, end - cursor_);
      cursor_ = end + (tab ? 1 : 2);
      record_ends = line_end;
      return value;
    }
    return std::nullopt;
  }

  String units_;
  size_t cursor_ = 0;
};

}  // namespace

std::vector<Bytes> ConvertPhonebook(ByteView payload) {
  if (payload.size() <= kSkippedBytes) return {};
  return Parser(payload.subspan(kSkippedBytes)).Run();
}

}  // namespace qvapi
