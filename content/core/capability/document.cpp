#include "content/core/capability/document.h"

#include <qvapi/content.h>

#include "frame/failure.h"

namespace qvapi {
namespace {

constexpr CapabilityId kSyncOptions[] = {
    QV_CAPABILITY_ID(CA_SYNC_OPTION_PRIVATE),
    QV_CAPABILITY_ID(CA_SYNC_OPTION_PUBLIC),
    QV_CAPABILITY_ID(CA_SYNC_OPTION_NONE),
};

void Check(bool done) {
  if (!done) ThrowError(QV_ERR_REQUEST_FAILED);
}

}  // namespace

CapabilityElement CapabilityElement::NewDocument(CapabilityId content) {
  const XmlDocument document = XmlDocument::Create();
  const CapabilityElement root =
      CapabilityElement(document, document).Add(QVTEXT("content_capability"));
  root.Add(QVTEXT("content_type"), content);
  root.Add(QVTEXT("content_capability_version"), QVTEXT("1.0.0.0"));
  return root;
}

CapabilityElement CapabilityElement::Add(StringView name, StringView text) const {
  const XmlNode child = node_.AppendElement(name);
  Check(child && (text.empty() || child.SetText(text)));
  return {document_, child};
}

CapabilityElement CapabilityElement::Add(StringView name, CapabilityId id) const {
  CapabilityElement child = Add(name);
  child.SetAttribute(QVTEXT("ID"), id.id);
  child.SetAttribute(QVTEXT("value"), ToDecimal(id.value));
  return child;
}

void CapabilityElement::AddFlag(StringView name, bool flag) const {
  Add(name, flag ? QVTEXT("true") : QVTEXT("false"));
}

void CapabilityElement::AddMaxLength(DWORD length) const {
  Add(QVTEXT("max_length"), length == 0 ? String() : ToDecimal(length));
}

void CapabilityElement::AddPossibleValues(std::span<const CapabilityId> values) const {
  for (const CapabilityId value : values) Add(QVTEXT("possible_values"), value);
}

void CapabilityElement::AddSyncOptions() const { AddPossibleValues(kSyncOptions); }

void CapabilityElement::AddComment(StringView text) const {
  Check(node_.AppendChild(document_.CreateComment(text)));
}

void CapabilityElement::SetAttribute(StringView name, StringView value) const {
  Check(node_.SetAttribute(name, value));
}

}  // namespace qvapi
