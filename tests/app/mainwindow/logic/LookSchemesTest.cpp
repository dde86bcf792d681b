/*
 * Checks when a colour scheme or a toolbar scheme counts as the current one. A colour scheme needs
 * all five of its choices to match, a toolbar scheme both toolbars, and names are compared
 * exactly, including case and trailing spaces.
 */
#include "app/mainwindow/logic/LookSchemes.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// The values fill TLookChoices by position. All five are strings, so a swapped pair would still
// compile and must be kept in field order.
TLookChoices ChoicesOf(const TColorSchemeRow &row)
{
    return {WideString(row.DisplayLook),
            WideString(row.ChannelColors),
            WideString(row.SourceColors),
            WideString(row.MeterLook),
            WideString(row.GeneratorDisplay)};
}

TEST(LookSchemesTest, AColorSchemeIsCheckedOnlyWhenAllFiveChoicesAreExactlyItsNames)
{
    const std::array<TColorSchemeRow, 6> &table = ColorSchemeTable();
    // The choices of each row check that row and no other.
    for (std::size_t chosen = 0; chosen < table.size(); ++chosen) {
        // Every pair of rows is tried, 36 in all with 6 matches, which also proves that no two
        // schemes share all their choices.
        for (std::size_t row = 0; row < table.size(); ++row) {
            EXPECT_EQ(ColorSchemeChecked(table[row], ChoicesOf(table[chosen])), row == chosen)
                << chosen << " " << row;
        }
    }

    const TColorSchemeRow &fog = table[4];
    // The cases below are written against this row, so a reordered table shows up here first.
    EXPECT_EQ(fog.TraceValue, u"Fog");
    struct TCase
    {
        const char *What;
        // A pointer to member lets a case alter one choice and leave the other four matching.
        WideString TLookChoices::*Field;
        const char16_t *Value;
    };
    const TCase cases[] = {
        {"graph look", &TLookChoices::DisplayLook, u"Display: Night"},
        {"graph look in other case", &TLookChoices::DisplayLook, u"display: fog"},
        {"channel colours", &TLookChoices::ChannelColors, u"Dark"},
        {"source colours", &TLookChoices::SourceColors, u"Dark"},
        {"meter look", &TLookChoices::MeterLook, u"Fog "},
        {"meter look, a user scheme", &TLookChoices::MeterLook, u"My fog"},
        {"generator display", &TLookChoices::GeneratorDisplay, u"LCD"},
        {"generator display empty", &TLookChoices::GeneratorDisplay, u""},
    };
    for (const TCase &c : cases) {
        // A fresh copy for each case, so that one change does not carry over into the next.
        TLookChoices choices = ChoicesOf(fog);
        choices.*c.Field = c.Value;
        EXPECT_FALSE(ColorSchemeChecked(fog, choices)) << c.What;
    }
}

TEST(LookSchemesTest, AToolbarSchemeIsCheckedWhenBothToolbarsUseIt)
{
    struct TCase
    {
        const char16_t *Instrument;
        const char16_t *Channel;
        bool Checked;
    };
    // One matching toolbar is not enough, and "classic" fails even when both toolbars agree on it.
    const TCase cases[] = {
        {u"Classic", u"Classic", true},
        {u"Classic", u"Default", false},
        {u"Default", u"Classic", false},
        {u"classic", u"classic", false},
        {u"", u"", false},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(InstrumentToolbarSchemeChecked(u"Classic", c.Instrument, c.Channel), c.Checked)
            << WideToUtf8(c.Instrument) << "/" << WideToUtf8(c.Channel);
    }
}

} // namespace
} // namespace kelvara
