/* The entry point of a DLL that links the compiler's runtime statically.
 *
 * When the process ends (DLL_PROCESS_DETACH with `reserved` not null), its other threads have been
 * ended wherever they stood, perhaps holding a lock of the runtime: the unwinder's, while an
 * exception was on its way. The runtime's clean-up at detach takes such locks, to deregister the
 * unwind tables and run the exit functions, and would wait for ever. Then nothing of it runs: the
 * system frees the module's memory and handles itself. When the DLL is unloaded from a live
 * process, the runtime cleans up as usual.
 *
 * The runtime's TLS callbacks, which the system calls before the entry point, take such locks too
 * at detach: the one of the threads' key destructors, and the threads library's own. The first
 * callback of the module's list, EndAtProcessExit, ends the list there when the process ends. */
#if defined(_WIN32)

#include <windows.h>

BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

extern IMAGE_DOS_HEADER __ImageBase;

static void WINAPI EndAtProcessExit(PVOID module, DWORD reason, PVOID reserved);

/* The system reads the list as it calls it, up to the first null. The runtime's callbacks come
 * after the letter B. */
__attribute__((used, section(".CRT$XLB"))) static PIMAGE_TLS_CALLBACK first_tls_callback =
    EndAtProcessExit;

static void WINAPI EndAtProcessExit(PVOID module, DWORD reason, PVOID reserved) {
  (void)module;
  if (reason != DLL_PROCESS_DETACH || reserved == NULL) return;
  BYTE* const base = (BYTE*)&__ImageBase;
  const IMAGE_NT_HEADERS* headers = (const IMAGE_NT_HEADERS*)(base + __ImageBase.e_lfanew);
  const IMAGE_DATA_DIRECTORY* directory =
      &headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
  const IMAGE_TLS_DIRECTORY* tls = (const IMAGE_TLS_DIRECTORY*)(base + directory->VirtualAddress);
  PIMAGE_TLS_CALLBACK volatile* callbacks = (PIMAGE_TLS_CALLBACK*)tls->AddressOfCallBacks;
  for (; *callbacks; ++callbacks) {
    if (*callbacks == EndAtProcessExit) {
      callbacks[1] = NULL;
      return;
    }
  }
}

BOOL WINAPI QvDllEntry(HANDLE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved != NULL) return TRUE;
  return DllMainCRTStartup(module, reason, reserved);
}

#endif
