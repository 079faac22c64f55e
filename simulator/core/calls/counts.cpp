/*
 * Keeps named counts of what is outstanding and hands out unique handle addresses, both under one
 * process-wide mutex. Loans holds its own mutex while Count takes this one; nothing here takes
 * them in the other order, so they cannot deadlock.
 */
#include "simulator/core/calls/counts.h"

#include <deque>

namespace qvsim {
namespace {

struct State {
  std::mutex mutex;
  std::map<std::string, int64_t, std::less<>> counts;
  std::deque<uint32_t> handles;  // Only grows, so that a stale handle stays stale.
};

State& TheState() {
  static auto& state = *new State;
  return state;
}

}  // namespace

int64_t Count(std::string_view what, int64_t change) {
  State& state = TheState();
  const std::lock_guard lock(state.mutex);
  auto count = state.counts.find(what);
  if (count == state.counts.end()) count = state.counts.emplace(what, 0).first;
  return count->second += change;
}

std::map<std::string, int64_t> Outstanding() {
  const std::lock_guard lock(TheState().mutex);
  std::map<std::string, int64_t> outstanding;
  for (const auto& [what, count] : TheState().counts) {
    if (count != 0) outstanding.emplace(what, count);
  }
  return outstanding;
}

void ResetCounts() {
  const std::lock_guard lock(TheState().mutex);
  TheState().counts.clear();
}

void Loans::Lend(const void* address) {
  const std::lock_guard lock(mutex_);
  addresses_.insert(address);
  Count(what_, +1);
}

bool Loans::TakeBack(const void* address) {
  const std::lock_guard lock(mutex_);
  // Leaves before Count, so an address that is not on loan does not lower the count.
  if (addresses_.erase(address) == 0) return false;
  Count(what_, -1);
  return true;
}

void* NewHandle() {
  const std::lock_guard lock(TheState().mutex);
  // A deque's emplace_back moves no existing element, so earlier handles keep their addresses.
  return &TheState().handles.emplace_back();
}

}  // namespace qvsim
