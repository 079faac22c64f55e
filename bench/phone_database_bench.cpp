// The simulator's share of a listing, which must grow no faster than the library's.
#include <benchmark/benchmark.h>

#include "simulator/core/octets.h"
#include "simulator/core/phone_database/store.h"
#include "simulator/core/versit/items.h"
#include "tests/support/sandbox.h"

namespace {

using namespace qvsim;

// Times the simulator's phone database on its own, without a client: contacts are converted to
// bytes, written, listed, parsed back and deleted. Card makes a different number for each uid, and
// 50,000 times 7919 is 395,950,000, which still fits the nine digits.
Bytes Card(uint64_t number) {
  const String digits = qvapi::ToDecimal(number * 7919, 9);
  const versit::Contact contact{
      {{CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_FN, QVTEXT("Ann")},
       {CA_FIELD_TYPE_CONTACT_GENERAL, CA_FIELD_SUB_TYPE_LN, digits},
       {CA_FIELD_TYPE_CONTACT_NUMBER, CA_FIELD_SUB_TYPE_MOBILE, digits}}};
  return ToBytes(versit::Write(versit::ToObject(contact)));
}

// Converts, mirrors, reads back and deletes that many contacts.
void MirrorContacts(benchmark::State& state) {
  const qvtest::Sandbox sandbox;
  // A reference into the phone's database, so the phones may be forgotten after its last use and
  // not before.
  PhoneDatabase& database =
      PhoneDatabase::Of(*CreatePhone(QVTEXT("AB"), Profile()), DBMODE_SMARTPHONE_CONTACTS);
  for (auto _ : state) {
    Transaction transaction = database.Begin();
    for (uint64_t uid = 1; uid <= static_cast<uint64_t>(state.range(0)); ++uid) {
      database.Write({uid, 0, Card(uid)});
    }
    for (const uint64_t uid : database.List(0)) {
      // Keeps the compiler from dropping the parsing, whose result is not used otherwise.
      benchmark::DoNotOptimize(versit::ReadContact(AsChars(database.Read(uid)->body)));
      // Leaves the database empty again, so that every iteration does the same work and their
      // number can be left to the library.
      database.Delete(uid);
    }
    transaction.Commit();
  }
  ForgetPhones();
}
BENCHMARK(MirrorContacts)
    ->Arg(500)
    ->Arg(5'000)
    ->Arg(50'000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
