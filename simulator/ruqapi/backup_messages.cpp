// The messages that only a feature phone's own backup sends.
#include "peers/ruq_backup.h"
#include "simulator/core/calendar.h"
#include "simulator/core/phone_files.h"
#include "simulator/ruqapi/message.h"

namespace qvsim {
namespace {

// The phone takes its message files as they now are.
void ReloadStore(Phone& phone) {
  if (!phone.IsFeaturePhone() || phone.profile().Text("property.BQAPI_MSGServer") != QVTEXT("1")) {
    Refuse(QV_ERR_NOT_SUPPORTED);
  }
  phone.files().Recount();
}

Arguments DescribeClear(const RUQ_CAL_CLEAR_STORE& request) { return {{"store", request.store}}; }

void ClearStore(Phone& phone, RUQ_CAL_CLEAR_STORE& request) {
  Calendar& calendar = CalendarOf(phone);
  if (request.store < RUQ_CAL_STORE_ENTRIES || request.store > RUQ_CAL_STORE_NOTES ||
      !calendar.Has(request.store)) {
    Refuse(RUQ_CAL_STATUS_NO_STORE);
  }
  for (const DWORD id : calendar.Ids(request.store)) calendar.Delete(id);
}

const Message kMessages[] = {
    {QVSIM_MESSAGE(RUQ_MSG_CAL_CLEAR_STORE), DescribeClear, ClearStore},
    {QVSIM_MESSAGE(RUQ_MSG_FT_RELOAD_STORE), ReloadStore},
};

}  // namespace
}  // namespace qvsim
