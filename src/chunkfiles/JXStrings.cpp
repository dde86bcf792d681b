/*
 * Loads the shared text tables once at start-up and empties them again at shutdown, with one flag
 * guarding against a second load.
 */
#include "chunkfiles/JXStrings.h"

#include "chunkfiles/JXServerAccess.h"
#include "common/TextTable.h"

namespace kelvara {

namespace {

bool gTextsInitialized = false;

} // namespace

std::int32_t PrimaryLanguageOf(std::int32_t lcid) noexcept
{
    const auto value = static_cast<std::uint32_t>(lcid);
    // For example 2057 (0x0809) becomes 9 (0x0009).
    return static_cast<std::int32_t>((value & 0xFFFF0000u) | (value & 0x3FFu));
}

std::uint16_t ChooseUILanguage(bool store)
{
    return SelectUILanguage(store);
}

void InitTexts(const WideString &programFolder)
{
    if (gTextsInitialized) {
        return;
    }
    // Set before loading, so after a load that raised, further calls return at once until
    // DoneTexts resets the flag.
    gTextsInitialized = true;
    // LoadTextTables looks for the resource file in this folder, so it must be set first.
    SetResourceFolder(programFolder);
    LoadTextTables(UITexts, EnglishTexts, UILanguages);
    LoadNewTexts(UITexts, EnglishTexts);
    BuildFileFilters();
}

void DoneTexts() noexcept
{
    UITexts = TJXIDWideStrings();
    EnglishTexts = TJXIDWideStrings();
    UILanguages.clear();
    UILanguage = 1033;
    for (WideString *filter : {&FileFilterA,
                               &FileFilterB,
                               &FileFilterIndex,
                               &FileFilterC,
                               &FileFilterAll,
                               &FileFilterAllDorvik}) {
        filter->clear();
    }
    SetResourceFolder({});
    gTextsInitialized = false;
}

} // namespace kelvara
