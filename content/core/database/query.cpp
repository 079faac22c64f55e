#include "content/core/database/query.h"

#include "content/core/items/records.h"
#include "frame/exports/error.h"

namespace qvapi {
namespace {

constexpr WCHAR kWildcard = '%';

// Shorter numbers are service numbers, which have no other form.
constexpr size_t kShortestFullNumber = 5;

// By the first digit of a country code: the second digits that make it three digits long. Those
// that begin with 1 or 7 have one digit, and all others two.
constexpr StringView kLongCountryCodes[10] = {
    QVTEXT(""),   QVTEXT(""),    QVTEXT("+1234569"), QVTEXT("578"),  QVTEXT("2"),
    QVTEXT("09"), QVTEXT("789"), QVTEXT(""),         QVTEXT("0578"), QVTEXT("679")};

bool IsLetter(WCHAR unit) { return ToLowerAscii(unit) >= 'a' && ToLowerAscii(unit) <= 'z'; }
bool IsDialable(WCHAR unit) { return unit == '+' || (unit >= '0' && unit <= '9'); }

size_t CountryCodeLength(WCHAR first, WCHAR second) {
  if (first == '1' || first == '7') return 1;
  return kLongCountryCodes[first - '0'].find(second) != StringView::npos ? 3 : 2;
}

// How much of the number differs between its forms.
size_t PrefixLength(StringView number) {
  if (number.size() < kShortestFullNumber) return 0;
  if (number[0] == '0') return 1;
  if (number[0] == '+' && number[1] != '0') return 1 + CountryCodeLength(number[1], number[2]);
  return 0;
}

String Literal(StringView text) {
  return Concat(QVTEXT("'"), ReplaceAll(text, QVTEXT("'"), QVTEXT("''")), QVTEXT("'"));
}

String Matches(StringView column, StringView pattern) {
  const bool has_wildcard = pattern.find(kWildcard) != StringView::npos;
  return Concat(column, has_wildcard ? QVTEXT(" LIKE ") : QVTEXT(" = "), Literal(pattern));
}

// A condition on a row of string_data for each text.
std::vector<String> TextConditions(std::span<const CA_FIELD_DATA> fields) {
  std::vector<String> conditions;
  for (CA_FIELD_DATA field : fields) {
    field.type = CA_FIELD_TYPE_CONTACT_GENERAL;  // The list tells the type; callers may omit it.
    if (ContactValueKind(field) == ValueKind::kText && IsReadableText(field.value.text)) {
      conditions.push_back(Matches(QVTEXT("string_data.text_data"), field.value.text));
    }
  }
  return conditions;
}

// The condition that a row of number_data is one of the numbers; empty without numbers.
String NumberCondition(std::span<const CA_FIELD_DATA> fields, DWORD options) {
  String condition;
  for (const CA_FIELD_DATA& field : fields) {
    const StringView text = ReadableText(field.value.text);
    if (text.empty()) continue;
    const std::optional<String> pattern = MakeNumberPattern(text, options);
    if (!pattern) ThrowError(QV_ERR_NOT_FOUND);

    condition += condition.empty() ? QVTEXT("(") : QVTEXT(" OR (");
    condition += Matches(QVTEXT("number_full"), *pattern);
    if (field.sub_type != 0) {
      condition += QVTEXT(" AND ") + Matches(QVTEXT("number_type"), ToDecimal(field.sub_type));
    }
    condition += ')';
  }
  return condition;
}

// The texts of one contact lie in different rows, so each needs a selection of its own.
String SelectContacts(StringView table, StringView condition, std::span<const String> texts) {
  String query = Concat(QVTEXT("SELECT DISTINCT "), table, QVTEXT(".uid FROM "), table,
                        QVTEXT(" WHERE "), condition);
  for (const String& text : texts) {
    query += Concat(QVTEXT(" AND "), table, QVTEXT(".uid IN (SELECT uid FROM string_data WHERE "),
                    text, QVTEXT(")"));
  }
  return query;
}

}  // namespace

std::optional<String> MakeNumberPattern(StringView text, DWORD options) {
  if (text.starts_with(kWildcard) || text.ends_with(kWildcard)) return String(text);
  if (std::ranges::any_of(text, IsLetter)) return std::nullopt;

  String number(text);
  std::erase_if(number, [](WCHAR unit) { return !IsDialable(unit); });
  const bool doubled_plus =
      number.size() >= kShortestFullNumber && number.starts_with(QVTEXT("++"));
  if (number.empty() || doubled_plus) return std::nullopt;

  const size_t prefix = PrefixLength(number);
  number.erase(0, prefix);
  if (prefix != 0 && !(options & CA_FIND_NUMBER_EQUALS)) number.insert(0, 1, kWildcard);
  if (options & CA_FIND_NUMBER_CONTAINS) number += kWildcard;
  return number;
}

String BuildContactsQuery(const CA_FIND_CRITERIA& criteria, DWORD options) {
  if (!HasValidSize(criteria)) ThrowError(QV_ERR_INVALID_PARAMETER);
  for (const auto list : kContactLists) DerefOptional((criteria.*list).fields);
  const std::span general_fields = RequireSpan(criteria.general.fields, criteria.general.count);
  const std::span number_fields = RequireSpan(criteria.numbers.fields, criteria.numbers.count);

  const String numbers = NumberCondition(number_fields, options);
  const std::vector<String> texts = TextConditions(general_fields);
  if (!numbers.empty()) {
    return SelectContacts(QVTEXT("number_data"),
                          texts.empty() ? numbers : Concat(QVTEXT("("), numbers, QVTEXT(")")),
                          texts);
  }
  if (texts.empty()) return QVTEXT("SELECT uid FROM contacts_data");
  return SelectContacts(QVTEXT("string_data"), texts.front(), std::span(texts).subspan(1));
}

}  // namespace qvapi
