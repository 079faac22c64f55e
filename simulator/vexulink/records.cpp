#include "simulator/vexulink/records.h"

#include "platform/owners.h"
#include "simulator/core/calls/counts.h"

namespace qvsim {
namespace {

Loans g_strings("strings");
Loans g_buffers("buffers");

}  // namespace

BSTR LendString(StringView text) {
  const BSTR copy = qvapi::Bstr(text).release();
  g_strings.Lend(copy);
  return copy;
}

BSTR LendStringOrNull(StringView text) { return text.empty() ? nullptr : LendString(text); }

BYTE* LendBuffer(size_t size) {
  void* const buffer = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
  if (!buffer) Refuse(QV_ERR_OUT_OF_MEMORY);
  g_buffers.Lend(buffer);
  return static_cast<BYTE*>(buffer);
}

void ReleaseString(BSTR& text) {
  g_strings.TakeBack(text);
  SysFreeString(std::exchange(text, nullptr));
}

void ReleaseBuffer(void* buffer) {
  if (!buffer) return;
  g_buffers.TakeBack(buffer);
  HeapFree(GetProcessHeap(), 0, buffer);
}

VEXUAPI_FILE_INFO LendFileInfo(const FileEntry& file) {
  return {LendString(file.name), file.attributes, file.modified, static_cast<DWORD>(file.size),
          LendStringOrNull(file.mime_type)};
}

void ReleaseFileInfo(VEXUAPI_FILE_INFO& info) {
  ReleaseString(info.name);
  ReleaseString(info.mime_type);
}

}  // namespace qvsim

using namespace qvsim;

BSTR QVCALL VEXUAllocString(const WCHAR* text) {
  BSTR copy = nullptr;
  Serve({"VEXUAllocString"}, [&] { copy = LendString(RequiredText(text)); });
  return copy;
}

QVRESULT QVCALL VEXUFreeString(BSTR text) {
  return ServeRelease("VEXUFreeString", [&] { ReleaseString(text); });
}

BYTE* QVCALL VEXUAllocMemory(DWORD bytes) {
  BYTE* buffer = nullptr;
  Serve({.name = "VEXUAllocMemory", .arguments = {{"size", bytes}}},
        [&] { buffer = LendBuffer(bytes); });
  return buffer;
}

QVRESULT QVCALL VEXUFreeMemory(BYTE* buffer) {
  return ServeRelease("VEXUFreeMemory", [&] { ReleaseBuffer(buffer); });
}

QVRESULT QVCALL VEXUFreeFileInfo(VEXUAPI_FILE_INFO* info) {
  return ServeRelease("VEXUFreeFileInfo", [&] { ReleaseFileInfo(Required(info)); });
}
