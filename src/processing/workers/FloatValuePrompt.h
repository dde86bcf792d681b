#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

// Asks the user for a number between min and max, showing caption; value holds the proposal
// and, when the answer is true (accepted), the user's number.
using TFloatValuePrompt = bool (*)(const WideString &caption, double min, double max, double &value);

// The prompt the program installs at start-up over its value dialog; nil (the default, and in
// tests and headless runs) means that nobody is asked. Main thread.
void SetFloatValuePrompt(TFloatValuePrompt prompt) noexcept;
TFloatValuePrompt GetFloatValuePrompt() noexcept;
// Asks through the installed prompt; false, value unchanged, without one.
bool PromptFloatValue(const WideString &caption, double min, double max, double &value);

} // namespace kelvara
