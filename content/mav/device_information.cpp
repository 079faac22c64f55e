#include "content/mav/device_information.h"

#include "frame/error.h"

namespace qvapi {
namespace {

constexpr StringView kValueElement = QVTEXT("ValEnum");
constexpr StringView kNameElement = QVTEXT("PropName");

StringView ContentPath(DeviceInformation::Layout layout) {
  return layout == DeviceInformation::Layout::kNested ? QVTEXT("/DevInf/DataStore/CTCap")
                                                      : QVTEXT("/DevInf/CTCap");
}

void AddParameter(DeviceProperty& property, const String& parameter) {
  property.parameters.push_back(parameter);
  property.values.push_back(parameter);
}

}  // namespace

DeviceInformation::DeviceInformation(StringView path) { ThrowIfFailed(parser_.LoadFile(path)); }

bool DeviceInformation::Describes(Layout layout, StringView content_type, TypeMatch match) const {
  const XmlNode type = parser_.FindNode(Concat(ContentPath(layout), QVTEXT("/CTType")));
  if (!type) return false;
  const String text = parser_.Text(type);
  return match == TypeMatch::kExact ? text == content_type : EqualsIgnoreCase(text, content_type);
}

DeviceProperties DeviceInformation::ReadProperties(Layout layout) const {
  const XmlNode content = parser_.FindNode(ContentPath(layout));
  if (!content) ThrowError(QV_ERR_NOT_SUPPORTED);
  DeviceProperties properties;
  layout == Layout::kNested ? ReadNested(content, properties) : ReadFlat(content, properties);
  return properties;
}

DeviceProperties DeviceInformation::ReadAllProperties(Layout layout) const {
  DeviceProperties properties;
  if (layout == Layout::kFlat) {
    ReadFlat(parser_.FindNode(ContentPath(layout)), properties);
    return properties;
  }
  for (const XmlNode& content : parser_.SelectNodes(ContentPath(layout))) {
    ReadNested(content, properties);
  }
  return properties;
}

void DeviceInformation::ReadNested(const XmlNode& content, DeviceProperties& properties) const {
  for (const XmlNode& element : content.Select(QVTEXT("Property"))) {
    DeviceProperty property = ReadNestedProperty(element);
    if (!property.name.empty()) properties.push_back(std::move(property));
  }
}

DeviceProperty DeviceInformation::ReadNestedProperty(const XmlNode& element) const {
  DeviceProperty property;
  for (const XmlNode& child : element.children()) {
    const String name = child.name();
    if (name == kNameElement) {
      property.name = parser_.Text(child);
    } else if (name == QVTEXT("MaxSize")) {
      property.max_size = static_cast<DWORD>(LeadingInteger(parser_.Text(child)));
    } else if (name == kValueElement) {
      property.values.push_back(parser_.Text(child));
    } else if (name == QVTEXT("PropParam")) {
      for (const XmlNode& value : child.Select(kValueElement)) {
        AddParameter(property, parser_.Text(value));
      }
    }
  }
  return property;
}

void DeviceInformation::ReadFlat(const XmlNode& content, DeviceProperties& properties) const {
  for (const XmlNode& child : content.children()) {
    const String text = parser_.Text(child);
    if (text.empty()) continue;
    if (child.name() == kNameElement) {
      properties.push_back({text});
    } else if (child.name() == QVTEXT("ParamName") && !properties.empty()) {
      AddParameter(properties.back(), text);
    }
  }
}

}  // namespace qvapi
