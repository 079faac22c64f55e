// Short messages as vMessage 1.1.
#include <algorithm>

#include "simulator/core/octets.h"
#include "simulator/core/versit/items.h"

namespace qvsim::versit {
namespace {

std::string DataOfBody(std::string_view body) {
  return std::string(AsChars(ToUtf16(FromUtf8(body))));
}

Object Envelope(Object content) {
  Object envelope;
  envelope.name = "VENV";
  envelope.children.push_back(std::move(content));
  return envelope;
}

Object AddressCard(const MessageAddress& address) {
  Object card = Object::Versioned("VCARD", "2.1");
  card.Add("N");
  card.AddText("TEL", address.text);
  if (address.kind != CA_MESSAGE_ADDRESS_NUMBER) card.Add("X-KIND", std::to_string(address.kind));
  return card;
}

// Some phones want an overlong number in the name line.
void ReadAddress(const Object& card, std::vector<MessageAddress>& addresses) {
  MessageAddress address;
  for (const std::string_view name : {"TEL", "EMAIL", "N"}) {
    if (address.text.empty()) address.text = card.TextOf(name);
  }
  if (address.text.empty()) return;
  if (address.text == card.TextOf("EMAIL")) address.kind = CA_MESSAGE_ADDRESS_EMAIL;
  if (const Property* kind = card.Find("X-KIND")) address.kind = kind->Number();
  addresses.push_back(std::move(address));
}

// Collects the addresses at every depth, and answers the body.
const Object* ReadEnvelope(const Object& envelope, std::vector<MessageAddress>& addresses) {
  const Object* body = nullptr;
  for (const Object& child : envelope.children) {
    if (child.name == "VCARD") ReadAddress(child, addresses);
    const Object* found = child.name == "VBODY" ? &child : ReadEnvelope(child, addresses);
    if (!body) body = found;
  }
  return body;
}

// For a text of another program, which has no status word.
uint32_t ImpliedStatus(const Object& object, std::string_view body) {
  const auto says = [&](std::string_view property, StringView value) {
    return qvapi::EqualsIgnoreCase(object.TextOf(property), value);
  };
  const bool ascii = std::ranges::none_of(body, [](char byte) { return (byte & 0x80) != 0; });
  const Object* envelope = object.Child("VENV");
  const bool outgoing = object.Find("X-MESSAGE-TYPE") ? says("X-MESSAGE-TYPE", QVTEXT("SUBMIT"))
                                                      : envelope && envelope->Child("VCARD");
  return CA_MESSAGE_BODY_TEXT | (ascii ? CA_MESSAGE_CODING_GSM7 : CA_MESSAGE_CODING_UCS2) |
         (outgoing ? CA_MESSAGE_TYPE_SUBMIT : CA_MESSAGE_TYPE_DELIVER) |
         (says("X-IRMC-STATUS", QVTEXT("UNREAD")) ? CA_MESSAGE_STATE_UNREAD
                                                  : CA_MESSAGE_STATE_READ);
}

}  // namespace

Object ToObject(const Message& message) {
  const bool received = (message.status & CA_MESSAGE_TYPE_MASK) == CA_MESSAGE_TYPE_DELIVER;
  Object object = Object::Versioned("VMSG", "1.1");
  object.Add("X-IRMC-STATUS", (message.status & CA_MESSAGE_STATE_MASK) == CA_MESSAGE_STATE_UNREAD
                                  ? "UNREAD"
                                  : "READ");
  object.Add("X-MESSAGE-TYPE", received ? "DELIVER" : "SUBMIT");
  object.Add("X-STATUS-WORD", std::to_string(message.status));
  AddDate(object, "X-DATE", message.date);

  Object body;
  body.name = "VBODY";
  if (!(message.status & CA_MESSAGE_BODY_BINARY))
    body.body = ToUtf8(FromUtf16(ToBytes(message.data)));
  if (DataOfBody(body.body) != message.data) object.Add("X-DATA", message.data).binary = true;

  // The sender's card stands outside the envelope, the recipients' inside.
  Object envelope;
  envelope.name = "VENV";
  for (const MessageAddress& address : message.addresses) {
    (received ? object : envelope).children.push_back(AddressCard(address));
  }
  envelope.children.push_back(Envelope(std::move(body)));
  object.children.push_back(std::move(envelope));
  return object;
}

Message ReadMessage(std::string_view text) {
  const Object object = Parse(text, "VMSG");
  Message message;
  const Object* body = ReadEnvelope(object, message.addresses);
  if (!body) Refuse(QV_ERR_BAD_FILE_FORMAT);

  const Property* status = object.Find("X-STATUS-WORD");
  message.status = status ? status->Number() : ImpliedStatus(object, body->body);
  const Property* data = object.Find("X-DATA");
  message.data = data ? data->value : DataOfBody(body->body);
  message.date = DateOf(object.Find("X-DATE"));
  return message;
}

}  // namespace qvsim::versit
