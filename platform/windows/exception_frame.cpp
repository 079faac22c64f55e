#include "platform/exception_frame.h"

#include <cstdint>

#ifdef __i386__

namespace qvapi {
namespace {

constexpr DWORD kUnwinding = EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND;

// A registration on the thread's chain (NT_TIB::ExceptionList): the system's two words, then
// where to land.
struct Registration {
  Registration* previous;
  void* handler;
  void* landing[5];  // What __builtin_setjmp keeps.
  DWORD code;
};

// The head of the chain is the first word of the thread's information block, at fs:0.
Registration* ChainHead() {
  Registration* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetChainHead(Registration* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

// Takes the registration off the chain however its frame is left, a C++ exception included.
class Link {
 public:
  explicit Link(Registration& registration) : registration_(registration) {
    registration_.previous = ChainHead();
    SetChainHead(&registration_);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  ~Link() { SetChainHead(registration_.previous); }

 private:
  Registration& registration_;
};

// Warnings (a breakpoint, a guard page) and information (debug output) are left to whoever
// expects them.
bool IsError(DWORD code) { return (code >> 30) == 3; }

extern "C" IMAGE_DOS_HEADER __ImageBase;

// Whether `address` is code of this module. A fault there is a fault of ours, in an export that the
// call-out called: the unwind would leave that export's frames without their clean-up, its locks
// held, so it is not taken for the call-out's. Read from the module's own headers, which any
// thread may do at any time, as a handler must.
bool IsOwnCode(const void* address) {
  const auto base = reinterpret_cast<uintptr_t>(&__ImageBase);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
  const auto at = reinterpret_cast<uintptr_t>(address);
  return at >= base && at - base < headers->OptionalHeader.SizeOfImage;
}

// Unwinds the frames below ours, whose handlers hear of it, and lands in RunInExceptionFrame.
EXCEPTION_DISPOSITION __cdecl Catch(EXCEPTION_RECORD* record, void* established, CONTEXT*, void*) {
  if ((record->ExceptionFlags & kUnwinding) || !IsError(record->ExceptionCode) ||
      IsOwnCode(record->ExceptionAddress)) {
    return ExceptionContinueSearch;
  }
  auto* registration = static_cast<Registration*>(established);
  registration->code = record->ExceptionCode;
  RtlUnwind(registration, nullptr, record, nullptr);
  __builtin_longjmp(registration->landing, 1);
}

}  // namespace

__attribute__((noinline)) DWORD RunInExceptionFrame(void (*body)(void*), void* context) {
  Registration registration{.handler = reinterpret_cast<void*>(&Catch)};
  if (__builtin_setjmp(registration.landing)) {
    // The system has unwound the chain down to this registration.
    SetChainHead(registration.previous);
    return static_cast<volatile DWORD&>(registration.code);
  }
  const Link link(registration);
  body(context);
  return 0;
}

}  // namespace qvapi

#endif
