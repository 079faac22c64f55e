// The one-byte tokens of the phone's settings and bookmark documents. There is one code page.
#pragma once

#include <optional>

#include "platform/text.h"

namespace qvapi {

// Global tokens, as this dialect uses them.
inline constexpr uint8_t kWbxmlEnd = 0x01;
inline constexpr uint8_t kWbxmlInline = 0x03;     // An inline string, as a name, value or text.
inline constexpr uint8_t kWbxmlFromTable = 0x04;  // A string of the document's table, likewise.

// Flags of a tag.
inline constexpr uint8_t kWbxmlHasContent = 0x40;
inline constexpr uint8_t kWbxmlHasAttributes = 0x80;

// The public identifier of a document that does not state its type.
inline constexpr uint32_t kWbxmlUnknownType = 1;

struct WBXML_ATTRIBUTE_INFO {
  uint8_t token;
  StringView name;
  std::optional<StringView> value;  // The whole value; without one, it follows the token.
};

// Every lookup finds nothing until the tables are loaded. Names and values are matched without
// regard to case.
class CWBXMLTokenTables {
 public:
  void LoadTables() { loaded_ = true; }
  bool loaded() const { return loaded_; }

  StringView GetTagName(uint8_t token) const;  // Empty when there is none.
  std::optional<uint8_t> GetTagToken(StringView name) const;

  const WBXML_ATTRIBUTE_INFO* GetAttributeInfo(uint8_t token) const;
  const WBXML_ATTRIBUTE_INFO* GetAttributeToken(StringView name,
                                                std::optional<StringView> value) const;

 private:
  bool loaded_ = false;
};

}  // namespace qvapi
