// The device information, from the profile's "pim.<content>.properties". An item of that list is
// NAME[:max size][=value|value...][;parameter...], such as "TEL:256;HOME;CELL" or "VERSION=2.1".
#include "peers/vexulink.h"
#include "simulator/core/pim/handler_copy.h"
#include "simulator/core/versit/object.h"

namespace qvsim {
namespace {

using Texts = std::span<const std::string_view>;

std::string Element(const std::string& name, std::string_view content) {
  return "<" + name + ">" + std::string(content) + "</" + name + ">\n";
}

std::string Elements(const std::string& name, Texts contents) {
  std::string text;
  for (const std::string_view content : contents) text += Element(name, content);
  return text;
}

std::string PropertyText(const std::string& description, bool nested) {
  const std::vector<std::string_view> parts = versit::Tokens(description, ";");
  const std::vector<std::string_view> head = versit::Tokens(parts.at(0), "=|");
  const std::vector<std::string_view> sized = versit::Tokens(head.at(0), ":");
  const Texts parameters = Texts(parts).subspan(1);

  std::string text = Element("PropName", sized.at(0)) + Elements("ValEnum", Texts(head).subspan(1));
  if (!nested) return text + Elements("ParamName", parameters);
  text += Elements("MaxSize", Texts(sized).subspan(1));
  if (!parameters.empty()) {
    text += Element("PropParam", Element("ParamName", "TYPE") + Elements("ValEnum", parameters));
  }
  return Element("Property", text);
}

bool HasNestedLayout(const Profile& profile) {
  const DWORD type = profile.Word("device_type");
  const DWORD platform = profile.Word("platform_value");
  return profile.Flag("pim.device_info_nested",
                      type == VEXU_DEVICE_MAV_SECURE ||
                          (type == VEXU_DEVICE_MAV_LIST && platform >= 16 && platform <= 19));
}

std::string ContentText(const Profile& profile, const PimContent& content) {
  if (content.mime_type.empty()) return {};
  const bool nested = HasNestedLayout(profile);
  std::string text = Element(
      "CTType", ToUtf8(profile.Text(content.ProfileKey("type"), FromUtf8(content.mime_type))));
  for (const String& property : profile.List(content.ProfileKey("properties"))) {
    text += PropertyText(ToUtf8(property), nested);
  }
  text = Element("CTCap", text);
  return nested ? Element("DataStore", Element("SourceRef", content.name) + text) : text;
}

}  // namespace

// The phone gives its contents in its own order, whichever of them asks.
std::string DeviceInformationText(Phone& phone, const PimContent& asking) {
  const Profile profile = phone.profile();
  std::string text;
  for (const PimContent* content : PimContent::All()) {
    if (content == &asking || content->store_of(phone)) text += ContentText(profile, *content);
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + Element("DevInf", text);
}

}  // namespace qvsim
