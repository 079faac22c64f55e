// RuqAPI, the message library of feature phones.
#pragma once

#include "simulator/core/calls/sibling.h"

namespace qvsim {

Sibling& MessageLibrary();

}  // namespace qvsim
