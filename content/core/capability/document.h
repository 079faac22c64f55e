// Writing a capability document: the frame and the elements that all contents' documents share.
#pragma once

#include <span>

#include "platform/xml.h"

namespace qvapi {

// A number with the name that the documents give it.
struct CapabilityId {
  DWORD value;
  StringView id;
};

// A public constant under its own name.
#define QV_CAPABILITY_ID(constant) (::qvapi::CapabilityId{constant, QVTEXT("" #constant)})

// An element of a capability document. Each Add appends a child. Failures are thrown.
class CapabilityElement {
 public:
  // The root of a new document, holding the content type and the version of the format.
  static CapabilityElement NewDocument(CapabilityId content);

  // The text of the whole document.
  String DocumentText() const { return document_.xml(); }

  CapabilityElement Add(StringView name, StringView text = {}) const;
  CapabilityElement Add(StringView name, CapabilityId id) const;  // Attributes "ID" and "value".

  void AddFlag(StringView name, bool flag) const;
  void AddMaxLength(DWORD length) const;  // Empty for 0.
  void AddPossibleValues(std::span<const CapabilityId> values) const;
  void AddSyncOptions() const;
  void AddComment(StringView text) const;
  void SetAttribute(StringView name, StringView value) const;

 private:
  CapabilityElement(XmlDocument document, XmlNode node)
      : document_(std::move(document)), node_(std::move(node)) {}

  XmlDocument document_;
  XmlNode node_;
};

}  // namespace qvapi
