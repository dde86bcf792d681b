#pragma once

#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// The colour schemes of the Tools menu: each gives the graph display look, the channel and
// source colour lists, the meter look and the generator display one matching preset.
struct TColorSchemeRow
{
    std::uint32_t CaptionTextID;
    std::int32_t ImageIndex;
    std::u16string_view DisplayLook;
    std::u16string_view ChannelColors;
    std::u16string_view SourceColors;
    std::u16string_view MeterLook;
    std::u16string_view GeneratorDisplay;
    // The value traced when the scheme is chosen.
    std::u16string_view TraceValue;
};

// In menu order; the index is the Tag of the scheme's command.
const std::array<TColorSchemeRow, 6> &ColorSchemeTable() noexcept;

// The five looks chosen at present.
struct TLookChoices
{
    WideString DisplayLook;
    WideString ChannelColors;
    WideString SourceColors;
    WideString MeterLook;
    WideString GeneratorDisplay;
};

// True when every one of the five choices is the scheme's (exact, case-sensitive names): a
// look the user renamed or edited leaves no scheme checked.
bool ColorSchemeChecked(const TColorSchemeRow &scheme, const TLookChoices &choices) noexcept;

// True when `scheme` is the chosen scheme of both the instrument and the channel toolbars.
bool InstrumentToolbarSchemeChecked(std::u16string_view scheme,
                                    std::u16string_view instrumentScheme,
                                    std::u16string_view channelScheme) noexcept;

} // namespace kelvara
