// Committing and listing that many bookmarks of a feature phone, and listing that many bookmark
// folders of a smartphone, through the exports. Ten times the bookmarks or folders should cost at
// most twelve times the time: new names are not probed from the first again, and the tree is not
// searched again for each folder.
#include <benchmark/benchmark.h>

#include "bench/bench_phone.h"
#include "simulator/core/pim/bookmarks.h"
#include "tests/support/content_client.h"

namespace {

using qvbench::kDeviceId;
using qvtest::ContentClient;

using Phone = qvbench::BenchPhone;

QVRESULT WriteBookmark(ContentClient& client, int64_t number) {
  const qvapi::Bstr url(qvapi::Concat(QVTEXT("http://site.example/"), qvapi::ToDecimal(number)));
  CA_DATA_BOOKMARK bookmark{CA_DATA_BOOKMARK_SIZE, nullptr, url.get()};
  return client.Write({}, CA_DATA_FORMAT_RECORD, &bookmark);
}

// Into an empty root, so that each new name lies one further up.
void Commit(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const Phone phone("kel-files");
    ContentClient client(kDeviceId, CA_CONTENT_BOOKMARKS);
    for (int64_t i = 0; i < state.range(0); ++i) WriteBookmark(client, i);
    state.ResumeTiming();
    if (std::ranges::count(client.Commit().results(), QV_OK) != state.range(0)) {
      state.SkipWithError("a write failed");
    }
  }
}

// The listing after the first, which finds every file unchanged.
void List(benchmark::State& state) {
  const Phone phone("kel-files");
  ContentClient client(kDeviceId, CA_CONTENT_BOOKMARKS);
  for (int64_t i = 0; i < state.range(0); ++i) WriteBookmark(client, i);
  client.Commit();
  client.List();
  for (auto _ : state) {
    if (std::ssize(client.List().items) != state.range(0)) state.SkipWithError("a short listing");
  }
}

// Folders ten to a parent, each listed before its parent.
void Folders(benchmark::State& state) {
  const Phone phone("mav-secure");
  auto& store = (*phone).Store<qvsim::SmartphoneBookmarks>();
  std::vector<qvapi::String> paths = {QVTEXT("Top")};
  for (int64_t i = 1; i < state.range(0); ++i) {
    paths.push_back(qvapi::Concat(paths[static_cast<size_t>((i - 1) / 10)], QVTEXT("\\F"),
                                  qvapi::ToDecimal(i)));
  }
  for (auto path = paths.rbegin(); path != paths.rend(); ++path) store.AddFolder(*path);
  ContentClient client(kDeviceId, CA_CONTENT_BOOKMARKS, /*list_folders=*/false);
  for (auto _ : state) {
    CA_FOLDER_INFO root{CA_FOLDER_INFO_SIZE};
    if (CAGetFolderInfo(client.connection(), &root) != QV_OK) state.SkipWithError("no tree");
    CAFreeFolderInfoStructure(&root);
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(300)->Arg(3'000)->Iterations(1)->Repetitions(3)->DisplayAggregatesOnly();
  benchmark->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(Commit)->Apply(Sizes);
BENCHMARK(List)->Apply(Sizes);
BENCHMARK(Folders)->Apply(Sizes);

}  // namespace
