// The class table, and the two functions through which COM and qvsim reach it.

#include <list>

#include "platform/guid.h"
#include "simulator/core/phone/installation.h"
#include "simulator/services/com_class.h"

namespace qvsim {
namespace {

struct Row {
  CLSID clsid;
  ClassFactory factory;
};

std::list<Row>& ClassTable() {
  static std::list<Row> table;
  return table;
}

}  // namespace

ComClass::ComClass(REFCLSID clsid, std::string name, ClassFactory::Maker make) {
  ClassTable().push_back({clsid, ClassFactory(std::move(name), make)});
}

}  // namespace qvsim

using namespace qvsim;

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  for (Row& row : ClassTable()) {
    if (row.clsid == clsid) return row.factory.QueryInterface(iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  return Answer([] {
    for (const Row& row : ClassTable()) {
      const String key =
          Concat(QVTEXT("CLSID\\"), qvapi::GuidText(row.clsid), QVTEXT("\\InprocServer32"));
      WriteRegistry(HKEY_CLASSES_ROOT, key, nullptr, ModulePath(kServicesModule));
      WriteRegistry(HKEY_CLASSES_ROOT, key, QVTEXT("ThreadingModel"), QVTEXT("Both"));
    }
  });
}
