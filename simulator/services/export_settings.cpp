// The export-settings service. A phone's settings are in its profile: "export.Version", and the
// lists of "name=value" texts "export.Phone" and "export.MemoryCard".

#include "peers/export_settings.h"

#include "simulator/core/phone/phone.h"
#include "simulator/services/com_class.h"

namespace qvsim {
namespace {

SAFEARRAY* NewTextArray(const std::vector<String>& texts) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  if (!array) Refuse(QV_ERR_OUT_OF_MEMORY);
  LONG index = 0;
  for (const String& text : texts) {
    SafeArrayPutElement(array, &index, qvapi::Bstr(text).get());
    ++index;
  }
  return array;
}

class ExportSettings final : public ComObject<Offer<IIESettingsService, IID_IIESettingsService>> {
 public:
  ExportSettings() : ComObject("IESettingsService") {}

  HRESULT STDMETHODCALLTYPE QueryValues(BSTR device_id, BSTR key, BSTR section_key, BSTR name_key,
                                        BSTR section, DWORD reserved, BSTR value_key,
                                        SAFEARRAY** values) override {
    const String wanted(ViewOf(section ? section : value_key));
    const Call call{"QueryValues", String(ViewOf(device_id)), {}, {{"name", wanted}}};
    return Serve(call, [&] {
      Required(values) = nullptr;
      const bool well_formed = section ? ViewOf(section_key) == QVTEXT("Ext") &&
                                             ViewOf(name_key) == QVTEXT("XNam") &&
                                             ViewOf(value_key) == QVTEXT("XVal")
                                       : !section_key && !name_key;
      if (!well_formed || reserved != 0) Refuse(QV_ERR_INVALID_PARAMETER);

      const auto phone = FindPhone(ViewOf(device_id));
      const std::string setting = "export." + qvapi::ToUtf8(wanted);
      if (!phone || ViewOf(key) != QVTEXT("TQX") || !phone->profile().Find(setting)) {
        Refuse(QV_ERR_NOT_FOUND);
      }
      *values = NewTextArray(phone->profile().List(setting));
    });
  }
};

const ComClass kExportSettings(CLSID_IESettingsService, "IESettingsService",
                               MakeObject<ExportSettings>);

}  // namespace
}  // namespace qvsim
