/* A host that ends its process while 16 threads call exports that fail inside the library, and
 * throw on their way. Run plainly it runs itself as such a host 200 times (or as many as its
 * argument says), and answers whether each run ended.
 *
 * Under Wine a run can also hang in the system's own exit path, about once in a hundred or two: a
 * thread killed at the exit can leave a spin lock of ntdll's taken, on which the detach of Wine's
 * own DLLs (its zlib1.dll) then waits, with no code of the library's on the stack. The test allows
 * for a few such runs in 200: when the library itself held a lock at detach, about one run in four
 * hung. */
#include <qvapi/backup.h>
#include <qvapi/core.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum { kThreads = 16, kRuns = 200, kRunTimeoutMs = 20000 };

/* Of 200 runs; as many in proportion for another count. */
enum { kSystemHangsAllowed = 6 };

static volatile LONG started;
static HANDLE all_started;

static DWORD WINAPI CallFailingExports(void* unused) {
  (void)unused;
  if (InterlockedIncrement(&started) == kThreads) SetEvent(all_started);
  for (;;) {
    DECancel(NULL);
    QVInitialize(QVAPI_VERSION, 0, 0);
  }
  return 0;
}

static int Host(void) {
  all_started = CreateEventW(NULL, TRUE, FALSE, NULL);
  for (int i = 0; i < kThreads; ++i)
    CloseHandle(CreateThread(NULL, 0, CallFailingExports, NULL, 0, NULL));
  WaitForSingleObject(all_started, INFINITE);
  ExitProcess(0);
}

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "host") == 0) return Host();
  const int runs = argc > 1 ? atoi(argv[1]) : kRuns;
  char command[MAX_PATH + 8];
  GetModuleFileNameA(NULL, command, MAX_PATH);
  strcat(command, " host");
  int ended = 0;
  for (int run = 0; run < runs; ++run) {
    STARTUPINFOA startup = {sizeof startup};
    PROCESS_INFORMATION process;
    if (!CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
      printf("FAILED: the host could not be started (%lu)\n", GetLastError());
      return 1;
    }
    if (WaitForSingleObject(process.hProcess, kRunTimeoutMs) == WAIT_OBJECT_0) {
      ++ended;
    } else {
      TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  const int allowed = kSystemHangsAllowed * runs / kRuns;
  const int passed = runs - ended <= allowed;
  printf("%s: %d of %d hosts ended (%d hangs allowed)\n", passed ? "ok" : "FAILED", ended, runs,
         allowed);
  return !passed;
}
