#include "content/mav/contacts/sample_vcard.h"

#include <algorithm>

namespace qvapi {
namespace {

// What the values that a phone declares for a property are.
enum class Declared { kUnused, kValue, kParameters };

struct SampleProperty {
  StringView name;
  Declared declared = Declared::kUnused;
  StringView value = {};
};

constexpr StringView kTelephone = QVTEXT("TEL");

constexpr SampleProperty kSampleProperties[] = {
    {QVTEXT("VERSION"), Declared::kValue, QVTEXT("2.1")},
    {QVTEXT("REV")},
    {QVTEXT("N"), Declared::kUnused, QVTEXT(";;;;")},
    {QVTEXT("ADR"), Declared::kParameters, QVTEXT(";;;;;;")},
    {kTelephone, Declared::kParameters},
    {QVTEXT("FN")},
    {QVTEXT("EMAIL"), Declared::kParameters},
    {QVTEXT("URL"), Declared::kParameters},
    {QVTEXT("NOTE")},
    {QVTEXT("TITLE")},
    {QVTEXT("ORG")},
    {QVTEXT("PHOTO")},
    {QVTEXT("BDAY")},
    {QVTEXT("SOUND")},
    {QVTEXT("X-WV-ID")},
    {QVTEXT("X-ASSISTANT")},
    {QVTEXT("X-ASSISTANT-TEL")},
    {QVTEXT("X-ANNIVERSARY")},
    {QVTEXT("X-SPOUSE")},
    {QVTEXT("X-CHILDREN")},
    {QVTEXT("X-MAVSECONDNAME")},
    {QVTEXT("X-CLASS"), Declared::kValue, QVTEXT("PUBLIC")},
    {QVTEXT("X-SIP"), Declared::kParameters},
};

void AppendVCardLine(String& card, StringView head, StringView value) {
  card += Concat(head, ':', value, QVTEXT("\r\n"));
}

void AppendTelephoneCombinations(String& card, const std::vector<String>& declared) {
  for (const StringView kind : {QVTEXT("CELL"), QVTEXT("FAX"), QVTEXT("VIDEO"), QVTEXT("VOIP")}) {
    if (std::ranges::count(declared, kind) == 0) continue;
    for (const String& place : declared) {
      if (place != QVTEXT("HOME") && place != QVTEXT("WORK")) continue;
      AppendVCardLine(card, Concat(kTelephone, ';', kind, ';', place), {});
    }
  }
}

void AppendProperty(String& card, const SampleProperty& row, const std::vector<String>& declared) {
  const bool has_own_value = row.declared == Declared::kValue && declared.size() == 1;
  AppendVCardLine(card, row.name, has_own_value ? declared.front() : row.value);
  if (row.declared != Declared::kParameters) return;
  for (const String& parameter : declared) {
    AppendVCardLine(card, Concat(row.name, ';', parameter), row.value);
  }
  if (row.name == kTelephone) AppendTelephoneCombinations(card, declared);
}

}  // namespace

std::string BuildSampleVCard(const DeviceProperties& properties) {
  String card = QVTEXT("BEGIN:VCARD\r\n");
  for (const SampleProperty& row : kSampleProperties) {
    const auto found = std::ranges::find(properties, row.name, &DeviceProperty::name);
    if (found != properties.end()) AppendProperty(card, row, found->values);
  }
  return ToUtf8(card + QVTEXT("END:VCARD"));
}

}  // namespace qvapi
