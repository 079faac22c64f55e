// Listing and reading a folder of that many short messages of a feature phone that reaches them by
// numbered requests, a third of them long. Ten times the messages should cost at most twelve times
// the time: the folder is not asked again for each message.
#include <benchmark/benchmark.h>

#include "bench/bench_phone.h"
#include "simulator/core/sms/store.h"
#include "tests/support/content_client.h"

namespace {

using qvapi::String;
using qvbench::kDeviceId;
using qvtest::ContentClient;
using qvtest::Item;

constexpr size_t kLongEvery = 3;

class Phone : public qvbench::BenchPhone {
 public:
  explicit Phone(int64_t messages) : BenchPhone("kel-messages") {
    qvsim::SmsStore& store = qvsim::SmsStoreOf(**this);
    qvsim::Transaction transaction((**this).database());
    for (int64_t i = 0; i < messages; ++i) {
      const String text = QVTEXT("Message ") + qvapi::ToDecimal(static_cast<DWORD>(i));
      if (i % kLongEvery != 0) {
        Put(store, qvsim::EncodeText(text));
        continue;
      }
      // Two segments, which share a reference.
      const auto reference = static_cast<BYTE>(i % 255 + 1);
      for (BYTE sequence = 1; sequence <= 2; ++sequence) {
        const qvsim::Bytes header = {5, 0, 3, reference, 2, sequence};
        Put(store, qvsim::EncodeText(String(153, 'a' + sequence), header), RUQ_SMS_CONCATENATED);
      }
    }
    transaction.Commit();
  }

 private:
  static void Put(qvsim::SmsStore& store, const qvsim::UserData& data,
                  BYTE first_octet = RUQ_SMS_SINGLE) {
    store.Put({.first_octet = first_octet,
               .scheme = data.scheme,
               .time_stamp = qvsim::TimeStamp(1'272'715'200, 60),
               .party = qvsim::AddressField(QVTEXT("+4912345")),
               .user_data_length = data.length,
               .user_data = data.data});
  }
};

// The first listing, which reads every message into the database.
void List(benchmark::State& state) {
  const Phone phone(state.range(0));
  for (auto _ : state) {
    ContentClient client(kDeviceId, CA_CONTENT_SMS);
    if (std::ssize(client.List(CA_MESSAGE_FOLDER_INBOX).items) != state.range(0)) {
      state.SkipWithError("a short listing");
    }
  }
}

// Each message from the phone.
void Read(benchmark::State& state) {
  const Phone phone(state.range(0));
  ContentClient client(kDeviceId, CA_CONTENT_SMS);
  const std::vector<Item> items = client.List(CA_MESSAGE_FOLDER_INBOX).items;
  for (auto _ : state) {
    const auto is_read = [&](const Item& item) {
      CA_DATA_MESSAGE message{CA_DATA_MESSAGE_SIZE};
      const QVRESULT result =
          client.Read(item, CA_READ_WITHOUT_DETAILS, CA_DATA_FORMAT_RECORD, &message);
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
      return result == QV_OK;
    };
    if (!std::ranges::all_of(items, is_read)) state.SkipWithError("a read failed");
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(500)->Arg(5'000)->Iterations(1)->Repetitions(3)->DisplayAggregatesOnly();
  benchmark->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(List)->Apply(Sizes);
BENCHMARK(Read)->Apply(Sizes);

}  // namespace
