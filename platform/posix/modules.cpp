// An HMODULE is the dynamic loader's own handle, and the loader counts the references.

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>

#include "platform/posix/errors.h"
#include "platform/posix/files/path.h"
#include "platform/posix/host.h"

// What cmake/resources.cmake generates for each resource.
struct OpaqueResource {
  DWORD size;
  const BYTE* data;
};

namespace qvapi::posix {
namespace {

constexpr uintptr_t kMaxIntegerName = 0xFFFF;

bool IsIntegerName(const void* name) {
  return reinterpret_cast<uintptr_t>(name) <= kMaxIntegerName;
}

link_map* ModuleAt(const void* address) {
  Dl_info symbol;
  void* module = nullptr;
  dladdr1(address, &symbol, &module, RTLD_DL_LINKMAP);
  return static_cast<link_map*>(module);
}

link_map* LinkMapOf(HMODULE module) {
  link_map* map = nullptr;
  if (module) dlinfo(module, RTLD_DI_LINKMAP, &map);
  return map;
}

// The program itself has no name in the loader's list.
std::string FileOf(const link_map* module) {
  char path[PATH_MAX];
  const char* name = module && *module->l_name ? module->l_name : "/proc/self/exe";
  return realpath(name, path) ? path : name;
}

String OwnFolder() {
  const std::string file = FileOf(ModuleAt(&kMaxIntegerName));
  return FromUtf8(file.substr(0, file.rfind('/') + 1));
}

std::optional<std::string> FindModuleFile(StringView name) {
  const auto [given_folder, file] = SplitPath(name);
  const String folder = given_folder.empty() ? OwnFolder() : String(given_folder);
  constexpr StringView kExtension = u".dll";
  const StringView stem =
      file.substr(0, file.size() - (EndsWithIgnoreCase(file, kExtension) ? kExtension.size() : 0));
  for (const String& candidate : {Concat(folder, u"lib", stem, u".so"), Concat(folder, file)}) {
    if (const HostPath path = Resolve(candidate); path.exists()) return path.text;
  }
  return std::nullopt;
}

// `file` is empty for the program itself.
HMODULE Open(const std::optional<std::string>& file, int flags) {
  void* module = file ? dlopen(file->empty() ? nullptr : file->c_str(), RTLD_NOW | flags) : nullptr;
  return module ? static_cast<HMODULE>(module) : Fail<HMODULE>(ERROR_MOD_NOT_FOUND);
}

std::optional<std::string> LoadedFile(DWORD flags, const WCHAR* name_or_address) {
  if (!name_or_address) return "";
  if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)) return FindModuleFile(name_or_address);
  const link_map* module = ModuleAt(name_or_address);
  return module ? std::optional<std::string>(module->l_name) : std::nullopt;
}

// The loader would also answer with a symbol of a library that the module depends on.
void* FindOwnSymbol(HMODULE module, const char* name) {
  void* symbol = module ? dlsym(module, name) : nullptr;
  return symbol && ModuleAt(symbol) == LinkMapOf(module) ? symbol : nullptr;
}

std::string ResourceName(const WCHAR* name) {
  if (IsIntegerName(name)) return std::to_string(reinterpret_cast<uintptr_t>(name));
  return ToUtf8(ToLowerAscii(name[0] == '#' ? name + 1 : name));
}

}  // namespace
}  // namespace qvapi::posix

using namespace qvapi;
using namespace qvapi::posix;

HMODULE LoadLibraryW(const WCHAR* name) { return Open(FindModuleFile(ViewOf(name)), RTLD_LOCAL); }

HMODULE LoadLibraryA(const char* name) { return LoadLibraryW(FromAnsi(name).c_str()); }

BOOL FreeLibrary(HMODULE module) {
  return module && dlclose(module) == 0 ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  void* procedure = IsIntegerName(name) ? nullptr : FindOwnSymbol(module, name);
  return procedure ? reinterpret_cast<FARPROC>(procedure) : Fail<FARPROC>(ERROR_PROC_NOT_FOUND);
}

HMODULE GetModuleHandleW(const WCHAR* name) {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, name, &module);
  return module;
}

BOOL GetModuleHandleExW(DWORD flags, const WCHAR* name_or_address, HMODULE* module) {
  *module = Open(LoadedFile(flags, name_or_address), RTLD_NOLOAD);
  if (*module && (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) dlclose(*module);
  return *module != nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, WCHAR* path, DWORD capacity) {
  const String file = FromUtf8(FileOf(LinkMapOf(module)));
  if (file.size() < capacity) return CopyOut(file, path, capacity);
  if (capacity > 0) CopyOut(file.substr(0, capacity - 1), path, capacity);
  return Fail(ERROR_INSUFFICIENT_BUFFER, capacity);
}

HRSRC FindResourceW(HMODULE module, const WCHAR* name, const WCHAR* type) {
  const std::string symbol = "qv_resource_" + ResourceName(type) + '_' + ResourceName(name);
  void* resource = FindOwnSymbol(module, symbol.c_str());
  return resource ? static_cast<HRSRC>(resource) : Fail<HRSRC>(ERROR_RESOURCE_NAME_NOT_FOUND);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  return resource ? const_cast<BYTE*>(resource->data) : nullptr;
}

void* LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource ? resource->size : 0; }
