/*
 * Journals the simulator's calls and applies the tests' rules to them, with all shared state
 * behind one mutex. An On is set up locally and takes effect when Run or Hold copies it into the
 * rules. Admit journals a call and picks its rules under the lock, then runs their actions or
 * waits at their gates without it. An action refuses by throwing, which Answer turns into a status
 * through ResultOfException. Gates share one condition variable, so each waiter tests its own
 * condition again after a wake-up.
 */
#include "simulator/core/calls/calls.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>

#include "simulator/core/phone/phone.h"

namespace qvsim {

// Guarded by the mutex of State. Neither flag is ever taken back, so once a gate is open, later
// calls pass it without waiting.
struct GateState {
  bool reached = false;
  bool open = false;
};

namespace {

struct State {
  std::mutex mutex;
  std::condition_variable changed;
  bool journaling = false;
  std::vector<Call> journal;
  std::vector<On> rules;
  // Kept apart from the rules so that ClearRules can open every gate, also for calls that already
  // wait there.
  std::vector<std::shared_ptr<GateState>> gates;
};

// Never destroyed, since the library may still call while the process ends.
State& TheState() {
  static auto& state = *new State;
  return state;
}

// With nothing but backslashes, or nothing at all, npos + 1 wraps to 0 and the result is empty.
StringView WithoutFinalBackslash(StringView path) {
  return path.substr(0, path.find_last_not_of('\\') + 1);
}

void WaitAt(GateState& gate, const std::function<bool()>& abandoned) {
  State& state = TheState();
  std::unique_lock lock(state.mutex);
  gate.reached = true;
  state.changed.notify_all();
  // `abandoned` runs with the mutex held, so it must not call anything here that locks it.
  state.changed.wait(lock, [&] { return gate.open || (abandoned && abandoned()); });
}

}  // namespace

void Record(const Call& call) {
  State& state = TheState();
  const std::lock_guard lock(state.mutex);
  if (state.journaling) state.journal.push_back(call);
}

void Admit(const Call& call, const std::function<bool()>& abandoned) {
  Record(call);
  std::vector<On> taken;
  {
    State& state = TheState();
    const std::lock_guard lock(state.mutex);
    for (On& rule : state.rules) {
      // Copied after Takes has counted the call in the stored rule. The copy also keeps the gate's
      // state alive during the wait, even if ClearRules drops the rule.
      if (rule.Takes(call)) taken.push_back(rule);
    }
  }
  // In the order of their registration. If two Fail rules take one call, both are used up, but the
  // first one's code is the answer.
  for (const On& rule : taken) {
    if (rule.gate_) {
      WaitAt(*rule.gate_, abandoned);
    } else {
      rule.action_(call);
    }
  }
}

void WakeHeldCalls() {
  // Without the lock, the wake-up could fall between a held call's test of `abandoned` and its
  // sleep, and be lost.
  const std::lock_guard lock(TheState().mutex);
  TheState().changed.notify_all();
}

QVRESULT ResultOfException() noexcept {
  try {
    // Throws the current exception again to sort it by type, so this may be called only while one
    // is being handled.
    throw;
  } catch (const Refusal& refusal) {
    return refusal.code;
  } catch (const std::bad_alloc&) {
    return QV_ERR_OUT_OF_MEMORY;
  } catch (const std::exception& error) {
    // Not a phone's behaviour, but a fault of the simulator or its host.
    std::fprintf(stderr, "qvsim: %s\n", error.what());
    return QV_ERR_FAILED;
  } catch (...) {
    return QV_ERR_FAILED;
  }
}

void ResetCalls() {
  ClearRules();
  ClearJournal();
  // Locked only now, since the two calls above lock the same non-recursive mutex themselves.
  const std::lock_guard lock(TheState().mutex);
  TheState().journaling = true;
}

void ClearJournal() {
  const std::lock_guard lock(TheState().mutex);
  TheState().journal.clear();
}

void ClearRules() {
  State& state = TheState();
  const std::lock_guard lock(state.mutex);
  state.rules.clear();
  for (const auto& gate : std::exchange(state.gates, {})) gate->open = true;
  state.changed.notify_all();
}

std::vector<Call> Journal(std::string_view name) {
  const std::lock_guard lock(TheState().mutex);
  std::vector<Call> calls;
  std::ranges::copy_if(TheState().journal, std::back_inserter(calls),
                       [&](const Call& call) { return name.empty() || call.name == name; });
  return calls;
}

std::vector<std::string> JournalNames() {
  std::vector<std::string> names;
  // Journal answers copies, so moving the names out leaves the journal whole.
  for (Call& call : Journal()) names.push_back(std::move(call.name));
  return names;
}

void Gate::AwaitArrival() const {
  std::unique_lock lock(TheState().mutex);
  if (!TheState().changed.wait_for(lock, std::chrono::minutes(1),
                                   [&] { return state_->reached; })) {
    throw std::runtime_error("No call has come to the gate");
  }
}

void Gate::Release() {
  // A moved-from Gate has no state, so its destruction does not open the gate that its successor
  // holds.
  if (!state_) return;
  const std::lock_guard lock(TheState().mutex);
  state_->open = true;
  TheState().changed.notify_all();
}

On::On(std::string name) {
  if (name.empty()) return;
  tests_.push_back([name = std::move(name)](const Call& call) { return call.name == name; });
}

On& On::Device(StringView device_id) {
  return Where([id = String(device_id)](const Call& call) { return call.device_id == id; });
}

On& On::Path(StringView path_end) {
  // Compares endings, not whole names: "a.jpg" takes "\\C:\Data\A.JPG" and also "\\C:\Data.jpg".
  return Where([end = qvapi::ToLower(WithoutFinalBackslash(path_end))](const Call& call) {
    return qvapi::ToLower(WithoutFinalBackslash(call.path)).ends_with(end);
  });
}

On& On::With(std::string argument, Call::Value value) {
  return Where([argument = std::move(argument), value = std::move(value)](const Call& call) {
    const auto found = call.arguments.find(argument);
    return found != call.arguments.end() && found->second == value;
  });
}

On& On::Where(std::function<bool(const Call&)> test) {
  tests_.push_back(std::move(test));
  return *this;
}

On& On::Nth(unsigned position) {
  to_skip_ = position - 1;
  return *this;
}

On& On::Times(unsigned count) {
  remaining_ = count;
  return *this;
}

On& On::Always() { return Times(std::numeric_limits<unsigned>::max()); }

void On::Fail(QVRESULT code) {
  Run([code](const Call&) { Refuse(code); });
}

void On::Unplug() {
  Run([](const Call& call) {
    if (const auto phone = FindPhone(call.device_id)) phone->Unplug();
  });
}

void On::Run(std::function<void(const Call&)> action) {
  action_ = std::move(action);
  const std::lock_guard lock(TheState().mutex);
  TheState().rules.push_back(*this);
}

Gate On::Hold() {
  gate_ = std::make_shared<GateState>();
  // One lock for both lists, so that ClearRules cannot see the rule without its gate.
  const std::lock_guard lock(TheState().mutex);
  TheState().rules.push_back(*this);
  TheState().gates.push_back(gate_);
  return Gate(gate_);
}

// With Nth(3).Times(2), matching calls 1 and 2 are skipped, 3 and 4 taken, and later ones left
// alone.
bool On::Takes(const Call& call) {
  if (remaining_ == 0 || !std::ranges::all_of(tests_, [&](auto& test) { return test(call); })) {
    return false;
  }
  if (to_skip_ > 0) {
    --to_skip_;
    return false;
  }
  --remaining_;
  return true;
}

}  // namespace qvsim
