// Two PC folders of 1 KiB files, against rsync and unison on the same files. The arguments are the
// number of files and the number of folders.
#include <benchmark/benchmark.h>
#include <qvapi/folder_sync.h>
#include <cstdlib>
#include <fstream>

#include "bench/processor_time.h"
#include "tests/support/sandbox.h"

namespace {

// Creates folder a with files and an empty folder b in a sandbox, and brings b up to date with the
// library, rsync or unison. The three tools share one signature, so Measure can time any of them
// through a member pointer. FirstRun hands Measure new folders, while NothingToDo runs the tool
// beforehand so that both sides already agree.
class Folders {
 public:
  explicit Folders(const benchmark::State& state) {
    const std::string contents(1024, 'x');
    for (int64_t file = 0; file < state.range(0); ++file) {
      const auto folder =
          sandbox_.root() / "a" / ("folder" + std::to_string(file % state.range(1)));
      // The first files reach each folder once, so they create them all. With 50 folders, files 0
      // to 49 create folder0 to folder49, and file 50 goes into the existing folder0.
      if (file < state.range(1)) create_directories(folder);
      std::ofstream(folder / ("file" + std::to_string(file) + ".dat")) << contents;
    }
    create_directory(sandbox_.root() / "b");
  }

  // Both items and the session are closed whatever the result, the items before the session they
  // were created in.
  bool Synchronize() const {
    FOLDERSYNC_HANDLE session = nullptr;
    FOLDERSYNC_ITEM a = nullptr, b = nullptr;
    QVOpenFolderSync(0, &session);
    FolderSyncItemCreate(session, FOLDERSYNC_ITEM_COMPUTER, nullptr, sandbox_.Path("a").c_str(),
                         &a);
    FolderSyncItemCreate(session, FOLDERSYNC_ITEM_COMPUTER, nullptr, sandbox_.Path("b").c_str(),
                         &b);
    const QVRESULT result = FolderSyncSynchronize(session, a, b, 0, 0, nullptr);
    FolderSyncItemClose(a);
    FolderSyncItemClose(b);
    QVCloseFolderSync(session);
    return result == QV_OK;
  }

  // The slash after a makes rsync copy the contents of a and not the folder itself. With -a it
  // also keeps the modification times, by which a later run recognizes unchanged files.
  bool Rsync() const { return Shell("rsync -a a/ b/"); }
  // UNISON names the directory for unison's archives, here one beside a and b, so the user's own
  // archives stay out of the measurement. With -batch it asks no questions.
  bool Unison() const { return Shell("UNISON=archive unison -batch -times -silent a b"); }

 private:
  bool Shell(const std::string& command) const {
    // The commands use relative paths and depend on this change of directory. If it fails, &&
    // keeps the tool from running elsewhere.
    const std::string line = "cd '" + sandbox_.root().string() + "' && " + command;
    return std::system((line + " >/dev/null 2>&1").c_str()) == 0;
  }

  qvtest::Sandbox sandbox_;
};

using Tool = bool (Folders::*)() const;

// The processor time counts rsync's and unison's, which run as programs of their own.
void Measure(benchmark::State& state, const Folders& folders, Tool tool) {
  // Taken after the folders have been filled, so their creation is not counted.
  const double start = qvbench::ProcessorSeconds();
  for (auto _ : state) {
    if (!(folders.*tool)()) state.SkipWithError("the run failed");
  }
  state.counters["processor_ms"] = benchmark::Counter((qvbench::ProcessorSeconds() - start) * 1000,
                                                      benchmark::Counter::kAvgIterations);
  // The peak covers this process alone, so it would say nothing about rsync or unison.
  if (tool == &Folders::Synchronize) state.counters["peak_MiB"] = qvbench::PeakMiB();
}

void FirstRun(benchmark::State& state, Tool tool) { Measure(state, Folders(state), tool); }

void NothingToDo(benchmark::State& state, Tool tool) {
  const Folders folders(state);
  // Unison needs a second run before it trusts the times that it has recorded.
  for (int run = 0; run < 2; ++run) (folders.*tool)();
  Measure(state, folders, tool);
}

void Large(benchmark::internal::Benchmark* benchmark) {
  benchmark->Args({50'000, 500})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
}

void AllSizes(benchmark::internal::Benchmark* benchmark) {
  // Large adds 50,000 files in 500 folders and sets one iteration for all four sizes. Both 5,000
  // in 50 and 50,000 in 500 make 100 files a folder, so those two differ in scale and not in
  // folder size.
  Large(benchmark->Args({5'000, 1})->Args({50'000, 1})->Args({5'000, 50}));
}

BENCHMARK_CAPTURE(FirstRun, qvapi, &Folders::Synchronize)->Apply(AllSizes);
BENCHMARK_CAPTURE(FirstRun, rsync, &Folders::Rsync)->Apply(Large);
BENCHMARK_CAPTURE(NothingToDo, qvapi, &Folders::Synchronize)->Apply(AllSizes);
BENCHMARK_CAPTURE(NothingToDo, rsync, &Folders::Rsync)->Apply(Large);
BENCHMARK_CAPTURE(NothingToDo, unison, &Folders::Unison)->Apply(Large);

}  // namespace
