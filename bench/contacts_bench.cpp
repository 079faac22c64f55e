// Listing, reading and committing that many contacts of a phone, through the exports. Ten
// times the contacts should cost at most twelve times the time.
#include <benchmark/benchmark.h>

#include "bench/bench_phone.h"
#include "simulator/core/samples.h"
#include "tests/support/content_client.h"

namespace {

using qvbench::kDeviceId;
using qvtest::ContentClient;
using qvtest::Item;

// Builds a simulated phone, opens a ContentClient on it by kDeviceId, and times one of three
// operations: the first listing, reading every listed contact, or writing and committing new ones.
// Phone and client are set up before the timed loop, and the phone is declared first so that it
// outlives the client. A wrong count or a failed read goes to SkipWithError, so a broken run shows
// as an error and not as a fast time.
constexpr char kFeaturePhone[] = "kel-messages";
constexpr char kSmartphone[] = "mav-secure";

class Phone : public qvbench::BenchPhone {
 public:
  Phone(const char* profile, int64_t contacts) : BenchPhone(profile) {
    qvsim::AddSamples(**this, static_cast<size_t>(contacts), "contacts");
  }
};

// The first listing, which reads every contact into the database.
void List(benchmark::State& state, const char* profile) {
  const Phone phone(profile, state.range(0));
  ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
  for (auto _ : state) {
    if (std::ssize(client.List().items) != state.range(0)) state.SkipWithError("a short listing");
  }
}

void Read(benchmark::State& state, const char* profile, DWORD options) {
  const Phone phone(profile, state.range(0));
  ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
  // Listed before the timing starts, so that the loop pays for the reads alone.
  const std::vector<Item> items = client.List().items;
  for (auto _ : state) {
    const auto is_read = [&](const Item& item) {
      return client.ReadContact(item, options).size() > 1;
    };
    // Stops at the first contact that yields fewer than two fields, which counts as a failed read.
    if (!std::ranges::all_of(items, is_read)) state.SkipWithError("a read failed");
  }
}

void Commit(benchmark::State& state, const char* profile) {
  const Phone phone(profile, 0);
  ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
  for (auto _ : state) {
    // The phone starts empty and the writes are queued until Commit, whose results must hold one
    // QV_OK per contact. For 500 contacts the numbers run from 7700000 to 7700499.
    for (int64_t i = 0; i < state.range(0); ++i) {
      client.WriteContact({{CA_FIELD_SUB_TYPE_NAME, "Contact " + std::to_string(i)},
                           {CA_FIELD_SUB_TYPE_MOBILE, std::to_string(7'700'000 + i)}});
    }
    if (std::ranges::count(client.Commit().results(), QV_OK) != state.range(0)) {
      state.SkipWithError("a write failed");
    }
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  // One iteration, because a second pass of List would find the database already filled. A
  // repetition calls the benchmark function again and so gets a new phone.
  benchmark->Arg(500)->Arg(5'000)->Iterations(1)->Repetitions(5)->DisplayAggregatesOnly();
  benchmark->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

void SmartphoneSizes(benchmark::internal::Benchmark* benchmark) {
  // Adds 50,000 to the 500 and 5,000 of Sizes. Iterations, repetitions and units belong to the
  // whole benchmark, so they hold for the added size too.
  benchmark->Apply(Sizes)->Arg(50'000);
}

BENCHMARK_CAPTURE(List, feature_phone, kFeaturePhone)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, feature_phone_database, kFeaturePhone, CA_READ_DEFAULT)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, feature_phone, kFeaturePhone, CA_READ_PHONE)->Apply(Sizes);
BENCHMARK_CAPTURE(Commit, feature_phone, kFeaturePhone)->Apply(Sizes);

BENCHMARK_CAPTURE(List, smartphone, kSmartphone)->Apply(SmartphoneSizes);
BENCHMARK_CAPTURE(Read, smartphone_database, kSmartphone, CA_READ_DEFAULT)->Apply(SmartphoneSizes);
BENCHMARK_CAPTURE(Read, smartphone, kSmartphone, CA_READ_PHONE)->Apply(SmartphoneSizes);
BENCHMARK_CAPTURE(Commit, smartphone, kSmartphone)->Apply(SmartphoneSizes);

}  // namespace
