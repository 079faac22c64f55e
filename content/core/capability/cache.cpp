#include "content/core/capability/cache.h"

#include "platform/win32.h"
#include "platform/xml.h"

namespace qvapi {
namespace {

// The client version from which the calendar documents have their present form.
constexpr DWORD kCurrentCalendarVersion = 43;

// A document's name, and the revision of its form, which rises when a cached file would mislead.
struct NameParts {
  StringView content;
  DWORD revision;
};

NameParts PartsOf(CachedDocument document, const CapabilityDeviceParams& device) {
  const bool early = device.IsEarlyListPhone();
  const bool current = device.client_version >= kCurrentCalendarVersion;
  switch (document) {
    case CachedDocument::kSmartphoneContacts:
      return {QVTEXT("Contacts"), early ? 15u : 11u};
    case CachedDocument::kCombinedContacts:
      return {QVTEXT("Contacts2"), early ? 15u : 11u};
    case CachedDocument::kFeaturePhoneContacts:
      return {QVTEXT("PhoneBook"), 11};
    case CachedDocument::kSmartphoneCalendar:
      if (!current) return {QVTEXT("Cldr"), early ? 15u : 12u};
      if (early) return {QVTEXT("Cldr"), 18};
      return {QVTEXT("Cldr"), device.HasCalendarFolders() ? 15u : 14u};
    case CachedDocument::kFeaturePhoneCalendar:
      return {QVTEXT("Cldr"), current ? 12u : 11u};
    case CachedDocument::kNotes:
      return {QVTEXT("Notes"), 10};
    case CachedDocument::kBookmarks:
      break;
  }
  return {QVTEXT("Bookmark"), 10};
}

// The id comes from the phone. Windows drops the dots and blanks with which a name ends.
bool IsPlainFolderName(StringView name) {
  return name.find_first_of(QVTEXT("\\/:")) == StringView::npos &&
         name.find_first_not_of(QVTEXT(". ")) != StringView::npos;
}

}  // namespace

String CapabilityFileName(CachedDocument document, const CapabilityDeviceParams& device) {
  const NameParts parts = PartsOf(document, device);
  const String prefix = Concat(QVTEXT("HLVX_"), parts.content, QVTEXT("ContCapability_"));
  if (device.client_version == 0) return prefix + QVTEXT("10.xml");
  return Concat(prefix, ToDecimal(device.client_version), QVTEXT("_"), ToDecimal(parts.revision),
                QVTEXT(".xml"));
}

CapabilityCache::CapabilityCache(CachedDocument document, const CapabilityDeviceParams& device) {
  WCHAR app_data[MAX_PATH] = {};
  if (IsPlainFolderName(device.device_id) &&
      SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, app_data) == S_OK) {
    path_ = Concat(app_data, QVTEXT("\\Dromo\\"), device.device_id, QVTEXT("\\"),
                   CapabilityFileName(document, device));
  }
}

std::optional<String> CapabilityCache::Read() const {
  String text = path_.empty() ? String() : XmlDocument::Load(path_).xml();
  if (text.empty()) return std::nullopt;
  return text;
}

void CapabilityCache::WriteCapabilityFile(const String& text) const {
  if (path_.empty() || text.empty()) return;
  if (const XmlDocument document = XmlDocument::Parse(text)) document.Save(path_);
}

}  // namespace qvapi
