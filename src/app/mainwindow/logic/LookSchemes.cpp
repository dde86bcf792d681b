/*
 * Holds the preset looks of the colour schemes and tells which scheme counts as chosen, by
 * comparing names and keeping no current scheme.
 */
#include "app/mainwindow/logic/LookSchemes.h"

namespace kelvara {

const std::array<TColorSchemeRow, 6> &ColorSchemeTable() noexcept
{
    // The row position is also the index of the FAcColorSchemes action, so moving a row changes
    // which scheme an existing Tag stands for.
    static constexpr std::array<TColorSchemeRow, 6> table{{
        {0x100414, 9, u"Display: Night", u"Dark", u"Dark", u"Night", u"Night", u"Night"},
        {0x100416, 10, u"Display: Ocean", u"Dark", u"Dark", u"Ocean", u"Ocean", u"Ocean"},
        {0x100417, 7, u"Display: Forest", u"Dark", u"Dark", u"Forest", u"Forest", u"Forest"},
        {0x100419,
         5,
         u"Display: Bordeaux",
         u"Dark",
         u"Dark",
         u"Bordeaux",
         u"Bordeaux",
         u"Bordeaux"},
        {0x100418, 6, u"Display: Fog", u"Light", u"Light", u"Fog", u"Fog", u"Fog"},
        {0x100415, 4, u"Display: Arctic", u"Light", u"Light", u"Arctic", u"Arctic", u"Arctic"},
    }};
    return table;
}

bool ColorSchemeChecked(const TColorSchemeRow &scheme, const TLookChoices &choices) noexcept
{
    // TraceValue takes no part. With all five looks at Night's values, changing only MeterLook to
    // "Fog" unchecks Night, and Fog stays unchecked too because its DisplayLook differs.
    return choices.DisplayLook == scheme.DisplayLook
           && choices.ChannelColors == scheme.ChannelColors
           && choices.SourceColors == scheme.SourceColors && choices.MeterLook == scheme.MeterLook
           && choices.GeneratorDisplay == scheme.GeneratorDisplay;
}

bool InstrumentToolbarSchemeChecked(std::u16string_view scheme,
                                    std::u16string_view instrumentScheme,
                                    std::u16string_view channelScheme) noexcept
{
    return scheme == instrumentScheme && scheme == channelScheme;
}

} // namespace kelvara
