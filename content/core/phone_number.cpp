#include "content/core/phone_number.h"

namespace qvapi {
namespace {

constexpr StringView kSeparators = QVTEXT("() -_");

}  // namespace

AddressClass ClassifyPhoneNumber(StringView text) {
  return ExtractPhoneNumber(text).find_first_not_of(QVTEXT("+0123456789")) == String::npos
             ? AddressClass::kNumber
             : AddressClass::kAlphanumeric;
}

String ExtractPhoneNumber(StringView text) {
  String number(text);
  std::erase_if(number, [](WCHAR unit) { return kSeparators.find(unit) != StringView::npos; });
  return number;
}

}  // namespace qvapi
