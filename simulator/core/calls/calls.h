// The calls that the simulator serves: their journal, and the faults and gates that tests put in
// their way. All of it is process-wide, and any thread may use it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "simulator/core/base.h"

namespace qvsim {

struct Call {
  using Value = std::variant<uint64_t, String, Bytes>;

  // These throw when the call has no such argument.
  uint64_t Number(const std::string& key) const { return std::get<uint64_t>(arguments.at(key)); }
  const String& Text(const std::string& key) const { return std::get<String>(arguments.at(key)); }
  const Bytes& Data(const std::string& key) const { return std::get<Bytes>(arguments.at(key)); }

  std::string name;  // The function's or method's own.
  String device_id;  // Empty when the call concerns no phone.
  String path;       // The phone file or folder, like "\\C:\Data\a.txt" and "\\C:\Data\".
  std::map<std::string, Value> arguments;
};

// ---- For the simulator's modules --------------------------------------------------------------

// Enters the call in the journal and applies the tests' rules to it: it may wait at a gate, and a
// fault refuses it. It leaves a gate early once `abandoned` says so; whoever brings that about
// calls WakeHeldCalls. Hold no lock.
void Admit(const Call& call, const std::function<bool()>& abandoned = {});
void WakeHeldCalls();

// The journal alone, for what no rule can affect.
void Record(const Call& call);

QVRESULT ResultOfException() noexcept;

// The boundary of a module: the result of `body` (QV_OK when it has none), or of its refusal.
template <class Body>
QVRESULT Answer(Body&& body) noexcept {
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      return QV_OK;
    } else {
      return body();
    }
  } catch (...) {
    return ResultOfException();
  }
}

template <class Body>
QVRESULT Serve(const Call& call, Body&& body) noexcept {
  return Answer([&] {
    Admit(call);
    return body();
  });
}

// ---- For tests --------------------------------------------------------------------------------

// Empties the journal and removes every rule. Until this is called, no journal is kept.
void ResetCalls();
void ClearJournal();
void ClearRules();  // Also opens the gates.

// The calls so far, oldest first: all of them, or those of one name.
std::vector<Call> Journal(std::string_view name = {});
std::vector<std::string> JournalNames();

struct GateState;

// Holds calls until it is released or destroyed.
class [[nodiscard]] Gate {
 public:
  explicit Gate(std::shared_ptr<GateState> state) : state_(std::move(state)) {}
  Gate(Gate&&) = default;
  ~Gate() { Release(); }

  // Blocks until a call has come. Throws when none has within a minute.
  void AwaitArrival() const;
  void Release();

 private:
  std::shared_ptr<GateState> state_;
};

// Chooses calls, counting from now on, and says what happens to them:
//
//   On("VEXUWriteFile").Nth(3).Fail(QV_ERR_DEVICE_MEMORY_LOW);
//   Gate gate = On("VEXUReadFile").Path(QVTEXT("a.jpg")).Hold();
//
// Unless told otherwise, a rule takes the first matching call and no other.
class [[nodiscard]] On {
 public:
  explicit On(std::string name = {});  // Without a name, every call matches.

  On& Device(StringView device_id);
  On& Path(StringView path_end);  // In any case, with or without the final backslash.
  On& With(std::string argument, Call::Value value);
  On& Where(std::function<bool(const Call&)> test);  // `test` must not call the simulator.

  On& Nth(unsigned position);  // From 1.
  On& Times(unsigned count);
  On& Always();

  // The call answers `code` and does nothing. Any value will do, a positive one too.
  void Fail(QVRESULT code);
  Gate Hold();
  void Unplug();  // The call's phone, before the call is served.

  // On the caller's thread, before the call is served. `action` may refuse it.
  void Run(std::function<void(const Call&)> action);

 private:
  friend void Admit(const Call&, const std::function<bool()>&);
  bool Takes(const Call& call);

  std::vector<std::function<bool(const Call&)>> tests_;
  unsigned to_skip_ = 0;
  unsigned remaining_ = 1;
  std::function<void(const Call&)> action_;
  std::shared_ptr<GateState> gate_;
};

}  // namespace qvsim
