/* Start-up object of every module that links the compiler's runtime statically.
 *
 * 32-bit MinGW unwinds by DWARF-2 tables, so such a module carries an unwinder of its own. Its
 * start-up code gives the module's tables to the shared runtime, libgcc_s_dw2-1.dll, whenever that
 * is loaded already, as it is in any host built with the shared runtime. The module's own unwinder
 * then knows none of the module's code, and the first exception thrown inside aborts the process.
 * This runs ahead of every other constructor and makes the module's own unwinder know its tables.
 *
 * It also makes that unwinder fill its table of register sizes, which it does on its first unwind
 * alone: when a caller's call-out throws, the caller's runtime unwinds into this module and hands
 * the frame to this module's handlers, and these read the table.
 *
 * Elsewhere the system finds the unwind tables, and this is empty. */
#if defined(_WIN32) && defined(__GNUC__) && !defined(__SEH__) && !defined(__USING_SJLJ_EXCEPTIONS__)

#include <unwind.h>
#include <windows.h>

/* libgcc's own, which no header declares. */
struct dwarf_eh_bases {
  void* tbase;
  void* dbase;
  void* func;
};
const void* _Unwind_Find_FDE(void* pc, struct dwarf_eh_bases* bases);
void __register_frame(void* begin);
void __deregister_frame(void* begin);

extern IMAGE_DOS_HEADER __ImageBase;

/* Takes no room, so the tables around it stay whole. It tells which of the module's sections holds
 * them: the name ".eh_frame" is too long for an image's section table. */
static const char in_unwind_tables[] __attribute__((used, section(".eh_frame"), aligned(4))) = {};

static void* registered_tables;

/* Where the section that holds `address` begins, or null. */
static void* SectionStart(const void* address) {
  BYTE* const base = (BYTE*)&__ImageBase;
  const IMAGE_NT_HEADERS* headers = (const IMAGE_NT_HEADERS*)(base + __ImageBase.e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
  for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
    BYTE* const start = base + section->VirtualAddress;
    if ((const BYTE*)address >= start && (const BYTE*)address < start + section->Misc.VirtualSize) {
      return start;
    }
  }
  return NULL;
}

static _Unwind_Reason_Code StopAtTheFirstFrame(struct _Unwind_Context* context, void* argument) {
  (void)context;
  (void)argument;
  return _URC_END_OF_STACK;
}

__attribute__((constructor(101))) static void KnowOwnTables(void) {
  struct dwarf_eh_bases bases;
  if (!_Unwind_Find_FDE((void*)&KnowOwnTables, &bases)) {
    /* They run from the section's start to the end mark of the last start-up object. */
    registered_tables = SectionStart(in_unwind_tables);
    if (registered_tables) __register_frame(registered_tables);
  }
  _Unwind_Backtrace(StopAtTheFirstFrame, NULL);
}

__attribute__((destructor(101))) static void ForgetOwnTables(void) {
  if (registered_tables) __deregister_frame(registered_tables);
}

#endif
