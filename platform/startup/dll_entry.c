/* The entry point of a DLL that links the compiler's runtime statically.
 *
 * When the process ends (DLL_PROCESS_DETACH with `reserved` not null), its other threads have been
 * ended wherever they stood, perhaps holding a lock of the runtime: the unwinder's, while an
 * exception was on its way. The runtime's clean-up at detach takes such locks, to deregister the
 * unwind tables and run the exit functions, and would wait for ever. Then nothing of it runs: the
 * system frees the module's memory and handles itself. When the DLL is unloaded from a live
 * process, the runtime cleans up as usual. */
#if defined(_WIN32)

#include <windows.h>

BOOL WINAPI DllMainCRTStartup(HANDLE module, DWORD reason, LPVOID reserved);

BOOL WINAPI QvDllEntry(HANDLE module, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved != NULL) return TRUE;
  return DllMainCRTStartup(module, reason, reserved);
}

#endif
