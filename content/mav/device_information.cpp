#include "content/mav/device_information.h"

#include "frame/exports/error.h"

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

DeviceInformation::DeviceInformation(StringView path, Names names) : names_(names) {
  ThrowIfFailed(parser_.LoadFile(path));
}

bool DeviceInformation::Matches(StringView name, StringView wanted) const {
  return names_ == Names::kExact ? name == wanted : EqualsIgnoreCase(name, wanted);
}

bool DeviceInformation::IsNamed(const XmlNode& node, StringView name) const {
  return node.is_element() && Matches(node.name(), name);
}

// Every element that the path reaches, in the document's order, as its XPath would select them.
std::vector<XmlNode> DeviceInformation::FindAllAlong(StringView path) const {
  XmlDocument document;
  if (Failed(parser_.GetDocument(document))) return {};
  std::vector<XmlNode> reached = {document};
  for (const StringView step : Split(path.substr(1), '/')) {
    std::vector<XmlNode> next;
    for (const XmlNode& node : reached) {
      for (const XmlNode& child : node.children()) {
        if (IsNamed(child, step)) next.push_back(child);
      }
    }
    reached = std::move(next);
  }
  return reached;
}

XmlNode DeviceInformation::FindPath(StringView path) const {
  if (names_ == Names::kExact) return parser_.FindNode(path);
  const std::vector<XmlNode> reached = FindAllAlong(path);
  return reached.empty() ? XmlNode() : reached.front();
}

bool DeviceInformation::Describes(Layout layout, StringView content_type) const {
  const XmlNode type = FindPath(Concat(ContentPath(layout), QVTEXT("/CTType")));
  return type && Matches(parser_.Text(type), content_type);
}

DeviceProperties DeviceInformation::ReadProperties(Layout layout) const {
  const XmlNode content = FindPath(ContentPath(layout));
  if (!content) ThrowError(QV_ERR_NOT_SUPPORTED);
  DeviceProperties properties;
  layout == Layout::kNested ? ReadNested(content, properties) : ReadFlat(content, properties);
  return properties;
}

DeviceProperties DeviceInformation::ReadAllProperties(Layout layout) const {
  DeviceProperties properties;
  if (layout == Layout::kFlat) {
    if (const XmlNode content = FindPath(ContentPath(layout))) ReadFlat(content, properties);
    return properties;
  }
  for (const XmlNode& content : FindAllAlong(ContentPath(layout))) {
    ReadNested(content, properties);
  }
  return properties;
}

void DeviceInformation::ReadNested(const XmlNode& content, DeviceProperties& properties) const {
  for (const XmlNode& element : content.children()) {
    if (!IsNamed(element, QVTEXT("Property"))) continue;
    DeviceProperty property = ReadNestedProperty(element);
    if (!property.name.empty()) properties.push_back(std::move(property));
  }
}

DeviceProperty DeviceInformation::ReadNestedProperty(const XmlNode& element) const {
  DeviceProperty property;
  for (const XmlNode& child : element.children()) {
    if (IsNamed(child, kNameElement)) {
      property.name = parser_.Text(child);
    } else if (IsNamed(child, QVTEXT("MaxSize"))) {
      property.max_size = static_cast<DWORD>(LeadingInteger(parser_.Text(child)));
    } else if (IsNamed(child, kValueElement)) {
      property.values.push_back(parser_.Text(child));
    } else if (IsNamed(child, QVTEXT("PropParam"))) {
      for (const XmlNode& value : child.children()) {
        if (IsNamed(value, kValueElement)) AddParameter(property, parser_.Text(value));
      }
    }
  }
  return property;
}

void DeviceInformation::ReadFlat(const XmlNode& content, DeviceProperties& properties) const {
  for (const XmlNode& child : content.children()) {
    const String text = parser_.Text(child);
    if (text.empty()) continue;
    if (IsNamed(child, kNameElement)) {
      properties.push_back({text});
    } else if (IsNamed(child, QVTEXT("ParamName")) && !properties.empty()) {
      AddParameter(properties.back(), text);
    }
  }
}

}  // namespace qvapi
