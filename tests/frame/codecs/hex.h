#pragma once

#include <string>

#include "frame/bytes.h"

namespace qvtest {

// Pairs of hexadecimal digits, and text between apostrophes as it stands: "03 'Hi' 00".
inline qvapi::Bytes Hex(const std::string& text) {
  qvapi::Bytes bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      while (text[++i] != '\'') bytes.push_back(text[i]);
    } else if (text[i] != ' ') {
      bytes.push_back(std::stoi(text.substr(i++, 2), nullptr, 16));
    }
  }
  return bytes;
}

}  // namespace qvtest
