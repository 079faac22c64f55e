// Backup, restore and item find by content type of many contacts in caller groups. The ratios are
// of processor time, which leaves out the pauses that pace the phone.
#include <benchmark/benchmark.h>

#include "bench/processor_time.h"
#include "simulator/core/pim/contacts.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {
namespace {

// Measures backup, item find and restore at 1,000 and at 10,000 contacts and reports how many
// times longer the larger set takes. A Rig prepares two phones, and its three methods share one
// backup file at path_: the backup writes it, and find and restore read it, so the backup has to
// run first. Each operation is timed through Seconds, and a failing call throws out of the
// measurement instead of passing for a quick one. Measure makes a new Rig for each round, and
// QuickestOf keeps the lowest figures.
template <class Work>
double Seconds(Work&& work) {
  const double start = qvbench::ProcessorSeconds();
  work();
  return qvbench::ProcessorSeconds() - start;
}

void Require(bool condition) {
  if (!condition) throw std::runtime_error("an operation under measurement has failed");
}

// The number of groups is fixed, so the groups grow with the contacts: 10 members each at 1,000
// contacts, 100 each at 10,000.
constexpr size_t kGroups = 100;

// A smartphone with that many contacts in 100 groups, and an empty one to restore onto.
class Rig : public BackupTest {
 public:
  explicit Rig(size_t contacts) : count_(contacts) {
    qvsim::Phone& source = MakePhone("mav-secure");
    MakePhone("mav-secure", {}, kOtherDeviceId);
    std::vector<qvsim::versit::Group> groups(kGroups);
    for (size_t i = 0; i < kGroups; ++i)
      groups[i].name = qvapi::FromUtf8("Group " + std::to_string(i));
    auto& people = source.Store<qvsim::SmartphoneContacts>();
    for (size_t i = 0; i < contacts; ++i) {
      const String name = qvapi::FromUtf8("Contact " + std::to_string(i));
      // Put answers the uid by which a group refers to its member, so the contacts are stored
      // before the groups.
      const uint64_t uid =
          people.Put({{{CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_FN, name}}});
      // Deals the contacts out in turn: contacts 0, 100 and 200 go to group 0, contact 101 to
      // group 1.
      groups[i % kGroups].members.push_back({.uid = uid});
    }
    auto& stored_groups = source.Store<qvsim::SmartphoneGroups>();
    for (const auto& group : groups) stored_groups.Put(group);
    Open();
    // Takes log_ off the session, so that the measured calls do not spend time on reporting to it.
    DERegisterNotifyIF(session_, DE_UNREGISTER, &log_);
    // Empties the journal whenever the hook runs, so that it does not pile up with the number of
    // contacts.
    qvsim::On().Always().Run([](auto&) { qvsim::ClearJournal(); });
  }

  double BackupSeconds() {
    const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                    .ct_content = DE_CONTENT_CONTACTS};
    return Seconds(
        [&] { Require(DEBackup(session_, DE_CONTENT_BACKUP, &what, path_.c_str()) == QV_OK); });
  }

  double RestoreSeconds() {
    // From here on session_ belongs to the second phone, which is why the log has to be taken off
    // again and why Measure restores last.
    Open(kOtherDeviceId);
    DERegisterNotifyIF(session_, DE_UNREGISTER, &log_);
    const DE_BACKUP_OPTIONS what = {
        .size = DE_BACKUP_OPTIONS_SIZE, .ct_content = DE_CONTENT_CONTACTS, .clear_first = 0x10000};
    return Seconds(
        [&] { Require(DERestore(session_, DE_CONTENT_RESTORE, &what, path_.c_str()) == QV_OK); });
  }

  double FindSeconds() {
    return Seconds([&] {
      DWORD count = 0;
      DEFINDHANDLE find = nullptr;
      Require(DEItemFindBegin(path_.c_str(), DE_CONTENT_CONTACTS, nullptr, &count, &find) == QV_OK);
      // Groups are items of the backup as well: 1,000 contacts give 1,100 items.
      Require(count == count_ + kGroups);
      for (DWORD i = 0; i < count; ++i) {
        // The braces set the size member and zero the rest. What a call fills in is freed within
        // the same pass, so memory does not build up over the items.
        DE_ITEM_INFO info{DE_ITEM_INFO_SIZE};
        Require(DEItemFindGetInfo(find, i, &info) == QV_OK);
        DEFreeItemInfoStructure(&info);
        DE_ITEM_DATA data{DE_ITEM_DATA_SIZE};
        Require(DEItemFindGetItem(find, i, &data) == QV_OK);
        DEFreeItemDataStructure(&data);
      }
      Require(DEItemFindEnd(find) == QV_OK);
    });
  }

 private:
  // Googletest leaves TestBody pure virtual, so a Rig could not be created without this empty one.
  void TestBody() override {}
  size_t count_;
};

struct Figures {
  double backup, restore, find;
};

Figures Measure(size_t contacts) {
  Rig rig(contacts);
  const double backup = rig.BackupSeconds();
  const double find = rig.FindSeconds();
  return {backup, rig.RestoreSeconds(), find};
}

// The quickest of a few rounds, which other work on the machine has disturbed least.
Figures QuickestOf(size_t contacts) {
  constexpr int kRounds = 3;
  Figures best = Measure(contacts);
  for (int round = 1; round < kRounds; ++round) {
    const Figures next = Measure(contacts);
    // Each figure takes its own minimum, so the result may combine the backup of one round with
    // the restore of another.
    best = {std::min(best.backup, next.backup), std::min(best.restore, next.restore),
            std::min(best.find, next.find)};
  }
  return best;
}

void ContactsInGroups(benchmark::State& state) {
  for (auto _ : state) {
    const Figures small = QuickestOf(1'000);
    const Figures large = QuickestOf(10'000);
    // The counters are the result; the time of the benchmark itself also includes filling the
    // phones. For example, 0.2 s for the small set and 2.1 s for the large one give 10.5.
    state.counters["backup 10,000 / 1,000"] = large.backup / small.backup;
    state.counters["restore 10,000 / 1,000"] = large.restore / small.restore;
    state.counters["find 10,000 / 1,000"] = large.find / small.find;
  }
}
BENCHMARK(ContactsInGroups)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace qvtest
