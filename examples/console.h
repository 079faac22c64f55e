// What the examples share: text between the command line, the library and the terminal.
#pragma once

#include <qvapi/results.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

using Text = std::basic_string<WCHAR>;

inline Text FromArgument(const char* argument) {
  const std::u16string text = std::filesystem::path(argument).u16string();
  return {text.begin(), text.end()};
}

inline std::string Printable(const WCHAR* text) {
  const Text units = text ? text : Text();
  return std::filesystem::path(std::u16string(units.begin(), units.end())).string();
}

// Ends the program when a call has failed.
inline void Check(const char* what, QVRESULT result) {
  if (QV_SUCCEEDED(result)) return;
  std::fprintf(stderr, "%s failed with 0x%08X\n", what, static_cast<unsigned>(result));
  std::exit(EXIT_FAILURE);
}
