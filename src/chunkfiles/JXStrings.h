#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// Start-up and shutdown of the program's text tables (common/TextTable.h). Main thread.

// The language identifier with its sublanguage bits (10 to 15) cleared; the upper 16 bits
// stay.
std::int32_t PrimaryLanguageOf(std::int32_t lcid) noexcept;

// The language dialog (SelectUILanguage); the main window's language command stores the
// choice.
std::uint16_t ChooseUILanguage(bool store);

// Loads the text tables from the resource file in `programFolder`, appends the new texts
// and builds the file-dialog filters; raises the loading's failure. Only the first call
// after start-up (or after DoneTexts) does anything. The interface font (UIFontName) is
// the window code's to set.
void InitTexts(const WideString &programFolder);
// At shutdown, and in tests before the next InitTexts: empties the tables, the language
// list and the filters, and makes the next InitTexts load again.
void DoneTexts() noexcept;

} // namespace kelvara
