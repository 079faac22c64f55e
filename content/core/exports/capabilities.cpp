// The two capability exports.
#include "content/core/capability/cache.h"
#include "content/core/capability/resource_file.h"
#include "content/core/exports/arguments.h"
#include "content/core/open.h"
#include "frame/memory.h"

using namespace qvapi;

namespace {

constexpr DWORD kFirstVersionWithoutConnection = 43;

void RequireKind(DWORD kind) {
  RequireOneOf(kind,
               {CA_CAPABILITY_KIND_VERSIT, CA_CAPABILITY_KIND_TEXT, CA_CAPABILITY_KIND_DOCUMENT});
}

// What `ask` answers or, when it fails, the default document. Without one, its failure is thrown.
template <class Ask>
String AskOrDefault(DWORD content, const CapabilityDeviceParams& device, Ask&& ask) {
  String document;
  const QVRESULT result = CodeOfFailure([&] { document = ask(); });
  if (Succeeded(result)) return document;
  std::optional<String> fallback = LoadCapabilityFromResourceLibrary(content, device);
  if (!fallback) ThrowError(result);
  return std::move(*fallback);
}

String AskContent(CContentConnectionBase& connection, DWORD target, DWORD kind) {
  String document;
  connection.GetContentCapability(target, document);
  if (document.empty() && kind == CA_CAPABILITY_KIND_DOCUMENT) ThrowError(QV_ERR_REQUEST_FAILED);
  return document;
}

QVRESULT GetWithConnection(CContentConnectionBase& connection, DWORD kind, void* record) {
  if (kind == CA_CAPABILITY_KIND_VERSIT) {
    CA_DATA_VERSIT& sample = DerefRecord(static_cast<CA_DATA_VERSIT*>(record));
    sample.length = 0;
    sample.data = nullptr;
    return connection.GetVersitCapability(0, sample).code();
  }

  const auto get_document = [&] {
    return AskOrDefault(static_cast<DWORD>(connection.GetContentType()),
                        CapabilityDeviceParams(connection),
                        [&] { return AskContent(connection, 0, kind); });
  };
  if (kind == CA_CAPABILITY_KIND_TEXT) {
    CA_CAPABILITY_TEXT& out = DerefRecord(static_cast<CA_CAPABILITY_TEXT*>(record));
    out = {.size = out.size};
    HeapBlock<WCHAR> text{std::span<const WCHAR>(get_document())};
    out.length = static_cast<DWORD>(text.size() * sizeof(WCHAR));
    out.text = text.release();
  } else {
    CA_CONTENT_CAPABILITY& out = DerefRecord(static_cast<CA_CONTENT_CAPABILITY*>(record));
    out.document = nullptr;
    out.document = NewBstr(get_document());
  }
  return QV_OK;
}

// Asks the connectivity library alone, which need not reach the phone.
CapabilityDeviceParams ReadDevice(StringView device_id) {
  const VEXUAPI_PLATFORM platform = DeviceManager(device_id).GetPlatform();
  CapabilityDeviceParams device;
  device.device_id = device_id;
  device.device_type = platform.device_type;
  device.platform_value = platform.platform_value;
  device.client_version = ContentFamily().client_version();
  return device;
}

// The file of the content class that the request would open.
CachedDocument CachedDocumentOf(DWORD content, const CapabilityDeviceParams& device) {
  switch (content) {
    case CA_CONTENT_CONTACTS:
      return CachedDocument::kSmartphoneContacts;
    case CA_CONTENT_PHONEBOOK:
      return CachedDocument::kCombinedContacts;
    case CA_CONTENT_CALENDAR:
      return device.IsFeaturePhone() ? CachedDocument::kFeaturePhoneCalendar
                                     : CachedDocument::kSmartphoneCalendar;
    case CA_CONTENT_NOTES:
      return CachedDocument::kNotes;
    case CA_CONTENT_BOOKMARKS:
      return CachedDocument::kBookmarks;
    default:
      ThrowError(QV_ERR_NOT_SUPPORTED);
  }
}

void GetWithoutConnection(DWORD target, CA_CONTENT_CAPABILITY* record) {
  if (ContentFamily().client_version() < kFirstVersionWithoutConnection) {
    ThrowError(QV_ERR_BAD_VERSION);
  }
  DerefRecord(record).document = nullptr;
  const StringView device_id = DerefText(record->device_id);
  const DWORD content = record->target & CA_OPEN_TARGET_MASK;
  if (content == 0 || content > CA_CONTENT_PHONEBOOK) ThrowError(QV_ERR_INVALID_PARAMETER);

  const ConnectivityUse connectivity;
  const CapabilityDeviceParams device = ReadDevice(device_id);
  std::optional<String> document =
      CapabilityCache(CachedDocumentOf(content, device), device).Read();
  if (!document) {
    document = AskOrDefault(content, device, [&] {
      DWORD media = QV_MEDIA_ANY;
      const ConnectionOwner connection =
          OpenConnection(device_id, media, content | CA_OPEN_NEW_ACCESS);
      return AskContent(*connection, target, CA_CAPABILITY_KIND_DOCUMENT);
    });
  }
  record->document = NewBstr(*document);
}

void FreeSample(const CContentConnectionBase& connection, CA_DATA_VERSIT* sample) {
  if (connection.GetContentType() != ContentType::kContacts) ThrowError(QV_ERR_NOT_SUPPORTED);
  ReleaseItemData(ContentType::kContacts, DerefRecord(sample));
}

void FreeCapabilityText(const CContentConnectionBase& connection, CA_CAPABILITY_TEXT* record) {
  if (!IsOneOf(
          static_cast<DWORD>(connection.GetContentType()),
          {CA_CONTENT_CONTACTS, CA_CONTENT_CALENDAR, CA_CONTENT_NOTES, CA_CONTENT_BOOKMARKS})) {
    ThrowError(QV_ERR_NOT_SUPPORTED);
  }
  FreeHeapBlock(DerefRecord(record).text);
  *record = {};
}

}  // namespace

QVRESULT QVCALL CAGetContentCapability(CAHANDLE handle, DWORD target, DWORD kind, void* record) {
  return Guard([&] {
    Deref(static_cast<DWORD*>(record));
    if (!handle && kind == CA_CAPABILITY_KIND_DOCUMENT) {
      GetWithoutConnection(target, static_cast<CA_CONTENT_CAPABILITY*>(record));
      return QV_OK;
    }
    return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
      RequireKind(kind);
      RequireOneOf(target, {0});
      return GetWithConnection(connection, kind, record);
    });
  });
}

QVRESULT QVCALL CAFreeContentCapability(CAHANDLE handle, DWORD kind, void* record) {
  return Guard([&] {
    Deref(static_cast<DWORD*>(record));
    RequireKind(kind);
    if (kind == CA_CAPABILITY_KIND_DOCUMENT) {
      BSTR& document = DerefRecord(static_cast<CA_CONTENT_CAPABILITY*>(record)).document;
      document = SafeSysFreeString(document);
      return QV_OK;
    }
    return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
      if (kind == CA_CAPABILITY_KIND_VERSIT) {
        FreeSample(connection, static_cast<CA_DATA_VERSIT*>(record));
      } else {
        FreeCapabilityText(connection, static_cast<CA_CAPABILITY_TEXT*>(record));
      }
    });
  });
}
