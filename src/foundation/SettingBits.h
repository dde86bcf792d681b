#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/UIEnumerations.h"

namespace kelvara {

// Copies the values whose bits are set in `mask` from the settings of `group` of Source to
// those of Target, lowest index first, asking both objects for their settings afresh for
// every value. Answers the bits that did not arrive: those the target refused or adjusted
// (its value read back differs or cannot be read), and those the source has no value for
// while the target has one. 0 means every selected value arrived unchanged. An object
// without settings of the group counts as one without the values.
TSettingMask
TransferSettingBits(TSettingsGroupEx group, ICurNext *source, ICurNext *target, TSettingMask mask);

// Writes 0 to every value of Target's settings of `group` whose bit is set in `mask`,
// lowest index first.
void ClearSettingBits(TSettingsGroupEx group, ICurNext *target, TSettingMask mask);

} // namespace kelvara
