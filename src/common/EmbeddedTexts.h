#pragma once

#include <string_view>

namespace kelvara {

// Text files of resources/texts compiled into the program (UTF-8).

// The new texts: one identifier constant a line with its English wording in quotes, for
// identifiers newer than the text resource file.
std::string_view NewTextsResource();

} // namespace kelvara
