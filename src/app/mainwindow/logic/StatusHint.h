#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>

namespace kelvara {

// What the status bar shows for a hint: its long part (after the first "|", the whole hint
// when it has none) on one line, each CR LF replaced by ", ".
WideString StatusBarHintText(std::u16string_view hint);

} // namespace kelvara
