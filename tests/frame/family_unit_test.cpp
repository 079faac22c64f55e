#include "frame/exports/family.h"

#include <gtest/gtest.h>
#include <qvapi/notify.h>

#include <new>
#include <stdexcept>
#include <thread>

#include "frame/threads/listeners.h"
#include "tests/support/signal.h"
#include "tests/support/test_clock.h"

namespace qvapi {
namespace {

struct Fate {
  int interrupts = 0;
  int closes = 0;
  bool destroyed = false;
};

template <class Base>
class Object : public Base, public CNotificationBase {
 public:
  static void* Open(Fate& fate) { return Base::Registry().Add(std::make_shared<Object>(fate)); }

  explicit Object(Fate& fate) : fate_(fate) {}
  ~Object() override { fate_.destroyed = true; }
  void Interrupt() override { ++fate_.interrupts; }
  QVRESULT Close() override {
    ++fate_.closes;
    return QV_OK;
  }

 private:
  Fate& fate_;
};

using Connection = Object<CHandleBaseCA>;
using ExportSession = Object<CHandleBaseIE>;

QVRESULT Touch(void* connection) {
  return ContentFamily().Call(connection, [](Connection&) {});
}

// A call that stays inside a connection until it goes.
class HeldCall {
 public:
  explicit HeldCall(void* connection)
      : thread_([this, connection] {
          ContentFamily().Call(connection, [this](Connection&) {
            entered_.Raise();
            released_.Await();
          });
        }) {
    entered_.Await();
  }
  ~HeldCall() { released_.Raise(); }

 private:
  qvtest::Signal entered_, released_;
  std::jthread thread_;
};

TEST(FamilyTest, CountsUsesAndTheLastTerminateSweeps) {
  Family& family = ContentFamily();
  EXPECT_EQ(family.Initialize(29), QV_ERR_BAD_VERSION);
  EXPECT_EQ(family.Initialize(44), QV_ERR_BAD_VERSION);
  EXPECT_EQ(family.Initialize(30), 1u);
  EXPECT_EQ(family.Initialize(43), 2u);
  EXPECT_EQ(family.client_version(), 43u);
  Fate fate, reader_fate;
  void* connection = Connection::Open(fate);
  void* reader = Object<CHandleBaseCHANGELOG>::Open(reader_fate);

  EXPECT_EQ(family.Terminate(), 1u);
  EXPECT_EQ(Touch(connection), QV_OK);
  EXPECT_EQ(family.Terminate(), 0u);
  EXPECT_EQ(fate.closes, 1);
  EXPECT_TRUE(fate.destroyed);
  EXPECT_EQ(Touch(connection), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(family.Close<CHandleBaseCHANGELOG>(reader), QV_OK);
}

TEST(FamilyTest, UnmatchedTerminateSweepsExceptInContentAccess) {
  Fate connection_fate, session_fate;
  void* connection = Connection::Open(connection_fate);
  ExportSession::Open(session_fate);
  EXPECT_EQ(ContentFamily().Terminate(), 0u);
  EXPECT_EQ(ExportFamily().Terminate(), 0u);
  EXPECT_TRUE(session_fate.destroyed);
  EXPECT_EQ(ContentFamily().Close<Connection>(connection), QV_OK);
}

TEST(FamilyTest, CallTurnsWrongHandlesAndExceptionsIntoCodes) {
  Fate fate;
  void* session = ExportSession::Open(fate);
  Family& family = ExportFamily();
  EXPECT_EQ(Touch(nullptr), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(Touch(session), QV_ERR_INVALID_HANDLE);
  struct Finder : CHandleBaseIE {};
  EXPECT_EQ(family.Close<Finder>(session), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(family.Call(session, [](ExportSession&) { ThrowError(QV_ERR_BUSY); }), QV_ERR_BUSY);
  EXPECT_EQ(family.Call(session, [](ExportSession&) { throw std::length_error(""); }),
            QV_ERR_FAILED);
  EXPECT_EQ(family.Call(session, [](ExportSession&) { throw std::bad_alloc(); }),
            QV_ERR_OUT_OF_MEMORY);
  EXPECT_EQ(family.Close<ExportSession>(session), QV_OK);
  EXPECT_EQ(family.Close<ExportSession>(session), QV_ERR_INVALID_HANDLE);
}

TEST(FamilyTest, TerminateLeavesEverythingOpenUnderACallThatOutlastsItsWait) {
  qvtest::TestClock clock;
  Fate fate;
  void* connection = Connection::Open(fate);
  ContentFamily().Initialize(43);
  {
    const HeldCall call(connection);
    const std::jthread time([&] { clock.ExpireWait(30'000); });
    EXPECT_EQ(ContentFamily().Terminate(), 0u);
  }
  EXPECT_EQ(fate.closes, 0);
  EXPECT_EQ(ContentFamily().Close<Connection>(connection), QV_OK);
}

TEST(FamilyTest, CloseUnderARunningCallIsFinishedByThatCall) {
  Fate fate;
  void* connection = Connection::Open(fate);
  {
    const HeldCall call(connection);
    EXPECT_EQ(ContentFamily().Close<Connection>(connection), QV_OK);
    EXPECT_EQ(Touch(connection), QV_ERR_INVALID_HANDLE);
    EXPECT_EQ(fate.interrupts, 1);
    EXPECT_EQ(fate.closes, 0);
  }
  EXPECT_EQ(fate.closes, 1);
  EXPECT_TRUE(fate.destroyed);
}

TEST(FamilyTest, FailedOpenClosesTheObjectAndGivesNoHandle) {
  Fate fate;
  void* handle = nullptr;
  EXPECT_EQ(Connection::Registry().Open(std::make_shared<Connection>(fate), handle,
                                        [] { ThrowError(QV_ERR_BUSY); }),
            QV_ERR_BUSY);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(fate.closes, 1);
  EXPECT_TRUE(fate.destroyed);
}

TEST(ListenersTest, FilterObjectIsNeverAmongTheListeners) {
  Fate fate;
  void* session = ExportSession::Open(fate);
  CIENotify listener;
  CIEFilter filter;
  EXPECT_EQ(CDENotify().StartListeningDE(session), QV_ERR_INVALID_HANDLE);
  EXPECT_EQ(listener.StartListeningIE(session), QV_OK);
  EXPECT_EQ(filter.StartListeningIEFilter(session), QV_OK);
  ExportFamily().Call(session, [&](ExportSession& object) {
    EXPECT_EQ(object.listeners().GetFirst(), &listener);
    EXPECT_EQ(object.listeners().GetNext(&listener), nullptr);
    EXPECT_EQ(object.filter_objects().GetFirst(), &filter);
    EXPECT_EQ(listener.StopListeningIE(session), QV_OK);
    EXPECT_EQ(filter.StopListeningIEFilter(session), QV_OK);
    EXPECT_TRUE(object.listeners().empty() && object.filter_objects().empty());
  });
  ExportFamily().Close<ExportSession>(session);
}

TEST(ListenersTest, WalkIsAscendingAndSurvivesRemovals) {
  int entries[4] = {0, 1, 2, 3};
  ListenerSet set;
  for (int index : {3, 1, 0, 2, 1}) EXPECT_EQ(set.Add(&entries[index]), QV_OK);
  EXPECT_EQ(set.Add<int>(nullptr), QV_ERR_INVALID_PARAMETER);

  std::vector<int> visited;
  set.Deliver<int*>([&](int* entry) {
    visited.push_back(*entry);
    set.Remove(entry);
    EXPECT_EQ(set.Remove(&entries[2]), QV_OK);
  });
  EXPECT_EQ(visited, (std::vector{0, 1, 3}));
}

TEST(ListenersTest, ASetOfFixedCapacityKeepsPlacesAndItsLastIsTaken) {
  int entries[5] = {0, 1, 2, 3, 4};
  ListenerSet set({.capacity = 3});
  for (int index : {4, 2, 0, 1}) EXPECT_EQ(set.Add(&entries[index]), QV_OK);
  EXPECT_EQ(set.Add(&entries[4]), QV_OK);  // Present: stays in its place.
  const auto values = [&] {
    std::vector<int> found;
    for (int* entry : set.Snapshot<int*>()) found.push_back(*entry);
    return found;
  };
  EXPECT_EQ(values(), (std::vector{4, 2, 1}));
  EXPECT_EQ(set.Remove(&entries[4]), QV_OK);
  EXPECT_EQ(set.Add(&entries[3]), QV_OK);
  EXPECT_EQ(values(), (std::vector{3, 2, 1}));
  set.Clear();
  EXPECT_TRUE(set.empty());
  EXPECT_EQ(set.Add(&entries[0]), QV_OK);
  EXPECT_EQ(values(), (std::vector{0}));
}

TEST(ListenersTest, RegisterReadsTheStatesAsItsFamilyDoes) {
  static constexpr RegisterStates::Alias kOld[] = {{0, ListenerSet::kRegister},
                                                   {1, ListenerSet::kUnregister}};
  const RegisterStates older = {.aliases = kOld, .unknown = QV_OK};
  struct Case {
    RegisterStates states;
    DWORD state;
    QVRESULT answer;
    bool registered;
  };
  int entry = 0;
  for (const Case& c :
       {Case{{}, ListenerSet::kRegister, QV_OK, true}, Case{{}, 0, QV_ERR_INVALID_PARAMETER, false},
        Case{{}, 5, QV_ERR_INVALID_PARAMETER, false}, Case{older, 0, QV_OK, true},
        Case{older, ListenerSet::kRegister, QV_OK, true}, Case{older, 5, QV_OK, false}}) {
    ListenerSet set;
    EXPECT_EQ(set.Register(c.state, &entry, c.states), c.answer) << c.state;
    EXPECT_EQ(!set.empty(), c.registered) << c.state;
    if (c.registered) {
      EXPECT_EQ(
          set.Register(c.states.aliases.empty() ? ListenerSet::kUnregister : 1, &entry, c.states),
          QV_OK);
      EXPECT_TRUE(set.empty());
    }
  }
  ListenerSet set;
  EXPECT_EQ(Guard([&] { return set.Register<int>(ListenerSet::kRegister, nullptr); }),
            QV_ERR_INVALID_POINTER);
}

// Each listener is an int whose value says what it does: 0 answers QV_OK, 1 cancels, 2 runs out of
// memory, 3 throws a fault of ours.
TEST(ListenersTest, EveryListenerHearsUnlessACancelEndsItsSet) {
  int entries[4] = {3, 2, 1, 0};  // Walked in this order, as their addresses ascend.
  ListenerSet set;
  for (int& entry : entries) set.Add(&entry);
  const auto deliver = [&](Delivery delivery) {
    std::vector<int> heard;
    const auto call = [&](int* entry) -> QVRESULT {
      heard.push_back(*entry);
      if (*entry == 2) throw std::bad_alloc();
      if (*entry == 3) throw std::logic_error("a fault");
      return *entry == 1 ? QV_ERR_CANCELLED : QV_OK;
    };
    const bool cancelled = set.Deliver<int*>(call, delivery);
    const auto taken = set.Snapshot<int*>();
    EXPECT_EQ(ListenerSet::DeliverTo<int*>(taken, call, delivery), cancelled);
    return std::pair{cancelled, std::vector(heard.begin(), heard.begin() + heard.size() / 2)};
  };
  EXPECT_EQ(deliver({}), std::pair(true, std::vector{3, 2, 1, 0}));
  EXPECT_EQ(deliver({.cancel_ends_set = true}), std::pair(true, std::vector{3, 2, 1}));

  entries[2] = 0;
  EXPECT_EQ(deliver({.cancel_ends_set = true}), std::pair(false, std::vector{3, 2, 0, 0}));
  int heard = 0;
  EXPECT_FALSE(set.Deliver<int*>([&](int*) { ++heard; }));  // One that answers nothing.
  EXPECT_EQ(heard, 4);
}

}  // namespace
}  // namespace qvapi
