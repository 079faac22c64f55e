// The messages that only a feature phone's own backup sends.
#include "peers/ruq_backup.h"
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

const Message kMessages[] = {
    {QVSIM_MESSAGE(RUQ_MSG_FT_RELOAD_STORE), ReloadStore},
};

}  // namespace
}  // namespace qvsim
