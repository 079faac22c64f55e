// How the stores of a smartphone take part in its own backup.
#pragma once

#include "simulator/core/phone.h"

namespace qvsim {

// As a constant at namespace scope, makes a store a listed file of the phones with a backup list
// and a data owner of those with a secure backup.
struct BackedUpStore {
  struct Description {
    StringView listed_file;  // In a folder that the ready-made backup list includes.
    StringView owner_uid;
    void (*open)(Phone&);  // Makes the tables exist.
    std::vector<std::string> tables;
  };

  explicit BackedUpStore(Description description);
  static const std::vector<const BackedUpStore*>& All();

  // The rows of the store's tables.
  Bytes Save(Phone& phone) const;

  // Replaces the rows. An image that Save has not made is refused, and changes nothing.
  void Load(Phone& phone, ByteView image) const;

  const Description description;
};

}  // namespace qvsim
