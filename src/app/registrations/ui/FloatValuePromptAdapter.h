#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

// The value prompt of the processing workers shown as the program's value dialog: a number
// between min and max with as many decimals as it needs; true when the user pressed OK.
bool EditFloatValuePrompt(const WideString &caption, double min, double max, double &value);
// Installs EditFloatValuePrompt as the workers' prompt at start-up; false removes it again.
void InstallFloatValuePrompt(bool bInstall);

} // namespace kelvara
