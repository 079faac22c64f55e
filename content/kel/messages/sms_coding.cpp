#include "content/kel/messages/sms_coding.h"

#include "content/core/items/dates.h"
#include "content/core/items/validation.h"
#include "content/core/phone_number.h"
#include "frame/codecs/gsm_alphabet.h"

namespace qvapi {

uint8_t ChooseSmsScheme(StringView text, bool strict, uint8_t without_text) {
  switch (SmsIsGsm7Text(text, strict ? Gsm7Mode::kExact : Gsm7Mode::kTransliterate)) {
    case Gsm7Fit::kFits:
      return kSmsSchemeGsm7;
    case Gsm7Fit::kDoesNotFit:
      return kSmsSchemeUcs2;
    case Gsm7Fit::kNoText:
      break;
  }
  return without_text;
}

uint8_t SchemeOfStatus(DWORD status) {
  return (status & CA_MESSAGE_CODING_MASK) == CA_MESSAGE_CODING_UCS2 ? kSmsSchemeUcs2
                                                                     : kSmsSchemeGsm7;
}

SmsAddress SmsAddressOf(StringView given) {
  if (ClassifyPhoneNumber(given) != AddressClass::kNumber) {
    return {.number = String(given), .type = kSmsAlphanumericAddress};
  }
  String number = ExtractPhoneNumber(given);
  const uint8_t type = number.starts_with('+') ? kSmsInternationalAddress : kSmsUnknownAddress;
  return {.number = std::move(number), .type = type};
}

void RequireEmptySmsRecord(ItemData data) {
  if (data.IsVersit()) {
    ThrowIfFailed(CheckEmptyVersitRecord(data));
    return;
  }
  CA_DATA_MESSAGE& message = data.As<CA_DATA_MESSAGE>();
  if (message.status != 0 || message.length != 0 || message.data || message.address_count != 0 ||
      message.addresses) {
    ThrowError(QV_ERR_INVALID_PARAMETER);
  }
  message.date = kEmptyDate;
}

}  // namespace qvapi
