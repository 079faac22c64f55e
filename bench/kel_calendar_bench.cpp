// Listing and reading that many calendar entries of a feature phone, through the exports. Ten
// times the entries should cost at most twelve times the time.
#include <benchmark/benchmark.h>

#include "bench/bench_phone.h"
#include "simulator/core/samples.h"
#include "tests/support/content_client.h"

namespace {

using qvbench::kDeviceId;
using qvtest::ContentClient;
using qvtest::Item;

class Phone : public qvbench::BenchPhone {
 public:
  explicit Phone(int64_t entries)
      : BenchPhone(qvsim::Profile::Named("kel-messages")
                       .With({{"calendar.entries.capacity", static_cast<uint64_t>(entries)}})) {
    qvsim::AddSamples(**this, static_cast<size_t>(entries), "calendar/entries");
  }
};

// The first listing, which reads every entry into the database.
void List(benchmark::State& state) {
  const Phone phone(state.range(0));
  ContentClient client(kDeviceId, CA_CONTENT_CALENDAR);
  for (auto _ : state) {
    if (std::ssize(client.List().items) != state.range(0)) state.SkipWithError("a short listing");
  }
}

void Read(benchmark::State& state, DWORD options) {
  const Phone phone(state.range(0));
  ContentClient client(kDeviceId, CA_CONTENT_CALENDAR);
  const std::vector<Item> items = client.List().items;
  for (auto _ : state) {
    const auto is_read = [&](const Item& item) {
      CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE};
      const QVRESULT result = client.Read(item, options, CA_DATA_FORMAT_RECORD, &entry);
      CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
      return result == QV_OK;
    };
    if (!std::ranges::all_of(items, is_read)) state.SkipWithError("a read failed");
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(500)->Arg(5'000)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly();
  benchmark->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(List)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, database, CA_READ_DEFAULT)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, phone, CA_READ_PHONE)->Apply(Sizes);

}  // namespace
