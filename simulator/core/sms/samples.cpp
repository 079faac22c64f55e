// Sample short messages of a phone whose messages are reached by numbered requests: received ones
// in the inbox, sent ones, and some in a user folder. The outbox stays empty.
#include "simulator/core/samples.h"
#include "simulator/core/sms/store.h"

namespace qvsim {
namespace {

constexpr StringView kTexts[] = {
    QVTEXT("See you at eight"),
    QVTEXT("Running late, sorry!"),
    QVTEXT("Grüße aus Köln"),
    QVTEXT("Код 4711"),
    QVTEXT("明日の会議は十時です"),
    QVTEXT("Call me back when you can"),
    QVTEXT("OK"),
};
constexpr StringView kParties[] = {QVTEXT("+4917612345"), QVTEXT("01632960"),
                                   QVTEXT("+447700900123")};
constexpr StringView kUserFolder = QVTEXT("Work");

constexpr size_t kLongEvery = 3;               // A third of them are long, in every folder.
constexpr int64_t kFirstTime = 1'262'347'200;  // 2010-01-01 12:00 UTC.
constexpr int kZoneMinutes = 60;

String SampleText(size_t index) {
  String text = Concat(kTexts[index % std::size(kTexts)], QVTEXT(" "), qvapi::ToDecimal(index + 1));
  if (index / kLongEvery % kLongEvery == kLongEvery - 1) {
    while (text.size() < 200) text += QVTEXT(" and more to say");
  }
  return text;
}

// The text cut into segments of at most 140 octets, each with its header when there are several.
std::vector<UserData> Segments(StringView text, BYTE reference) {
  const UserData whole = EncodeText(text);
  const size_t capacity = whole.scheme == 0 ? 160 : 70;
  if (text.size() <= capacity) return {whole};
  const size_t per_segment = whole.scheme == 0 ? 153 : 67;
  const size_t count = (text.size() + per_segment - 1) / per_segment;
  std::vector<UserData> segments;
  for (size_t i = 0; i < count; ++i) {
    const Bytes header = {5, 0, 3, reference, static_cast<BYTE>(count), static_cast<BYTE>(i + 1)};
    UserData segment = EncodeText(text.substr(i * per_segment, per_segment), header);
    // The length of a UCS-2 segment leaves its header out.
    if (segment.scheme != 0)
      segment.length = static_cast<WORD>(segment.data.size() - header.size());
    segments.push_back(std::move(segment));
  }
  return segments;
}

void AddSampleMessages(Phone& phone, size_t count) {
  if (!phone.IsFeaturePhone() || count == 0 ||
      phone.profile().Text("property.BQAPI_MSGServer") == QVTEXT("1")) {
    return;
  }
  SmsStore& store = SmsStoreOf(phone);
  const BYTE user_folder = store.CreateFolder(kUserFolder);
  Transaction transaction(phone.database());
  for (size_t i = 0; i < count; ++i) {
    const BYTE folders[] = {RUQ_SMS_FOLDER_INBOX, RUQ_SMS_FOLDER_SENT, user_folder};
    const BYTE folder = folders[i % std::size(folders)];
    const bool received = folder != RUQ_SMS_FOLDER_SENT;
    const int64_t time = kFirstTime + static_cast<int64_t>(i) * 3'607;
    const auto reference = static_cast<BYTE>(i % 255 + 1);
    const std::vector<UserData> segments = Segments(SampleText(i), reference);
    for (const UserData& data : segments) {
      SmsSegment segment{.folder = folder,
                         .type = received ? RUQ_SMS_TYPE_DELIVER : RUQ_SMS_TYPE_SUBMIT,
                         .status = static_cast<BYTE>(
                             received ? (i % 4 == 0 ? RUQ_SMS_STATUS_UNREAD : RUQ_SMS_STATUS_READ)
                                      : RUQ_SMS_STATUS_SENT),
                         .first_octet = segments.size() > 1 ? RUQ_SMS_CONCATENATED : RUQ_SMS_SINGLE,
                         .scheme = data.scheme,
                         .party = AddressField(kParties[i % std::size(kParties)]),
                         .user_data_length = data.length,
                         .user_data = data.data};
      if (received) segment.time_stamp = TimeStamp(time, kZoneMinutes);
      store.Put(std::move(segment));
    }
  }
  transaction.Commit();
}

const SampleMaker kMessages("messages/sms", AddSampleMessages);

}  // namespace
}  // namespace qvsim
