#pragma once

#include "platform/rtl/WideString.h"

#include <vector>

namespace kelvara {

// Automatic hot keys of one menu level: every caption without one gets an "&" before its
// first letter or digit that no sibling uses yet (case ignored); captions that bring their
// own ("&" before a character other than "&") keep it and reserve it first. "&&" stands for
// a plain "&". A caption whose characters are all taken stays as it is. Empty captions
// (separators) are left alone.
std::vector<WideString> WithHotKeys(const std::vector<WideString> &captions);

} // namespace kelvara
