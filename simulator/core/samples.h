// The sample items of `qvsim create --items`.
#pragma once

#include "simulator/core/phone/phone.h"

namespace qvsim {

// As a constant at namespace scope, enters the maker of one content's samples. The maker adds
// `count` varied items, the same ones every time, or none when the phone lacks the content.
struct SampleMaker {
  using Function = void (*)(Phone& phone, size_t count);

  // Makers run in the order of their names, so "contacts/groups" can rely on "contacts".
  SampleMaker(std::string_view content, Function function);
};

// Of every content, or of those whose names begin with `content`.
void AddSamples(Phone& phone, size_t count, std::string_view content = {});

// A multimedia message with a date, its sender (received) or its recipient, and a text part; the
// same one for each index. Phones of both families keep their sample MMS so.
Bytes SampleMmsPdu(size_t index, bool received);

}  // namespace qvsim
