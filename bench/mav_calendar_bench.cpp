// Listing and reading that many calendar entries and notes of a smartphone, through the exports.
// Ten times the items should cost at most twelve times the time.
#include <benchmark/benchmark.h>

#include "bench/bench_phone.h"
#include "simulator/core/samples.h"
#include "tests/support/content_client.h"

namespace {

using qvbench::kDeviceId;
using qvtest::ContentClient;
using qvtest::Item;

// Puts sample calendar entries or notes on a phone and times listing them or reading them one by
// one. The content name chooses what the phone is filled with and the target what the client asks
// for, so the two must be passed as a matching pair. Read takes its items from an untimed listing
// and passes them to ReadOne, which picks the record for the target.
class Phone : public qvbench::BenchPhone {
 public:
  Phone(const char* content, int64_t items) : BenchPhone("mav-secure") {
    qvsim::AddSamples(**this, static_cast<size_t>(items), content);
  }
};

// Every listing refreshes the phone's copy first.
void List(benchmark::State& state, const char* content, DWORD target) {
  const Phone phone(content, state.range(0));
  ContentClient client(kDeviceId, target);
  for (auto _ : state) {
    if (std::ssize(client.List().items) != state.range(0)) state.SkipWithError("a short listing");
  }
}

// Notes are read into their own record and any other target into a calendar record, so a new kind
// of content needs a branch here. The record is freed before the return, after a failed read as
// well.
QVRESULT ReadOne(ContentClient& client, const Item& item, DWORD target, DWORD options) {
  if (target == CA_CONTENT_NOTES) {
    // The braces set the size member and zero the rest, so the free below gets a defined record
    // even if the read fills in nothing.
    CA_DATA_NOTE note{CA_DATA_NOTE_SIZE};
    const QVRESULT result = client.Read(item, options, CA_DATA_FORMAT_RECORD, &note);
    CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &note);
    return result;
  }
  CA_DATA_CALENDAR entry{CA_DATA_CALENDAR_SIZE};
  const QVRESULT result = client.Read(item, options, CA_DATA_FORMAT_RECORD, &entry);
  CAFreeItemData(client.connection(), CA_DATA_FORMAT_RECORD, &entry);
  return result;
}

void Read(benchmark::State& state, const char* content, DWORD target, DWORD options) {
  const Phone phone(content, state.range(0));
  ContentClient client(kDeviceId, target);
  const std::vector<Item> items = client.List().items;
  for (auto _ : state) {
    const auto is_read = [&](const Item& item) {
      return ReadOne(client, item, target, options) == QV_OK;
    };
    // Ends at the first failure; the remaining items are then not read.
    if (!std::ranges::all_of(items, is_read)) state.SkipWithError("a read failed");
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  // Each of the five repetitions calls the function anew and so works on a newly filled phone.
  benchmark->Arg(500)->Arg(5'000)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly();
  benchmark->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

// The text after the function is part of the benchmark's name; the values behind it are passed as
// content, target and, for Read, options.
BENCHMARK_CAPTURE(List, calendar, "calendar", CA_CONTENT_CALENDAR)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, calendar_database, "calendar", CA_CONTENT_CALENDAR, CA_READ_DEFAULT)
    ->Apply(Sizes);
BENCHMARK_CAPTURE(Read, calendar, "calendar", CA_CONTENT_CALENDAR, CA_READ_PHONE)->Apply(Sizes);
BENCHMARK_CAPTURE(List, notes, "notes", CA_CONTENT_NOTES)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, notes, "notes", CA_CONTENT_NOTES, CA_READ_PHONE)->Apply(Sizes);

}  // namespace
