#include "frame/codecs/wbxml_tokens.h"

#include <algorithm>

namespace qvapi {
namespace {

struct Tag {
  uint8_t token;
  StringView name;
};

constexpr Tag kTags[] = {
    {0x05, QVTEXT("CHARACTERISTIC-LIST")},
    {0x06, QVTEXT("CHARACTERISTIC")},
    {0x07, QVTEXT("PARM")},
};

constexpr StringView kType = QVTEXT("TYPE");
constexpr StringView kName = QVTEXT("NAME");
constexpr StringView kValue = QVTEXT("VALUE");

constexpr WBXML_ATTRIBUTE_INFO kAttributes[] = {
    {0x06, kType, QVTEXT("ADDRESS")},
    {0x07, kType, QVTEXT("URL")},
    {0x08, kType, QVTEXT("NAME")},
    {0x10, kName, std::nullopt},
    {0x11, kValue, std::nullopt},
    {0x12, kName, QVTEXT("BEARER")},
    {0x13, kName, QVTEXT("PROXY")},
    {0x14, kName, QVTEXT("PORT")},
    {0x15, kName, QVTEXT("NAME")},
    {0x16, kName, QVTEXT("PROXY_TYPE")},
    {0x17, kName, QVTEXT("URL")},
    {0x18, kName, QVTEXT("PROXY_AUTHNAME")},
    {0x19, kName, QVTEXT("PROXY_AUTHSECRET")},
    {0x1A, kName, QVTEXT("SMS_SMSC_ADDRESS")},
    {0x1B, kName, QVTEXT("USSD_SERVICE_CODE")},
    {0x1C, kName, QVTEXT("GPRS_ACCESSPOINTNAME")},
    {0x1D, kName, QVTEXT("PPP_LOGINTYPE")},
    {0x1E, kName, QVTEXT("PROXY_LOGINTYPE")},
    {0x21, kName, QVTEXT("CSD_DIALSTRING")},
    {0x22, kName, QVTEXT("PPP_AUTHTYPE")},
    {0x23, kName, QVTEXT("PPP_AUTHNAME")},
    {0x24, kName, QVTEXT("PPP_AUTHSECRET")},
    {0x28, kName, QVTEXT("CSD_CALLTYPE")},
    {0x29, kName, QVTEXT("CSD_CALLSPEED")},
    {0x45, kValue, QVTEXT("GSM/CSD")},
    {0x46, kValue, QVTEXT("GSM/SMS")},
    {0x47, kValue, QVTEXT("GSM/USSD")},
    {0x48, kValue, QVTEXT("IS-136/CSD")},
    {0x49, kValue, QVTEXT("GPRS")},
    {0x60, kValue, QVTEXT("9200")},
    {0x61, kValue, QVTEXT("9201")},
    {0x62, kValue, QVTEXT("9202")},
    {0x63, kValue, QVTEXT("9203")},
    {0x64, kValue, QVTEXT("AUTOMATIC")},
    {0x65, kValue, QVTEXT("MANUAL")},
    {0x6A, kValue, QVTEXT("AUTO")},
    {0x6B, kValue, QVTEXT("9600")},
    {0x6C, kValue, QVTEXT("14400")},
    {0x6D, kValue, QVTEXT("19200")},
    {0x6E, kValue, QVTEXT("28800")},
    {0x6F, kValue, QVTEXT("38400")},
    {0x70, kValue, QVTEXT("PAP")},
    {0x71, kValue, QVTEXT("CHAP")},
    {0x72, kValue, QVTEXT("ANALOGUE")},
    {0x73, kValue, QVTEXT("ISDN")},
    {0x74, kValue, QVTEXT("43200")},
    {0x75, kValue, QVTEXT("57600")},
    {0x76, kValue, QVTEXT("MSISDN_NO")},
    {0x77, kValue, QVTEXT("IPV4")},
    {0x78, kValue, QVTEXT("MS_CHAP")},
    {0x7C, kType, QVTEXT("MMSURL")},
    {0x7D, kType, QVTEXT("ID")},
    {0x7E, kName, QVTEXT("ISP_NAME")},
    {0x7F, kType, QVTEXT("BOOKMARK")},
};

template <class Row, size_t kRows, class Test>
const Row* FindRow(bool loaded, const Row (&table)[kRows], Test test) {
  const Row* row = std::ranges::find_if(table, test);
  return loaded && row != std::end(table) ? row : nullptr;
}

}  // namespace

StringView CWBXMLTokenTables::GetTagName(uint8_t token) const {
  const Tag* tag = FindRow(loaded_, kTags, [&](auto& row) { return row.token == token; });
  return tag ? tag->name : StringView();
}

std::optional<uint8_t> CWBXMLTokenTables::GetTagToken(StringView name) const {
  const Tag* tag =
      FindRow(loaded_, kTags, [&](auto& row) { return EqualsIgnoreCase(row.name, name); });
  return tag ? std::optional(tag->token) : std::nullopt;
}

const WBXML_ATTRIBUTE_INFO* CWBXMLTokenTables::GetAttributeInfo(uint8_t token) const {
  return FindRow(loaded_, kAttributes, [&](auto& row) { return row.token == token; });
}

const WBXML_ATTRIBUTE_INFO* CWBXMLTokenTables::GetAttributeToken(
    StringView name, std::optional<StringView> value) const {
  return FindRow(loaded_, kAttributes, [&](auto& row) {
    return EqualsIgnoreCase(row.name, name) && row.value.has_value() == value.has_value() &&
           (!value || EqualsIgnoreCase(*row.value, *value));
  });
}

}  // namespace qvapi
