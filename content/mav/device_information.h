// A smartphone's SyncML device information, which tells the Versit properties that a store keeps.
#pragma once

#include "frame/xml_parser.h"

namespace qvapi {

struct DeviceProperty {
  String name;
  DWORD max_size = 0;                   // 0 when none is given, as always in the flat layout.
  std::vector<String> parameters = {};  // Such as "CELL".
  std::vector<String> values = {};      // Those, with its own values, in the document's order.
};

using DeviceProperties = std::vector<DeviceProperty>;

// Failures are thrown.
class DeviceInformation {
 public:
  enum class Layout {
    kNested,  // A "Property" element for each property, within each data store.
    kFlat,    // "PropName" elements, each followed by its "ParamName" elements.
  };

  // How the names of elements and the MIME type are compared with the document's. Property names
  // are the reader's to compare.
  enum class Names { kExact, kAnyAsciiCase };

  explicit DeviceInformation(StringView path, Names names = Names::kExact);

  // Whether the layout describes a content of this MIME type. A phone lists its contents in its
  // own order, whichever of them gave the document.
  bool Describes(Layout layout, StringView content_type) const;

  // Those of the content of this MIME type, or else of the first. QV_ERR_NOT_SUPPORTED when the
  // document lacks the layout.
  DeviceProperties ReadProperties(Layout layout, StringView content_type) const;

  // The same, but of every data store, those of that MIME type first, and none when the document
  // lacks the layout.
  DeviceProperties ReadAllProperties(Layout layout, StringView content_type) const;

 private:
  bool Matches(StringView name, StringView wanted) const;
  bool IsNamed(const XmlNode& node, StringView name) const;

  // The first element along a path from the root, in the document's order.
  XmlNode FindPath(StringView path) const;
  std::vector<XmlNode> FindAllAlong(StringView path) const;

  bool HasType(const XmlNode& content, StringView content_type) const;
  XmlNode FindContent(Layout layout, StringView content_type) const;
  void ReadNested(const XmlNode& content, DeviceProperties& properties) const;
  DeviceProperty ReadNestedProperty(const XmlNode& element) const;
  void ReadFlat(const XmlNode& content, DeviceProperties& properties) const;

  CXMLParser parser_;
  Names names_;
};

}  // namespace qvapi
