/*
 * Runs posted tasks in order on a detached thread that Post starts when none is at work and that
 * ends once the queue is empty. The mailbox's thread id, guarded by its mutex, tells Post whether
 * to start one and Settle whether to wait.
 */
#include "simulator/core/calls/listeners.h"

#include <deque>

#include "simulator/core/calls/calls.h"

namespace qvsim {
namespace {

// Its thread lives only while there are tasks, so nothing has to be stopped when the process ends.
struct Mailbox {
  std::mutex mutex;
  std::condition_variable idle;
  std::deque<std::function<void()>> tasks;
  std::thread::id thread;  // None while it is idle.
};

Mailbox& TheMailbox() {
  static auto& mailbox = *new Mailbox;
  return mailbox;
}

void DeliverTasks() {
  Mailbox& mailbox = TheMailbox();
  std::unique_lock lock(mailbox.mutex);
  while (!mailbox.tasks.empty()) {
    std::function<void()> task = std::move(mailbox.tasks.front());
    mailbox.tasks.pop_front();
    lock.unlock();
    Answer(task);
    // Destroys what the task captured while the lock is free, since a destructor might post again.
    task = nullptr;
    lock.lock();
  }
  mailbox.thread = {};
  mailbox.idle.notify_all();
}

}  // namespace

void RunOnOwnThread(const std::function<void()>& task) {
  std::thread([&] { Answer(task); }).join();
}

void Post(std::function<void()> task) {
  Mailbox& mailbox = TheMailbox();
  const std::lock_guard lock(mailbox.mutex);
  mailbox.tasks.push_back(std::move(task));
  if (mailbox.thread != std::thread::id()) return;
  std::thread thread(DeliverTasks);
  // Still under the lock, so the new thread cannot finish and clear the id before it is set.
  mailbox.thread = thread.get_id();
  thread.detach();
}

void Settle() {
  Mailbox& mailbox = TheMailbox();
  std::unique_lock lock(mailbox.mutex);
  if (mailbox.thread == std::this_thread::get_id()) return;
  mailbox.idle.wait(lock, [&] { return mailbox.thread == std::thread::id(); });
}

}  // namespace qvsim
