#include "content/mav/device_information.h"

#include <algorithm>

#include "frame/failure.h"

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

bool DeviceInformation::HasType(const XmlNode& content, StringView content_type) const {
  const XmlNodeList children = content.children();
  return std::any_of(children.begin(), children.end(), [&](const XmlNode& child) {
    return IsNamed(child, QVTEXT("CTType")) && Matches(parser_.Text(child), content_type);
  });
}

XmlNode DeviceInformation::FindContent(Layout layout, StringView content_type) const {
  for (const XmlNode& content : FindAllAlong(ContentPath(layout))) {
    if (HasType(content, content_type)) return content;
  }
  return {};
}

bool DeviceInformation::Describes(Layout layout, StringView content_type) const {
  return static_cast<bool>(FindContent(layout, content_type));
}

DeviceProperties DeviceInformation::ReadProperties(Layout layout, StringView content_type) const {
  XmlNode content = FindContent(layout, content_type);
  if (!content) content = FindPath(ContentPath(layout));
  if (!content) ThrowError(QV_ERR_NOT_SUPPORTED);
  DeviceProperties properties;
  layout == Layout::kNested ? ReadNested(content, properties) : ReadFlat(content, properties);
  return properties;
}

DeviceProperties DeviceInformation::ReadAllProperties(Layout layout,
                                                      StringView content_type) const {
  DeviceProperties properties;
  if (layout == Layout::kFlat) {
    XmlNode content = FindContent(layout, content_type);
    if (!content) content = FindPath(ContentPath(layout));
    if (content) ReadFlat(content, properties);
    return properties;
  }
  const std::vector<XmlNode> contents = FindAllAlong(ContentPath(layout));
  const auto wanted = std::find_if(contents.begin(), contents.end(), [&](const XmlNode& content) {
    return HasType(content, content_type);
  });
  if (wanted != contents.end()) ReadNested(*wanted, properties);
  for (auto content = contents.begin(); content != contents.end(); ++content) {
    if (content != wanted) ReadNested(*content, properties);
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
