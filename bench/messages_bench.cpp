// Listing and reading a smartphone's inbox of that many messages, a third of them long, through the
// exports. Ten times the messages should cost at most twelve times the time.
#include <benchmark/benchmark.h>

#include "bench/bench_phone.h"
#include "simulator/core/octets.h"
#include "simulator/core/pim/messages.h"
#include "simulator/core/versit/items.h"
#include "tests/support/content_client.h"

namespace {

using qvapi::String;
using qvapi::StringView;
using qvbench::kDeviceId;
using qvtest::ContentClient;
using qvtest::Item;

// Fills the inbox with generated SMS or MMS messages and times the whole path of a client:
// connecting, asking for the folders, listing the inbox and reading each message. The templates
// take the store, the record type and the function that makes a message, and the two functions at
// the end bind the sets that belong together. Both kinds take their words from TextOf, so they
// have the same mix of short and long texts.
constexpr StringView kInbox = QVTEXT("Inbox");
constexpr size_t kLongEvery = 3;

String TextOf(int64_t index) {
  String text = QVTEXT("Message ") + qvapi::ToDecimal(static_cast<uint64_t>(index));
  // Indexes 0, 3, 6 and so on are long, which makes 167 of 500. Message 3 has 9 + 400 = 409
  // characters; at 153 to a segment two hold 306, so it takes three.
  if (index % kLongEvery == 0) text += String(400, 'x');  // Three segments' worth.
  return text;
}

qvsim::Bytes Sms(int64_t index) {
  const qvsim::versit::Message message{
      .status = CA_MESSAGE_BODY_TEXT | CA_MESSAGE_CODING_GSM7 | CA_MESSAGE_TYPE_DELIVER |
                CA_MESSAGE_STATE_READ,
      .data = std::string(qvsim::AsChars(qvsim::ToUtf16(TextOf(index)))),
      .addresses = {{CA_MESSAGE_ADDRESS_NUMBER, QVTEXT("+4912345")}},
      .date = {2010, 5, 1, 12}};
  return qvsim::ToBytes(qvsim::versit::Write(qvsim::versit::ToObject(message)));
}

qvsim::Bytes Mms(int64_t index) {
  // These leading bytes are the same for all messages; the text follows as UTF-8 up to the end,
  // without a terminator.
  qvsim::Bytes pdu = {0x8C, 0x84, 0x85, 0x04, 0x48, 0x6A, 0x1C, 0x40, 0x84, 0xA3};
  const std::string text = qvapi::ToUtf8(TextOf(index));
  pdu.insert(pdu.end(), text.begin(), text.end());
  return pdu;
}

template <class Store>
class Phone : public qvbench::BenchPhone {
 public:
  Phone(int64_t messages, qvsim::Bytes (*make)(int64_t)) : BenchPhone("mav-secure") {
    // The first Store is the phone's member template, the one in brackets this class's parameter.
    // The word template is needed because the type of the expression depends on that parameter.
    Store& store = (**this).template Store<Store>();
    // One transaction spans all the puts and is committed once after the last.
    qvsim::Transaction transaction((**this).database());
    for (int64_t i = 0; i < messages; ++i) store.Put(kInbox, make(i));
    transaction.Commit();
  }
};

// The folders and the first listing, which refresh the handler's copy and the database, then
// every read.
template <class Store, class Record>
void ListAndRead(benchmark::State& state, DWORD content, qvsim::Bytes (*make)(int64_t)) {
  const Phone<Store> phone(state.range(0), make);
  for (auto _ : state) {
    // Connects inside the loop and leaves the folders out, so that the request below is the one
    // that fetches them and is timed.
    ContentClient client(kDeviceId, content, /*list_folders=*/false);
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    if (CAGetFolderInfo2(client.connection(), CA_LIST_PHONE, &root) != QV_OK) {
      state.SkipWithError("no folders");
    }
    CAFreeFolderInfoStructure(&root);
    const std::vector<Item> items = client.List(CA_MESSAGE_FOLDER_INBOX).items;
    if (std::ssize(items) != state.range(0)) state.SkipWithError("a short listing");
    for (const Item& item : items) {
      // Sets the leading size member for whichever record type was passed and zeroes the rest.
      Record record{sizeof(Record)};
      // A failure marks the run but does not leave the loop, so each record still reaches the free
      // below.
      if (client.Read(item, CA_READ_WITHOUT_DETAILS, CA_DATA_FORMAT_RECORD, &record) != QV_OK) {
        state.SkipWithError("a read failed");
      }
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &record);
    }
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(500)->Arg(5'000)->Iterations(1)->Repetitions(3)->DisplayAggregatesOnly();
  benchmark->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

void ListAndReadSms(benchmark::State& state) {
  ListAndRead<qvsim::SmartphoneSms, CA_DATA_MESSAGE>(state, CA_CONTENT_SMS, Sms);
}

void ListAndReadMms(benchmark::State& state) {
  ListAndRead<qvsim::SmartphoneMms, CA_DATA_MMS>(state, CA_CONTENT_MMS, Mms);
}

BENCHMARK(ListAndReadSms)->Apply(Sizes);
BENCHMARK(ListAndReadMms)->Apply(Sizes);

}  // namespace
