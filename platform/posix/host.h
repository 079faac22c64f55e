// Small tools over the host's own calls. Paths here are the host's, in UTF-8.
#pragma once

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace qvapi::posix {

// The process's one T. It is never destroyed, as threads may still call the layer during exit.
template <class T>
T& Immortal() {
  static T& instance = *new T;
  return instance;
}

class Descriptor {
 public:
  explicit Descriptor(int number = -1) : number_(number) {}
  Descriptor(Descriptor&& other) noexcept : number_(std::exchange(other.number_, -1)) {}
  Descriptor& operator=(Descriptor other) noexcept {
    std::swap(number_, other.number_);
    return *this;
  }
  ~Descriptor() {
    if (number_ >= 0) close(number_);
  }

  int get() const { return number_; }
  explicit operator bool() const { return number_ >= 0; }

 private:
  int number_;
};

// Both go on until `size` bytes have moved or the file ends. `done` counts them, on failure too.
DWORD ReadFully(int file, void* buffer, size_t size, size_t& done);
DWORD WriteFully(int file, const void* buffer, size_t size, size_t& done);

// Every name in the folder, "." and ".." among them. On failure, `errno` says why.
std::optional<std::vector<std::string>> ListFolder(const std::string& folder);

bool IsFolder(const std::string& path);

// Makes the folder and any missing above it, for this user alone.
DWORD MakeFolders(const std::string& path);

// Any name as one harmless file name, without a full stop. Different names stay different.
std::string EncodeName(StringView name);

std::optional<std::string> ReadVariable(const std::string& name);

// The folder that an environment variable names, or `fallback` when it is unset or empty.
std::string FolderFromVariable(const char* name, const std::string& fallback);

// Our folder within an XDG base folder, whose default lies at `below_home`.
std::string XdgFolder(const char* variable, const char* below_home);

// A zero-terminated text in the default code page; null is the empty text.
String FromAnsi(const char* text);

// Answers as most Win32 calls do that fill a caller's buffer: the length of `text` when it fits
// with its terminator, else the capacity that it needs.
DWORD CopyOut(StringView text, WCHAR* buffer, DWORD capacity);

}  // namespace qvapi::posix
