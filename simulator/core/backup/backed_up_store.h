// How the stores of a smartphone take part in its own backup.
#pragma once

#include "simulator/core/phone/phone.h"

namespace qvsim {

// As a constant at namespace scope, makes a PimTable a listed file of the phones with a backup list
// and a data owner of those with a secure backup.
struct BackedUpStore {
  // The file lies in a folder that the ready-made backup list includes.
  BackedUpStore(std::string table, StringView listed_file, StringView owner_uid, DWORD content_bit);
  static const std::vector<const BackedUpStore*>& All();

  Bytes Save(Phone& phone) const;

  // Replaces the items, and brings the handler's copy of the content up to date. An image that is
  // cut short is refused, and changes nothing.
  void Load(Phone& phone, ByteView image) const;

  const std::string table;
  const StringView listed_file;
  const StringView owner_uid;
  const DWORD content_bit;  // The PIM_CONTENT_ whose store the table is.
};

}  // namespace qvsim
