#include "simulator/core/versit/field.h"

#include <qvapi/content_items.h>

#include <algorithm>
#include <deque>
#include <map>

#include "simulator/core/versit/encodings.h"

namespace qvsim::versit {
namespace {

constexpr std::string_view kUnnamedField = "X-FIELD";
constexpr std::string_view kFieldList = "X-FIELD-LIST";

Value BlankGeneralValue(uint32_t sub_type) {
  if (sub_type == CA_FIELD_SUB_TYPE_PICTURE) return Picture();
  if (sub_type == CA_FIELD_SUB_TYPE_BIRTHDAY || sub_type == CA_FIELD_SUB_TYPE_ANNIVERSARY) {
    return Date();
  }
  return String();
}

Value BlankAddressValue(uint32_t sub_type) {
  const auto within = [&](uint32_t first, uint32_t last) {
    return sub_type >= first && sub_type <= last;
  };
  if (within(CA_FIELD_SUB_TYPE_POSTAL, CA_FIELD_SUB_TYPE_POSTAL_PRIVATE)) return PostalAddress();
  if (within(CA_FIELD_SUB_TYPE_EMAIL, CA_FIELD_SUB_TYPE_EMAIL_WORK) ||
      within(CA_FIELD_SUB_TYPE_WEB, CA_FIELD_SUB_TYPE_WEB_WORK) ||
      within(CA_FIELD_SUB_TYPE_PTT, CA_FIELD_SUB_TYPE_SIP_FOR_VIDEO) ||
      sub_type == CA_FIELD_SUB_TYPE_GOLT || sub_type == CA_FIELD_SUB_TYPE_OTHER_ADDRESS) {
    return String();
  }
  return {};
}

Value BlankPersonalValue(uint32_t sub_type) {
  switch (sub_type) {
    case CA_FIELD_SUB_TYPE_SYNC_OPTION:
    case CA_FIELD_SUB_TYPE_FAVORITE:
    case CA_FIELD_SUB_TYPE_GENDER:
      return uint32_t{0};
    case CA_FIELD_SUB_TYPE_GEO_INFO:
      return Position();
    case CA_FIELD_SUB_TYPE_IMPP:
      return MessagingAddress();
    default:
      if (sub_type < CA_FIELD_SUB_TYPE_NOTE || sub_type > CA_FIELD_SUB_TYPE_GENDER) return {};
      return String();
  }
}

Value BlankItemData(uint32_t item_type) {
  switch (item_type) {
    case CA_CALENDAR_ITEM_BIRTHDAY:
    case CA_CALENDAR_ITEM_ANNIVERSARY:
      return uint32_t{0};
    case CA_CALENDAR_ITEM_MEETING:
    case CA_CALENDAR_ITEM_CALL:
    case CA_CALENDAR_ITEM_MEMO:
    case CA_CALENDAR_ITEM_REMINDER:
    case CA_CALENDAR_ITEM_TODO:
      return String();
    default:
      return {};
  }
}

struct ValueWriter {
  Property& property;
  ValueNames names;

  void operator()(std::monostate) const {}
  void operator()(const String& text) const { property.value = ToUtf8(text); }
  void operator()(uint32_t number) const {
    property.value = number - 1 < names.size() ? names[number - 1] : std::to_string(number);
  }
  void operator()(const Date& date) const {
    if (date.empty()) return;
    property.value = FormatDate(date);
    if (date == Date{date.year, date.month, date.day}) {
      property.value.resize(property.value.find('T'));
    }
    AddOffsets(property, date);
  }
  void operator()(const Picture& picture) const {
    AddFormat(ToUtf8(picture.format));
    property.value = picture.bytes;
    property.binary = true;
  }
  void operator()(const PostalAddress& address) const { property.SetParts(address); }
  void operator()(const Position& position) const {
    property.SetParts(position.coordinates);
    AddWords(position.words);
  }
  void operator()(const MessagingAddress& messaging) const {
    (*this)(messaging.address);
    AddWords(messaging.words);
  }
  void operator()(const Extension& values) const { property.value = JoinNumbers(values, ';'); }

  void AddWords(const std::array<uint32_t, 2>& words) const {
    if (words[0] || words[1]) property.parameters.push_back("X-WORDS=" + JoinNumbers(words, '/'));
  }

  // A bare parameter holds capitals and digits alone, and must not read as an encoding.
  void AddFormat(const std::string& format) const {
    if (format.empty()) return;
    const bool bare = format != "BASE64" && std::ranges::all_of(format, [](char c) {
                        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                      });
    property.parameters.push_back(bare ? "TYPE=" + format : "X-FORMAT=" + EncodeBase64(format));
  }
};

struct ValueReader {
  const Property& property;
  ValueNames names;
  bool understood = true;

  void operator()(std::monostate) {}
  void operator()(String& text) { text = property.Text(); }
  void operator()(uint32_t& number) {
    std::string name = ToUpper(property.value);
    std::ranges::replace(name, '-', ' ');
    if (const auto found = std::ranges::find(names, name); found != names.end()) {
      number = static_cast<uint32_t>(found - names.begin() + 1);
    } else {
      const std::optional<uint64_t> digits = qvapi::ParseUnsigned(property.Text());
      understood = digits && *digits <= UINT32_MAX;
      number = static_cast<uint32_t>(digits.value_or(0));
    }
  }
  void operator()(Date& date) {
    const std::optional<Date> parsed = ParseDate(property.value, property);
    understood = parsed || property.value.empty();
    date = parsed.value_or(Date());
    // A day without a time is a plain date, not a floating midnight.
    if (property.value.find('T') == std::string::npos) date.zone_offset = date.period_offset = 0;
  }
  void operator()(Picture& picture) {
    understood = property.binary || property.value.empty();  // Else it is a link.
    picture.bytes = property.value;
    for (const std::string& parameter : property.parameters) {
      if (parameter.find('=') == std::string::npos) picture.format = FromUtf8(parameter);
    }
    if (const auto format = property.Parameter("X-FORMAT")) {
      picture.format = FromUtf8(DecodeBase64(*format));
    }
  }
  void operator()(PostalAddress& address) {
    std::copy_n(property.Parts(address.size()).begin(), address.size(), address.begin());
  }
  void operator()(Position& position) {
    std::vector<String> parts = property.Parts();
    if (const size_t comma = parts[0].find(','); parts.size() == 1 && comma != String::npos) {
      parts = {parts[0].substr(0, comma), parts[0].substr(comma + 1)};
    }
    parts.resize(position.coordinates.size());
    std::ranges::copy(parts, position.coordinates.begin());
    ReadWords(position.words);
  }
  void operator()(MessagingAddress& messaging) {
    messaging.address = property.Text();
    ReadWords(messaging.words);
  }
  void operator()(Extension& values) {
    std::ranges::copy(SplitNumbers(property.value, ';', values.size()), values.begin());
  }

  void ReadWords(std::array<uint32_t, 2>& words) const {
    if (const auto text = property.Parameter("X-WORDS")) {
      std::ranges::copy(SplitNumbers(*text, '/', words.size()), words.begin());
    }
  }
};

std::array<uint32_t, 3> ListEntry(const Field& field) {
  return {field.type, field.sub_type, field.word};
}

}  // namespace

Value BlankContactValue(uint32_t type, uint32_t sub_type) {
  switch (type) {
    case CA_FIELD_TYPE_CONTACT_GENERAL:
      return BlankGeneralValue(sub_type);
    case CA_FIELD_TYPE_CONTACT_NUMBER:
      return String();
    case CA_FIELD_TYPE_CONTACT_ADDRESS:
      return BlankAddressValue(sub_type);
    case CA_FIELD_TYPE_CONTACT_PI:
      return BlankPersonalValue(sub_type);
    default:
      return {};
  }
}

Value BlankCalendarValue(uint32_t item_type, uint32_t sub_type) {
  switch (sub_type) {
    case CA_FIELD_SUB_TYPE_DESCRIPTION:
    case CA_FIELD_SUB_TYPE_LOCATION:
    case CA_FIELD_SUB_TYPE_DETAILS:
      return String();
    case CA_FIELD_SUB_TYPE_SYNC_OPTION:
    case CA_FIELD_SUB_TYPE_TODO_PRIORITY:
    case CA_FIELD_SUB_TYPE_TODO_STATUS:
      return uint32_t{0};
    case CA_FIELD_SUB_TYPE_GEO_INFO:
      return Position();
    case CA_FIELD_SUB_TYPE_ITEM_DATA:
      return BlankItemData(item_type);
    case CA_FIELD_SUB_TYPE_EXTENSION:
      return Extension();
    default:
      return {};
  }
}

void AddValue(Object& object, std::string_view head, const Value& value, ValueNames names) {
  std::visit(ValueWriter{object.Add(head), names}, value);
}

bool ReadValue(const Property& property, Value& value, ValueNames names) {
  ValueReader reader{property, names};
  std::visit(reader, value);
  return reader.understood;
}

void AddUnnamedField(Object& object, const Field& field) {
  const std::string types = JoinNumbers(std::array{field.type, field.sub_type}, '/');
  AddValue(object, std::string(kUnnamedField) + ";X-TYPES=" + types, field.value);
}

std::optional<Field> ReadUnnamedField(const Property& property) {
  const auto text = property.Parameter("X-TYPES");
  if (property.name != kUnnamedField || !text) return std::nullopt;
  const std::vector<uint32_t> types = SplitNumbers(*text, '/', 2);
  return Field{types[0], types[1], {}};
}

void AddFieldList(Object& object, std::span<const Field> fields, std::span<const Field> as_read) {
  if (std::ranges::equal(fields, as_read, {}, ListEntry, ListEntry)) return;
  std::string& list = object.Add(kFieldList).value;
  for (const Field& field : fields) {
    list += (list.empty() ? "" : ",") + JoinNumbers(ListEntry(field), '/');
  }
}

void ApplyFieldList(const Object& object, std::vector<Field>& fields) {
  const Property* list = object.Find(kFieldList);
  if (!list) return;
  std::map<uint32_t, std::deque<size_t>> unlisted;
  for (size_t i = 0; i < fields.size(); ++i) unlisted[fields[i].sub_type].push_back(i);

  std::vector<Field> ordered;
  std::vector<bool> listed(fields.size());
  for (const std::string_view text : Tokens(list->value, ",")) {
    const std::vector<uint32_t> entry = SplitNumbers(text, '/', 3);
    std::deque<size_t>& candidates = unlisted[entry[1]];
    if (candidates.empty()) continue;
    listed[candidates.front()] = true;
    ordered.push_back({entry[0], entry[1], std::move(fields[candidates.front()].value), entry[2]});
    candidates.pop_front();
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!listed[i]) ordered.push_back(std::move(fields[i]));
  }
  fields = std::move(ordered);
}

}  // namespace qvsim::versit
