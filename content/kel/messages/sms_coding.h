// How the SMS stores of feature phones code a message: the alphabet of its text and the type of
// its address, and the record that a read fills. Both stores go through this, so that one message
// comes out alike.
#pragma once

#include <qvapi/content_items.h>

#include "content/core/items/item_data.h"
#include "frame/codecs/sms_address.h"

namespace qvapi {

// Data coding schemes that the writers use.
inline constexpr uint8_t kSmsSchemeGsm7 = 0x00;
inline constexpr uint8_t kSmsSchemeUcs2 = 0x08;

// The scheme for a text to be written: GSM 7-bit when every character has a code there, UCS-2
// otherwise. With `strict` (CA_WRITE_STRICT_ALPHABET) a character that would only be replaced by a
// similar one counts as having none. A message without text keeps `without_text`.
//
// Cutting the coded text into segments (SmsEncodeSubmit) never parts an escape from its extension
// code, since each segment is decoded alone.
uint8_t ChooseSmsScheme(StringView text, bool strict, uint8_t without_text = kSmsSchemeGsm7);

// The scheme that a message's status word asks for, before its text is looked at.
uint8_t SchemeOfStatus(DWORD status);

// Whether a message is marked as binary data, which no writer can put into a text PDU.
constexpr bool IsBinaryMessage(DWORD status) {
  return (status & CA_MESSAGE_BODY_MASK) == CA_MESSAGE_BODY_BINARY;
}

// Whether a message is one that a phone's store keeps: received, or sent and to be sent. Reports
// and commands are not.
constexpr bool IsStoredSmsType(DWORD status) {
  const DWORD type = status & CA_MESSAGE_TYPE_MASK;
  return type == CA_MESSAGE_TYPE_DELIVER || type == CA_MESSAGE_TYPE_SUBMIT;
}

// A recipient or sender as the PDU carries it. A phone number loses its separators and is
// international when it begins with "+"; anything else, such as an e-mail address, keeps every
// character and is alphanumeric.
SmsAddress SmsAddressOf(StringView given);

// The record for a read from the phone to fill: a message record with all but its size empty, whose
// date is then made kEmptyDate, or an empty Versit record. Throws QV_ERR_INVALID_PARAMETER.
void RequireEmptySmsRecord(ItemData data);

}  // namespace qvapi
