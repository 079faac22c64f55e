// Listing and reading a folder of that many short messages kept as files, a third of them long,
// through the exports. Ten times the messages should cost at most twelve times the time: a folder
// is walked once for a listing, and a read finds its files without walking it again.
#include <benchmark/benchmark.h>

#include "bench/bench_phone.h"
#include "simulator/core/messages/file_messages.h"
#include "tests/support/content_client.h"

namespace {

using qvbench::kDeviceId;
using qvtest::ContentClient;
using qvtest::Item;

constexpr BYTE kInbox = 1;

class Phone : public qvbench::BenchPhone {
 public:
  explicit Phone(int64_t messages) : BenchPhone("kel-files") {
    qvsim::PutSampleMessages(qvsim::FileMessagesOf(**this), kInbox, 0,
                             static_cast<size_t>(messages));
  }
};

// Every listing reads the folder anew; the first one fills the database as well.
void List(benchmark::State& state) {
  const Phone phone(state.range(0));
  ContentClient client(kDeviceId, CA_CONTENT_SMS);
  for (auto _ : state) {
    if (std::ssize(client.List(kInbox).items) != state.range(0)) {
      state.SkipWithError("a short listing");
    }
  }
}

void Read(benchmark::State& state) {
  const Phone phone(state.range(0));
  ContentClient client(kDeviceId, CA_CONTENT_SMS);
  const std::vector<Item> items = client.List(kInbox).items;
  for (auto _ : state) {
    for (const Item& item : items) {
      CA_DATA_MESSAGE message{CA_DATA_MESSAGE_SIZE};
      // From the phone, without marking the message read.
      const QVRESULT result =
          client.Read(item, CA_READ_WITHOUT_DETAILS, CA_DATA_FORMAT_RECORD, &message);
      if (result != QV_OK) {
        state.SkipWithError(("a read failed with " + std::to_string(result)).c_str());
        return;
      }
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &message);
    }
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(500)->Arg(5000)->Iterations(3)->MeasureProcessCPUTime();
  benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(List)->Apply(Sizes);
BENCHMARK(Read)->Apply(Sizes);

}  // namespace
