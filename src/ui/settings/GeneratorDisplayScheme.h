#pragma once

#include "platform/rtl/WideString.h"

#include <string_view>

namespace kelvara {

class TMemIniFile;

// The chosen colour scheme of the generator displays: section "Schemes", key
// "GeneratorDisplay", default "Ocean". Main thread.

WideString ReadGeneratorDisplayScheme();
WideString ReadGeneratorDisplayScheme(const TMemIniFile &ini);
// Stores the name, writes the ini to disk (raises when it cannot be written) and applies the
// stored choice (LoadGeneratorDisplayLook).
void WriteGeneratorDisplayScheme(std::u16string_view name);
// Gives the program-wide generator display colours the stored scheme (a preset, or a scheme
// the user saved under "Schemes.GeneratorDisplay") and announces them to every generator
// display; an unknown name keeps the colours as they are.
void LoadGeneratorDisplayLook();

} // namespace kelvara
