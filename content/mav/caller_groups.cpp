#include "content/mav/caller_groups.h"

#include "content/core/items/validation.h"
#include "content/mav/versit_text.h"
#include "frame/device/versit_binding.h"

namespace qvapi {

Success CMavCallerGroupContent::ReadItem(const ItemRef& item, DWORD options, ItemData data) {
  RequireItemRecord(GetContentType(), data);
  if (data.IsVersit()) ThrowIfFailed(CheckEmptyVersitRecord(data));
  RequireKnownFolder(item);
  const Uid uid = ResolveUid(item);

  return ReadStoredOrFromPhone(item, uid, options, data, [&] {
    const QVRESULT result = ReadVersitItem(uid, data);
    if (data.IsRecord()) StampGroupMemberIds(data.As<CA_DATA_CALLER_GROUP>(), device_id());
    return result;
  });
}

QVRESULT CMavCallerGroupContent::CheckItemData(const ItemRef&, ItemData data) {
  return CodeOfFailure([&] {
    if (data.IsVersit()) return ValidateVersitItem(GetContentType(), data.As<CA_DATA_VERSIT>());
    return ValidateCallerGroupRecord(data.As<CA_DATA_CALLER_GROUP>(), device_id());
  });
}

Success CMavCallerGroupContent::WriteItem(ItemRef& item, ItemData data, const WriteOptions&) {
  RequireKnownFolder(item);
  const Uid uid = ResolveUidForWrite(item);
  Owned<CA_DATA_VERSIT> converted;
  if (data.IsRecord()) {
    RequireConverted(ConvertToVersit(VERSIT_KIND_CALLER_GROUP, &data.As<CA_DATA_CALLER_GROUP>(),
                                     converted.get()));
  }
  WriteHandlerItem(uid, RequireVersitText(data.IsRecord() ? ItemData(converted) : data));
  return QV_OK;
}

}  // namespace qvapi
