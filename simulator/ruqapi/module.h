// RuqAPI, the message library of feature phones.
#pragma once

#include "simulator/core/sibling.h"

namespace qvsim {

Sibling& MessageLibrary();

}  // namespace qvsim
