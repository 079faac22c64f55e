#include "content/core/open.h"

#include "frame/device/device_block.h"
#include "frame/exports/family.h"

namespace qvapi {
namespace {

// From this version of the connectivity library, contacts take the newer access paths unasked.
constexpr DWORD kNewAccessConnectivityVersion = 40;

// Answers the failure of the content to open, after which another may be tried, and throws the
// failure to find one.
QVRESULT TryOpen(const CDeviceHandler& device, DWORD options, ContentFactory create,
                 ConnectionOwner& opened) {
  const DWORD target = options & CA_OPEN_TARGET_MASK;
  AccessTable table;
  ThrowIfFailed(device.GetContentAccessTable(table, options));
  ConnectionOwner connection(create(target, AccessFor(target, table)));
  if (!connection) ThrowError(QV_ERR_DEVICE_NOT_SUPPORTED);

  const QVRESULT result = CodeOfFailure([&] {
    return connection->Open(device, {.client_version = ContentFamily().client_version(),
                                     .access_word = table.access_word});
  });
  if (Succeeded(result)) opened = std::move(connection);
  return result;
}

}  // namespace

Access AccessFor(DWORD target, const AccessTable& table) {
  switch (target) {
    case CA_CONTENT_CONTACTS:
      return table.contacts;
    case CA_CONTENT_CALENDAR:
      return table.calendar;
    case CA_CONTENT_NOTES:
      return table.notes;
    case CA_CONTENT_SMS:
      return table.sms;
    case CA_CONTENT_MMS:
      return table.mms;
    case CA_CONTENT_BOOKMARKS:
      return table.bookmarks;
    case CA_CONTENT_EMAIL:
      return table.email;
    case CA_CONTENT_CALLER_GROUPS:
      return table.caller_groups;
    case CA_CONTENT_FILES:
    case CA_CONTENT_PHONEBOOK:
      return Access::kNone;
    default:
      ThrowError(QV_ERR_INVALID_PARAMETER);
  }
}

ConnectionOwner OpenConnection(StringView device_id, DWORD& media, DWORD options,
                               ContentFactory create) {
  const DWORD target = options & CA_OPEN_TARGET_MASK;
  if (target == 0 || target > CA_CONTENT_PHONEBOOK) ThrowError(QV_ERR_INVALID_PARAMETER);
  ThrowIfFailed(IsDeviceBlocked(device_id));

  const ConnectivityUse connectivity;
  CDeviceHandler device;
  ThrowIfFailed(device.Read(media, device_id, /*probe=*/false));
  device.device_id = device_id;  // Identifiers are made from the id as the caller spells it.
  if (target == CA_CONTENT_CONTACTS && VEXUGetAPIVersion() >= kNewAccessConnectivityVersion) {
    options |= CA_OPEN_NEW_ACCESS;
  }

  ConnectionOwner connection;
  QVRESULT result = TryOpen(device, options, create, connection);
  if (Failed(result) && (options & CA_OPEN_NEW_ACCESS) && device.IsFeaturePhone()) {
    result = TryOpen(device, target, create, connection);
  }
  ThrowIfFailed(result);

  // The combined phonebook leaves the databases to its inner connections.
  if (target != CA_CONTENT_PHONEBOOK) connection->OpenContentDatabase();
  connection->MarkOpened();
  return connection;
}

}  // namespace qvapi
