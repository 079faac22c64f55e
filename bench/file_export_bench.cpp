// Finding, fetching and logging that many files, and a second find that skips them all by the log.
#include <benchmark/benchmark.h>
#include <qvapi/file_export.h>

#include "bench/bench_phone.h"
#include "simulator/core/files/phone_files.h"

namespace {

using qvbench::kDeviceId;

// Fills a phone with 1 KiB files and times exporting them to the PC. Export opens a session, walks
// the find, fetches and frees file by file, then closes both. What links one call to the next is
// log.xml in the sandbox: files logged by an earlier Export are skipped by a later one on the same
// Gallery.
class Gallery {
 public:
  explicit Gallery(int64_t files) : phone_("mav-secure") {
    for (int64_t file = 0; file < files; ++file) {
      phone_->files().Put(QVTEXT("C:\\Data\\") + qvapi::ToDecimal(file), qvsim::Bytes(1024));
    }
  }
  // Answers the number of files fetched.
  int64_t Export() const {
    DWORD media = QV_MEDIA_ANY;
    IEHANDLE session = nullptr, find = nullptr;
    const qvapi::String log = phone_.sandbox().Path("log.xml");
    // The options point into log, which therefore has to live until the find has ended.
    const IE_OPTIONS options{IE_OPTIONS_SIZE, IE_OPT_PC_LOG | IE_OPT_SKIP_UNCHANGED, log.c_str()};
    QVOpenIE(kDeviceId, &media, QVTEXT("bench"), &session, nullptr);
    IEFindFileBegin(session, QVTEXT("C:\\Data"), &options, &find);
    int64_t fetched = 0;
    for (IE_FILE_INFO info; IEFindFileNext(find, &info) == QV_OK;) {
      phone_.sandbox().Path("temp").copy(info.target_folder, std::size(info.target_folder) - 1);
      fetched += IEFetchFile(find, &info, 0) == QV_OK;
      IEFreeIEFileInfoStructure(find, &info);
    }
    const QVRESULT result = IEFindFileEnd(&find);
    QVCloseIE(session);
    // A failed find must not answer 0, since 0 is the expected count when all files are skipped.
    return result == QV_OK ? fetched : -1;
  }

 private:
  qvbench::BenchPhone phone_;
};

void Export(benchmark::State& state, bool again) {
  const Gallery gallery(state.range(0));
  // Untimed, to fill the log that the measured exports skip by.
  if (again) gallery.Export();
  for (auto _ : state) {
    if (gallery.Export() != (again ? 0 : state.range(0))) state.SkipWithError("the export failed");
  }
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(2'000)->Arg(20'000)->UseRealTime()->MeasureProcessCPUTime()->Unit(
      benchmark::kMillisecond);
}

// One iteration, because a second would find all files in the log and fetch 0 instead of 2,000.
// Skipping changes nothing in that respect, so it can run five times.
BENCHMARK_CAPTURE(Export, fetch_all, false)->Apply(Sizes)->Iterations(1);
BENCHMARK_CAPTURE(Export, skip_all, true)->Apply(Sizes)->Iterations(5);

}  // namespace
