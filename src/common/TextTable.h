#pragma once

#include "common/TJXIDWideStrings.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

// The program's text tables and the strings built from them. Every user-visible text is
// UITexts.GetItem(identifier). Filled once at start-up, read afterwards; main thread.
//
// Identifier ranges: 0x00000001-0x0000FFFF language identifiers (the text of L is the name
// of language L), 0x00100000-0x0010FFFF user-interface texts, 0x00180000-0x0018017F texts
// newer than the text resource file (the new texts).

// Texts of the user-interface language, gaps filled from the fallback languages and
// English, then the new texts.
extern TJXIDWideStrings UITexts;
// English (1033) texts, then the new texts.
extern TJXIDWideStrings EnglishTexts;
// Languages merged into UITexts, in order of preference; 1033 is always present.
extern std::vector<std::uint16_t> UILanguages;
// The language in effect: the first of UILanguages after a successful load, else 1033.
extern std::uint16_t UILanguage;
// Font of the user interface for dialogs built in code.
extern AnsiString UIFontName;

// File-dialog filters, "description | patterns"; other dialogs join several with "|".
extern WideString FileFilterA;         // setting files
extern WideString FileFilterB;         // object files
extern WideString FileFilterIndex;     // series index files
extern WideString FileFilterC;         // measurement templates
extern WideString FileFilterAll;       // all own files
extern WideString FileFilterAllDorvik; // all own files and the older Dorvik data and set files

// Appends the new texts compiled into the program to both tables (UITexts first). Lines
// that do not have the form of a new-text line are skipped; nothing is reported.
void LoadNewTexts(TJXIDWideStrings &uiTexts, TJXIDWideStrings &englishTexts);
// The same for the lines of `lines` (CR LF, CR or LF line ends).
void LoadNewTextsFrom(std::u16string_view lines,
                      TJXIDWideStrings &uiTexts,
                      TJXIDWideStrings &englishTexts);

// Fills the six file-dialog filters from UITexts.
void BuildFileFilters();

} // namespace kelvara
