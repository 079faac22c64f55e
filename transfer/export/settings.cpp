#include "transfer/export/settings.h"

#include <algorithm>

#include "frame/device/phone_file_system.h"

namespace qvapi {
namespace {

std::vector<String> ReadTexts(SAFEARRAY* array) {
  std::vector<String> texts;
  VARTYPE type = VT_EMPTY;
  LONG first = 0;
  LONG last = -1;
  if (!array || FAILED(SafeArrayGetVartype(array, &type)) || type != VT_BSTR) return texts;
  SafeArrayGetLBound(array, 1, &first);
  SafeArrayGetUBound(array, 1, &last);
  for (LONG index = first; index <= last; ++index) {
    Bstr text;
    if (SUCCEEDED(SafeArrayGetElement(array, &index, text.put()))) texts.emplace_back(text.view());
  }
  return texts;
}

}  // namespace

CIETQXConfig::CIETQXConfig(String device_id) : device_id_(std::move(device_id)) {
  CoCreateInstance(CLSID_IESettingsService, nullptr, CLSCTX_INPROC_SERVER, IID_IIESettingsService,
                   service_.put_void());
  if (!IsConfigured()) return;
  LoadSection(QVTEXT("Phone"));
  LoadSection(QVTEXT("MemoryCard"));
  loaded_ = true;
}

bool CIETQXConfig::IsConfigured() const {
  return loaded_ ? !entries_.empty() : service_ && QuerySetting({});
}

std::optional<std::vector<String>> CIETQXConfig::QuerySetting(StringView section) const {
  const auto with_section = [&](StringView text) { return section.empty() ? Bstr() : Bstr(text); };
  SAFEARRAY* values = nullptr;
  const ScopeExit destroy([&] { SafeArrayDestroy(values); });
  const HRESULT result = service_->QueryValues(
      Bstr(device_id_).get(), Bstr(QVTEXT("TQX")).get(), with_section(QVTEXT("Ext")).get(),
      with_section(QVTEXT("XNam")).get(), with_section(section).get(), 0,
      Bstr(section.empty() ? QVTEXT("Version") : QVTEXT("XVal")).get(), &values);
  return FAILED(result) ? std::nullopt : std::optional(ReadTexts(values));
}

void CIETQXConfig::LoadSection(StringView section) {
  const auto texts = QuerySetting(section);
  if (!texts) return;
  IETQX_ENTRY& entry = entries_.emplace_back();
  for (const String& text : *texts) {
    const size_t equals = text.find('=');
    if (equals == String::npos) continue;
    const String name = text.substr(0, equals);
    const String value = text.substr(equals + 1);
    if (EqualsIgnoreCase(name, QVTEXT("Folder"))) entry.folder = value;
    if (EqualsIgnoreCase(name, QVTEXT("MemType"))) entry.memory_type = value;
    if (EqualsIgnoreCase(name, QVTEXT("ExcludeFolder"))) entry.exclusions.push_back(value);
  }
}

bool CIETQXConfig::Excludes(StringView phone_folder) const {
  return std::ranges::any_of(entries_, [&](const IETQX_ENTRY& entry) {
    return std::ranges::any_of(entry.exclusions, [&](const String& prefix) {
      return StartsWithIgnoreCase(phone_folder, prefix);
    });
  });
}

String CIETQXConfig::GetDeviceLogFolder(StringView memory_type) const {
  for (const IETQX_ENTRY& entry : entries_) {
    if (entry.memory_type && EqualsIgnoreCase(*entry.memory_type, memory_type)) {
      return Concat(kPhoneRoot, entry.folder);
    }
  }
  return QVTEXT("\\\\C:\\data\\TQX\\log\\");
}

}  // namespace qvapi
