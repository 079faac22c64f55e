#pragma once

#include "simulator/services/com_object.h"

namespace qvsim {

// A row of the module's class table. Define one beside the class that it makes:
//
//   const ComClass kLocator(CLSID_RQServiceLocator, "RQServiceLocator", MakeObject<Locator>);
class ComClass {
 public:
  ComClass(REFCLSID clsid, std::string name, ClassFactory::Maker make);
};

}  // namespace qvsim
