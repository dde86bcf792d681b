/*
 * Looks unit texts up in one shared dictionary, in either direction, and falls back to the text
 * itself when no entry exists. The dictionary is filled as a side effect of fetching texts by
 * identifier, so lookups find only units fetched before.
 */
#include "common/UnitTranslation.h"

#include "common/TextTable.h"
#include "common/UnitRoutines.h"

namespace kelvara {

TWideStringDictionary &UnitTextDictionary()
{
    static TWideStringDictionary dictionary;
    return dictionary;
}

WideString TranslateUnit(std::u16string_view aUnit)
{
    WideString translated;
    return UnitTextDictionary().TryGetValue(aUnit, translated) ? translated : WideString(aUnit);
}

WideString UntranslateUnit(std::u16string_view s)
{
    WideString english;
    if (UnitTextDictionary().TryGetKey(s, english)) {
        return english;
    }
    // Checked only after the lookup fails, so a recorded translation is accepted even if it would
    // not parse as a unit.
    ValidateUnit(s);
    return WideString(s);
}

WideString UnitTextByID(std::uint32_t dwID)
{
    WideString english = EnglishTexts.GetItem(dwID);
    const WideString translated = UITexts.GetItem(dwID);
    // A text missing from the user-interface table is no translation.
    if (!translated.empty() && translated != english) {
        UnitTextDictionary().Add(english, translated);
    }
    return english;
}

} // namespace kelvara
