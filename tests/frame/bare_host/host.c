/* A host with no MinGW runtime in its process: it links Windows' own C runtime alone, and so does
 * the connectivity library beside it, which refuses every call. The library carries a runtime of
 * its own, and must answer the codes that it throws inside. */
#include <qvapi/backup.h>
#include <qvapi/core.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

static int failures;

static void Expect(int holds, const char* what) {
  printf("%s: %s\n", holds ? "ok" : "FAILED", what);
  if (!holds) ++failures;
}

/* The folder of a module's file, with its last backslash. */
static void FolderOf(HMODULE module, char* folder, DWORD size) {
  const DWORD length = module ? GetModuleFileNameA(module, folder, size) : 0;
  folder[length < size ? length : 0] = '\0';
  char* const end = strrchr(folder, '\\');
  if (end) end[1] = '\0';
}

int main(void) {
  static const char* const kRuntimes[] = {"libgcc_s_dw2-1.dll", "libgcc_s_seh-1.dll",
                                          "libstdc++-6.dll", "libwinpthread-1.dll"};
  for (size_t i = 0; i < sizeof kRuntimes / sizeof *kRuntimes; ++i) {
    char what[80];
    snprintf(what, sizeof what, "%s is not loaded", kRuntimes[i]);
    Expect(GetModuleHandleA(kRuntimes[i]) == NULL, what);
  }
  char host[MAX_PATH], link[MAX_PATH];
  FolderOf(GetModuleHandleA(NULL), host, MAX_PATH);
  FolderOf(GetModuleHandleA("VexuLink.DLL"), link, MAX_PATH);
  Expect(strcmp(host, link) == 0, "VexuLink.DLL is the one beside this program");

  Expect(DECancel(NULL) == QV_ERR_INVALID_HANDLE, "DECancel(0) answers QV_ERR_INVALID_HANDLE");
  Expect(QVInitialize(11, 0, 0) == QV_ERR_BAD_VERSION,
         "QVInitialize(11) answers QV_ERR_BAD_VERSION");
  Expect(QVInitialize(QVAPI_VERSION, 0, 0) == QV_ERR_INIT_FAILED,
         "QVInitialize answers QV_ERR_INIT_FAILED when the connectivity library refuses");
  return failures != 0;
}
