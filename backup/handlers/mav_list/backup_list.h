// The phone's "backup.xml", which says what files each of its contents consists of.
#pragma once

#include "frame/xml_parser.h"

namespace qvapi {

// The paths begin with two backslashes.
struct PathList {
  bool empty() const { return files.empty() && folders.empty(); }

  std::vector<String> files;
  std::vector<String> folders;
};

struct ContentLists {
  // Every exclusion is a plain prefix, in any case.
  bool IsExcluded(StringView path) const;

  PathList include;
  PathList atomic;  // Of use only as a whole.
  PathList exclude;
};

class CDEContentFileWrapper {
 public:
  // Fetches the document in a session of its own. Answers the failure of fetching or parsing it,
  // which the backup reports before it ends.
  QVRESULT Load(StringView device_id);
  QVRESULT LoadDocument(std::span<const BYTE> bytes) { return parser_.LoadUTF8(bytes); }

  // The lists below an element such as "/BACKUP/CONTACTS". What is missing there is empty.
  ContentLists ReadContentLists(StringView element) const;

 private:
  PathList ReadPathList(StringView element, StringView list) const;

  CXMLParser parser_;
};

}  // namespace qvapi
