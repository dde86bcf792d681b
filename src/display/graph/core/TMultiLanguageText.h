#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// A text once per language (a Windows language identifier such as 1033), for comments on
// graphs and the titles and descriptions of saved desktops. Entries keep their order and
// may repeat a language; the active entry is one of the active language, or none. Owned by
// its user; main thread only.
class TMultiLanguageText
{
public:
    static constexpr std::uint32_t DefaultLanguageID = 1033;

    struct TEntry
    {
        WideString Text;
        std::uint32_t LanguageID = 0;
        friend bool operator==(const TEntry &, const TEntry &) = default;
    };

    TMultiLanguageText() = default;
    TMultiLanguageText(const TMultiLanguageText &) = default;
    TMultiLanguageText &operator=(const TMultiLanguageText &) = default;
    virtual ~TMultiLanguageText() = default;

    const std::vector<TEntry> &Entries() const noexcept { return FEntries; }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FEntries.size()); }
    void Append(WideString text, std::uint32_t languageID);
    // No entries and no active entry; the active language stays.
    virtual void Clear();
    // Writes the text back to where it came from; nothing here.
    virtual void Save() {}

    // The active entry's text; empty when there is none.
    WideString ActiveText() const;
    // Replaces the active entry's text, or appends an active entry of the active language.
    void SetActiveText(const WideString &text);
    std::uint32_t ActiveLanguage() const noexcept { return FActiveLanguageID; }
    // A new language makes its first entry active (none when it has no entry).
    void SetActiveLanguage(std::uint32_t languageID);
    // -1 when none.
    std::int32_t ActiveIndex() const noexcept { return FActiveIndex; }

protected:
    void SetActive(std::int32_t index, std::uint32_t languageID) noexcept
    {
        FActiveIndex = index;
        FActiveLanguageID = languageID;
    }

private:
    std::vector<TEntry> FEntries;
    std::int32_t FActiveIndex = -1;
    std::uint32_t FActiveLanguageID = DefaultLanguageID;
};

} // namespace kelvara
