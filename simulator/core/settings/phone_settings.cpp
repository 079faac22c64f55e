/*
 * Gives access to the phone's settings, to be used under its lock.
 */
#include "simulator/core/settings/phone_settings.h"

namespace qvsim {

PhoneSettings& SettingsOf(Phone& phone) { return phone.Store<PhoneSettings>(); }

}  // namespace qvsim
