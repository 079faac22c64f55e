#include "simulator/zimbrel/module.h"

qvsim::Sibling& qvsim::VersitLibrary() {
  static Sibling sibling("ZRAPI");
  return sibling;
}

qvsim::Sibling& qvsim::DataObjectLibrary() {
  static Sibling sibling("TUBAPI");
  return sibling;
}

QVSIM_START_AND_END(ZRAPI, qvsim::VersitLibrary())
QVSIM_START_AND_END(TUBAPI, qvsim::DataObjectLibrary())
