// Backing up and restoring. The figures are counters, measured in processor time;
// bench/goals.py sets each beside its limit.
#include <benchmark/benchmark.h>

#include <array>

#include "bench/processor_time.h"
#include "simulator/core/phonebook/phonebook.h"
#include "tests/backup/mav_secure_fixture.h"

namespace qvtest {
namespace {

constexpr size_t kMiB = 1 << 20;
constexpr int kRounds = 3;

template <class Work>
double Seconds(Work&& work) {
  const double start = qvbench::ProcessorSeconds();
  work();
  return qvbench::ProcessorSeconds() - start;
}

// The quickest round, which other work on the machine has disturbed least.
template <class Work>
double BestSeconds(Work&& work) {
  double best = Seconds(work);
  for (int round = 1; round < kRounds; ++round) best = std::min(best, Seconds(work));
  return best;
}

void Require(bool condition) {
  if (!condition) throw std::runtime_error("an operation under measurement has failed");
}

// A phone with files on its card.
class Rig : public BackupTest {
 public:
  Rig(size_t count, size_t size) {
    OpenNewPhone();
    DERegisterNotifyIF(session_, DE_UNREGISTER, &log_);
    const std::string block = Pattern(std::min(size, kMiB));
    for (size_t i = 0; i < count; ++i) {
      const auto folder = card() / std::to_string(i / 100);
      std::filesystem::create_directories(folder);
      std::ofstream file(folder / (std::to_string(i) + ".jpg"), std::ios::binary);
      for (size_t done = 0; done < size; done += block.size()) file << block;
    }
    phone_files().Recount();
    count_ = static_cast<DWORD>(count);
  }

  void RunBackup() {
    qvsim::ClearJournal();
    Require(BackUp() == QV_OK && StoredSections() == Sections{{DE_MEMORY_CARD, count_}});
  }
  void RunCheck() { Require(CheckFile() == QV_OK); }

  // Onto an empty phone.
  double RestoreSeconds() {
    OpenNewPhone("mav-secure", {}, qvapi::ToDecimal(++phones_).c_str());
    return Seconds([&] { Require(Restore() == QV_OK && log_.failures().empty()); });
  }

  void RunTar() {
    const std::string archive = sandbox_.root() / "card.tar";
    Require(std::system(("tar cf " + archive + " -C " + card().string() + " .").c_str()) == 0);
  }

  // One table step for each byte of the backup file.
  void RunPlainLoop() {
    std::array<uint32_t, 256> table;
    for (uint32_t i = 0; i < table.size(); ++i) table[i] = i * 0x9E3779B1;
    std::ifstream file(sandbox_.root() / kFile, std::ios::binary);
    std::vector<char> block(256 * 1024);
    uint32_t crc = 0;
    while (const auto count = file.read(block.data(), std::ssize(block)).gcount()) {
      for (auto i = count; i-- > 0;) crc = (crc >> 8) ^ table[(crc ^ block[i]) & 0xFF];
    }
    benchmark::DoNotOptimize(crc);
  }

 private:
  void TestBody() override {}
  std::filesystem::path card() { return phone().folder() / "drives" / "E"; }

  DWORD count_ = 0;
  int phones_ = 0;
};

// A smartphone that is backed up through its own facilities, and restored onto an empty one.
class PlatformRig : public MavSecureTest {
 public:
  PlatformRig(const char* profile, const qvsim::Settings& settings) {
    MakePhone(profile, settings, kOtherDeviceId);
    OpenNewPhone(profile, settings);
  }

  void AddFiles(const std::string& folder, size_t count) {
    for (size_t i = 0; i < count; ++i) PutPhoneFile(folder + "\\" + std::to_string(i), "contents");
  }

  void AddOwnerData(size_t mebibytes) {
    std::ofstream file(qvsim::OwnerData(phone(), kApplication, QVTEXT("C"), 3).Prepare());
    for (size_t i = 0; i < mebibytes; ++i) file << Pattern(kMiB);
  }
  uint64_t RestoredOwnerBytes() {
    return qvsim::OwnerData(phone(kOtherDeviceId), kApplication, QVTEXT("C"), 3).Size();
  }

  // The journal would keep a copy of every request.
  double RoundTripSeconds() {
    qvsim::On().Always().Run([](auto&) { qvsim::ClearJournal(); });
    return Seconds([&] {
      Require(BackUpPlatform(DE_CONTENT_SETTINGS) == QV_OK && log_.failures().empty());
      Open(kOtherDeviceId);
      Require(RestorePlatform(DE_CONTENT_SETTINGS) == QV_OK && log_.failures().empty());
    });
  }

 private:
  void TestBody() override {}
};

// The peak is the process's, so the two that report it come first, the smaller one in front.
void HugeFile(benchmark::State& state) {
  Rig rig(1, 1024 * kMiB);
  for (auto _ : state) {
    rig.RunBackup();
    rig.RunCheck();
    rig.RestoreSeconds();
  }
  state.counters["peak_MiB"] = qvbench::PeakMiB();
}
BENCHMARK(HugeFile)->Iterations(1)->Unit(benchmark::kSecond);

void HugeOwner(benchmark::State& state) {
  PlatformRig rig("mav-secure", {{"owners", "2000aaaa"}});
  rig.AddOwnerData(256);
  for (auto _ : state) rig.RoundTripSeconds();
  Require(rig.RestoredOwnerBytes() == 256 * kMiB);
  state.counters["peak_MiB"] = qvbench::PeakMiB();
}
BENCHMARK(HugeOwner)->Iterations(1)->Unit(benchmark::kSecond);

void ManyFilesAndOwners(benchmark::State& state) {
  const auto files = [](const char* profile, const char* folder, size_t count) {
    PlatformRig rig(profile, {});
    rig.AddFiles(folder, count);
    return rig.RoundTripSeconds();
  };
  const auto listed = [&](size_t count) {
    return files("mav-list", R"(C:\System\Settings)", count);
  };
  const auto declared = [&](size_t count) {
    return files("mav-secure", R"(C:\Data\Images)", count);
  };
  const auto owners = [](size_t count) {
    std::string uids = "30000000";
    for (size_t i = 1; i < count; ++i) uids += "," + std::to_string(30'000'000 + i);
    return PlatformRig("mav-secure", {{"owners", uids}}).RoundTripSeconds();
  };
  for (auto _ : state) {
    state.counters["listed files 10,000 / 1,000"] = listed(10'000) / listed(1'000);
    state.counters["public files 10,000 / 1,000"] = declared(10'000) / declared(1'000);
    state.counters["owners 10,000 / 1,000"] = owners(10'000) / owners(1'000);
  }
}
BENCHMARK(ManyFilesAndOwners)->Iterations(1)->Unit(benchmark::kSecond);

// A feature phone that is backed up through its own requests and files, and restored onto an empty
// one.
class KelRig : public BackupTest {
 public:
  KelRig(const char* profile, DWORD contents, size_t contacts, size_t files) : contents_(contents) {
    const qvsim::Settings settings = {{"phonebook.phone.fields", "0x07,100, 0x0B,96"}};
    MakePhone(profile, settings, kOtherDeviceId);
    OpenNewPhone(profile, settings);
    qvsim::Phonebook& book = qvsim::PhonebookOf(phone());
    for (size_t i = 0; i < contacts; ++i) {
      const String name = qvapi::ToDecimal(i);
      book.Put({.fields = {{.code = RUQ_PB_FIELD_NAME, .text = name},
                           {.code = RUQ_PB_FIELD_NUMBER, .text = name, .number_kind = 1}}});
    }
    for (size_t i = 0; i < files; ++i) {
      PutPhoneFile(R"(C:\predefinfofolder\)" + std::to_string(i % 10) + "\\" + std::to_string(i),
                   "contents");
    }
  }

  double RoundTripSeconds() {
    qvsim::On().Always().Run([](auto&) { qvsim::ClearJournal(); });
    return Seconds([&] {
      Require(BackUpPlatform(contents_) == QV_OK && StoredPlatformContents() & contents_);
      Open(kOtherDeviceId);
      Require(RestorePlatform(contents_) == QV_OK);
    });
  }

 private:
  void TestBody() override {}
  const DWORD contents_;
};

void FeaturePhoneItems(benchmark::State& state) {
  const auto contacts = [](size_t count) {
    return KelRig("kel-messages", DE_CONTENT_CONTACTS, count, 0).RoundTripSeconds();
  };
  const auto files = [](size_t count) {
    return KelRig("kel-files", DE_CONTENT_SETTINGS, 0, count).RoundTripSeconds();
  };
  for (auto _ : state) {
    state.counters["contacts 5,000 / 500"] = contacts(5'000) / contacts(500);
    state.counters["folder files 5,000 / 500"] = files(5'000) / files(500);
  }
}
BENCHMARK(FeaturePhoneItems)->Iterations(1)->Unit(benchmark::kSecond);

void Photos(benchmark::State& state) {
  Rig rig(128, 2 * kMiB);
  for (auto _ : state) {
    const double backup = BestSeconds([&] { rig.RunBackup(); });
    const double loop = BestSeconds([&] { rig.RunPlainLoop(); });
    state.counters["backup / (tar + loop)"] = backup / (BestSeconds([&] { rig.RunTar(); }) + loop);
    state.counters["check / loop"] = BestSeconds([&] { rig.RunCheck(); }) / loop;
  }
}
BENCHMARK(Photos)->Iterations(1)->Unit(benchmark::kSecond);

void SmallFiles(benchmark::State& state) {
  const auto measure = [](size_t count) {
    Rig rig(count, 2000);
    const double backup = BestSeconds([&] { rig.RunBackup(); });
    return std::pair(backup, std::min(rig.RestoreSeconds(), rig.RestoreSeconds()));
  };
  for (auto _ : state) {
    const auto few = measure(2'000), many = measure(20'000);
    state.counters["backup 20,000 / 2,000"] = many.first / few.first;
    state.counters["restore 20,000 / 2,000"] = many.second / few.second;
  }
}
BENCHMARK(SmallFiles)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace qvtest
