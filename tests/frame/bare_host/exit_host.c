/* A host that ends its process while 16 threads call exports that fail inside the library, and
 * throw on their way. Run plainly it runs itself as such a host 200 times, and answers whether each
 * run ended. */
#include <qvapi/backup.h>
#include <qvapi/core.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

enum { kThreads = 16, kRuns = 200, kRunTimeoutMs = 60000 };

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
  char command[MAX_PATH + 8];
  GetModuleFileNameA(NULL, command, MAX_PATH);
  strcat(command, " host");
  int ended = 0;
  for (int run = 0; run < kRuns; ++run) {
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
  printf("%s: %d of %d hosts ended\n", ended == kRuns ? "ok" : "FAILED", ended, kRuns);
  return ended != kRuns;
}
