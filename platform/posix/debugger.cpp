#include <atomic>
#include <memory>
#include <mutex>

#include "platform/posix/testing.h"
#include "platform/text.h"

namespace qvapi::posix {
namespace {

using Listener = std::function<void(std::u16string_view)>;

constinit std::mutex g_listener_mutex;
std::shared_ptr<const Listener> g_listener;
std::atomic<bool> g_listening{false};

std::shared_ptr<const Listener> CurrentListener() {
  const std::lock_guard lock(g_listener_mutex);
  return g_listener;
}

}  // namespace

void ListenAsDebugger(Listener listener) {
  const std::lock_guard lock(g_listener_mutex);
  g_listening = static_cast<bool>(listener);
  g_listener = g_listening ? std::make_shared<const Listener>(std::move(listener)) : nullptr;
}

}  // namespace qvapi::posix

BOOL IsDebuggerPresent() { return qvapi::posix::g_listening.load(); }

void OutputDebugStringW(const WCHAR* text) {
  if (!text) return;
  if (const auto listener = qvapi::posix::CurrentListener()) (*listener)(qvapi::ViewOf(text));
}
