/*
 * Keeps texts with their languages and the index of the active one, through which the active text
 * is read and written. A language switch looks the index up again, and the first write without an
 * active entry appends one.
 */
#include "display/graph/core/TMultiLanguageText.h"

#include "common/FieldReplace.h"

#include <algorithm>

namespace kelvara {

void TMultiLanguageText::Append(WideString text, std::uint32_t languageID)
{
    FEntries.push_back({std::move(text), languageID});
}

void TMultiLanguageText::Clear()
{
    FEntries.clear();
    FActiveIndex = -1;
}

WideString TMultiLanguageText::ActiveText() const
{
    return FActiveIndex >= 0 ? FEntries[static_cast<std::size_t>(FActiveIndex)].Text : WideString();
}

void TMultiLanguageText::SetActiveText(const WideString &text)
{
    if (FActiveIndex < 0) {
        Append(text, FActiveLanguageID);
        // Append puts the new entry last, so its index is the count less one.
        FActiveIndex = Count() - 1;
    } else {
        FEntries[static_cast<std::size_t>(FActiveIndex)].Text = text;
    }
}

void TMultiLanguageText::SetActiveLanguage(std::uint32_t languageID)
{
    if (!Replace(FActiveLanguageID, languageID)) {
        return;
    }
    const auto it = std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry &entry) {
        return entry.LanguageID == languageID;
    });
    FActiveIndex = it == FEntries.end() ? -1 : static_cast<std::int32_t>(it - FEntries.begin());
}

} // namespace kelvara
