// Sample SMS and MMS of a smartphone: received ones in the inbox and in a folder of the user's,
// sent ones in "Sent", and none waiting in the outbox. A third of the texts take several segments.
#include <algorithm>

#include "simulator/core/octets.h"
#include "simulator/core/pim/messages.h"
#include "simulator/core/samples.h"
#include "simulator/core/versit/items.h"

namespace qvsim {
namespace {

using qvapi::ToDecimal;

constexpr StringView kTexts[] = {QVTEXT("See you at eight?"), QVTEXT("Grüße aus Köln"),
                                 QVTEXT("Привет! Как дела?"), QVTEXT("今晩は遅くなります"),
                                 QVTEXT("Don't forget the €5 for the ticket")};
constexpr StringView kUserFolder = QVTEXT("MyFolders\\Kept");
constexpr size_t kLongEvery = 3;
constexpr size_t kLongRepeats = 6;

struct Placement {
  StringView folder;
  bool received;
};

Placement PlacementOf(size_t index) {
  switch (index % 4) {
    case 0:
    case 1:
      return {QVTEXT("Inbox"), true};
    case 2:
      return {QVTEXT("Sent"), false};
    default:
      return {kUserFolder, true};
  }
}

String SampleText(size_t index) {
  String text(kTexts[index % std::size(kTexts)]);
  if (index % kLongEvery == kLongEvery - 1) {
    const String once = text + QVTEXT(" ");
    for (size_t i = 1; i < kLongRepeats; ++i) text += once;
  }
  return text;
}

String SampleNumber(size_t index) { return QVTEXT("+358500") + ToDecimal(index % 97 + 1, 6); }

versit::Date SampleDate(size_t index) {
  return {.year = 2010,
          .month = static_cast<uint8_t>(index % 12 + 1),
          .day = static_cast<uint8_t>(index % 28 + 1),
          .hour = static_cast<uint8_t>(index % 24),
          .minute = static_cast<uint8_t>(index % 60)};
}

Bytes SampleSms(size_t index, bool received) {
  const String text = SampleText(index);
  const bool plain = std::all_of(text.begin(), text.end(), [](WCHAR c) { return c < 0x80; });
  const bool unread = received && index % 5 == 0;
  versit::Message message{.status = CA_MESSAGE_BODY_TEXT |
                                    (plain ? CA_MESSAGE_CODING_GSM7 : CA_MESSAGE_CODING_UCS2) |
                                    (received ? CA_MESSAGE_TYPE_DELIVER : CA_MESSAGE_TYPE_SUBMIT) |
                                    (unread ? CA_MESSAGE_STATE_UNREAD : CA_MESSAGE_STATE_READ),
                          .data = std::string(AsChars(ToUtf16(text))),
                          .addresses = {{CA_MESSAGE_ADDRESS_NUMBER, SampleNumber(index)}},
                          .date = SampleDate(index)};
  return ToBytes(versit::Write(versit::ToObject(message)));
}

template <class Messages, auto Make>
void AddSamples(Phone& phone, size_t count) {
  if (phone.IsFeaturePhone() || count == 0) return;
  Messages& messages = phone.Store<Messages>();
  const std::vector<PimFolder> folders = messages.Folders();
  if (std::ranges::count(folders, String(kUserFolder), &PimFolder::path) == 0) {
    messages.AddFolder(kUserFolder);
  }
  for (size_t i = 0; i < count; ++i) {
    const Placement placement = PlacementOf(i);
    const bool unread = placement.received && i % 5 == 0;
    messages.Put(placement.folder, Make(i, placement.received),
                 unread ? PIM_FORMAT_UNREAD : PIM_FORMAT_DEFAULT);
  }
}

const SampleMaker kSms("sms/smartphone", AddSamples<SmartphoneSms, SampleSms>);
const SampleMaker kMms("mms/smartphone", AddSamples<SmartphoneMms, SampleMmsPdu>);

}  // namespace

Bytes SampleMmsPdu(size_t index, bool received) {
  constexpr uint32_t kFirstDate = 1'272'715'200;  // 2010-05-01 12:00:00
  const uint32_t date = kFirstDate + static_cast<uint32_t>(index) * 3'600;
  Bytes pdu = {0x8C, 0x84, 0x8D, 0x90, 0x85, 0x04};
  for (int shift = 24; shift >= 0; shift -= 8) pdu.push_back(static_cast<BYTE>(date >> shift));
  const std::string address = ToUtf8(SampleNumber(index)) + "/TYPE=PLMN";
  if (received) {
    pdu.insert(pdu.end(), {0x89, static_cast<BYTE>(address.size() + 2), 0x80});
  } else {
    pdu.push_back(0x97);
  }
  pdu.insert(pdu.end(), address.begin(), address.end());
  pdu.push_back(0);
  pdu.insert(pdu.end(), {0x84, 0xA3});
  const std::string text = ToUtf8(SampleText(index));
  pdu.insert(pdu.end(), text.begin(), text.end());
  return pdu;
}

}  // namespace qvsim
