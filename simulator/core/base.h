// The vocabulary of the simulator: texts, bytes, refusals and time.
#pragma once

#include <qvapi/results.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"

namespace qvsim {

using qvapi::Concat;
using qvapi::FromUtf8;
using qvapi::String;
using qvapi::StringView;
using qvapi::ToUtf8;
using qvapi::ViewOf;

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Ends the call that is being served with this answer: a result code or a phone's status.
struct Refusal {
  QVRESULT code;
};

[[noreturn]] inline void Refuse(QVRESULT code) { throw Refusal{code}; }

// What a pointer argument points to. Refuses null.
template <class T>
T& Required(T* pointer) {
  if (!pointer) Refuse(QV_ERR_INVALID_POINTER);
  return *pointer;
}

inline StringView RequiredText(const WCHAR* text) { return &Required(text); }

std::filesystem::path ToHostPath(StringView text);
String FromHostPath(const std::filesystem::path& path);

// Whether every host can store a file of that name, inside the folder that it is joined to.
bool IsStorableName(StringView name);

// A phone counts whole seconds since 1970, in UTC.
int64_t Now();
int64_t ToSeconds(FILETIME time);
FILETIME ToFileTime(int64_t seconds);

// On Windows each module has a clock of its own. This makes the phones follow the caller's; null
// brings back the system's.
void UseClock(qvapi::Clock* clock);

}  // namespace qvsim
