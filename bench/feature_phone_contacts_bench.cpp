// Listing, reading and committing that many contacts of a feature phone, through the exports. Ten
// times the contacts should cost at most twelve times the time.
#include <benchmark/benchmark.h>

#include "simulator/core/installation.h"
#include "simulator/core/samples.h"
#include "tests/support/content_client.h"
#include "tests/support/sandbox.h"

namespace {

using qvtest::ContentClient;
using qvtest::Item;

// Fills a simulated phone with sample contacts, or leaves it empty for Commit, and times work done
// on it through a ContentClient. The client finds the phone by kDeviceId, so the Phone object must
// exist before the client and outlive it. Each benchmark compares what came back with what was
// asked for and reports a mismatch as an error.
constexpr WCHAR kDeviceId[] = QVTEXT("AB");

class Phone {
 public:
  explicit Phone(int64_t contacts) {
    // The modules are registered before a phone is created or a client connects.
    qvsim::RegisterModules();
    const auto phone = qvsim::CreatePhone(kDeviceId, qvsim::Profile::Named("kel-messages"));
    qvsim::AddSamples(*phone, static_cast<size_t>(contacts), "contacts");
  }
  // Members are destroyed after this body has run, so the phones are forgotten while the sandbox
  // still exists.
  ~Phone() { qvsim::ForgetPhones(); }

 private:
  qvtest::Sandbox sandbox_;
};

// The first listing, which reads every contact into the database.
void List(benchmark::State& state) {
  const Phone phone(state.range(0));
  ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
  for (auto _ : state) {
    if (std::ssize(client.List().items) != state.range(0)) state.SkipWithError("a short listing");
  }
}

void Read(benchmark::State& state, DWORD options) {
  const Phone phone(state.range(0));
  ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
  // This untimed listing supplies the items and has already gone through every contact when the
  // reads begin.
  const std::vector<Item> items = client.List().items;
  for (auto _ : state) {
    const auto is_read = [&](const Item& item) {
      return client.ReadContact(item, options).size() > 1;
    };
    if (!std::ranges::all_of(items, is_read)) state.SkipWithError("a read failed");
  }
}

void Commit(benchmark::State& state) {
  // Starts without contacts, so the cost measured is that of adding them to an empty phone.
  const Phone phone(0);
  ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
  for (auto _ : state) {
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
  // A single iteration keeps List to the first listing and Commit to an empty phone. The five
  // repetitions each build a new phone, and the report shows their aggregates without the single
  // runs.
  benchmark->Arg(500)->Arg(5'000)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly();
  benchmark->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(List)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, from_database, CA_READ_DEFAULT)->Apply(Sizes);
BENCHMARK_CAPTURE(Read, from_phone, CA_READ_PHONE)->Apply(Sizes);
BENCHMARK(Commit)->Apply(Sizes);

}  // namespace
