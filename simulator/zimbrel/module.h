// Zimbrel, the conversion library, with its two interfaces.
#pragma once

#include "simulator/core/calls/sibling.h"

namespace qvsim {

Sibling& VersitLibrary();
Sibling& DataObjectLibrary();

}  // namespace qvsim
