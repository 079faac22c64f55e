#include <unistd.h>

#include <system_error>
#include <thread>

#include "platform/posix/errors.h"
#include "platform/posix/injection.h"
#include "platform/posix/waitable.h"

namespace qvapi::posix {
namespace {

constinit std::atomic<DWORD> g_last_thread_id = 0;
thread_local constinit DWORD t_thread_id = 0;

struct EndSignal {
  ~EndSignal() { thread->Signal(); }
  std::shared_ptr<Waitable> thread;
};

void RunThread(std::shared_ptr<Waitable> thread, DWORD id, LPTHREAD_START_ROUTINE routine,
               void* argument) {
  // Made first, so destroyed last: a wait for the thread also covers its thread-local objects.
  thread_local const EndSignal end{std::move(thread)};
  t_thread_id = id;
  routine(argument);
}

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi::posix;

HANDLE CreateThread(SECURITY_ATTRIBUTES*, SIZE_T, LPTHREAD_START_ROUTINE routine, void* argument,
                    DWORD, DWORD* thread_id) {
  if (const DWORD error = InjectedError(Call::kCreateThread)) return Fail<HANDLE>(error);
  const auto thread = std::make_shared<Waitable>();
  thread->flag().Initialize(/*manual_reset=*/true, /*signalled=*/false);
  const DWORD id = ++g_last_thread_id;
  if (thread_id) *thread_id = id;
  try {
    std::thread(&RunThread, thread, id, routine, argument).detach();
  } catch (const std::system_error&) {
    return Fail<HANDLE>(ERROR_NOT_ENOUGH_MEMORY);
  }
  return AddHandle(thread);
}

DWORD GetCurrentThreadId() {
  if (t_thread_id == 0) t_thread_id = ++g_last_thread_id;
  return t_thread_id;
}

DWORD GetCurrentProcessId() { return getpid(); }

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
