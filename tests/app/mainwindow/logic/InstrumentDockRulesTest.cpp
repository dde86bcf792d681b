/*
 * Checks the rules for an instrument's toolbars: where each one docks, how input couplings are
 * presented and which menu a label opens. Docking is tested as a default place and as a place read
 * from ini text, which has to fall back to that default wherever nothing is kept. The menu tests
 * go from an item name to its class name and from there to the menu.
 */
#include "app/mainwindow/logic/InstrumentDockRules.h"

#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(InstrumentDockRulesTest, ToolbarsStandInTheirDefaultPlacesUntilPlacesAreKept)
{
    struct TCase
    {
        std::int32_t Channels;
        // Tag 0 is the instrument toolbar, tags from 1 up are the channels, and the quick-setup
        // toolbar has a constant of its own.
        std::int32_t Tag;
        // Row first, then position. The second toolbar of a column goes one row down and one
        // position further: with four channels, channel 1 is at {1, 0} and channel 2 at {2, 1}.
        TDockToolbarPlace Place;
    };
    const TCase cases[] = {
        // The instrument toolbar stands first in row 0.
        {4, 0, {0, 0}},
        {1, 0, {0, 0}},
        // Four channels: 1 and 2 a left column, 3 and 4 a right column beside them.
        {4, 1, {1, 0}},
        {4, 2, {2, 1}},
        {4, 3, {1, DockRowEndPosition}},
        {4, 4, {2, 1 + DockRowEndPosition}},
        // One or two channels share row 1; the second goes right.
        {1, 1, {1, 0}},
        {2, 1, {1, 0}},
        {2, 2, {1, DockRowEndPosition}},
        // An odd count: the left column takes the middle channel.
        {3, 2, {2, 1}},
        {3, 3, {1, DockRowEndPosition}},
        // The quick-setup toolbar.
        {4, QuickSetupToolbarTag, {1, 0}},
    };
    // With nothing kept, reading has to agree with the default in each case.
    const TMemIniFile empty;
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Channels << " channels, tag " << c.Tag);
        EXPECT_EQ(DefaultDockToolbarPlace(c.Tag, c.Channels), c.Place);
        EXPECT_EQ(ReadDockToolbarPlace(empty, c.Tag, c.Channels), c.Place);
    }
}

TEST(InstrumentDockRulesTest, KeptPlacesApplyToInstrumentsOfTheSameChannelCountOnly)
{
    TMemIniFile ini;
    // The section name carries the channel count and the key the toolbar's tag. The row 5 under
    // Toolbar-1 is there to have no effect on the quick-setup toolbar's place.
    ini.SetText(u"[InstrumentDockbar 4]\r\nToolbar2 row=0\r\nToolbar2 position=77\r\n"
                u"Toolbar-1 row=5\r\n");
    EXPECT_EQ(InstrumentDockSection(4), u"InstrumentDockbar 4");
    EXPECT_EQ(ReadDockToolbarPlace(ini, 2, 4), (TDockToolbarPlace{0, 77}));
    // What is not kept keeps its default.
    EXPECT_EQ(ReadDockToolbarPlace(ini, 3, 4), (TDockToolbarPlace{1, DockRowEndPosition}));
    // Same tag, but two channels: the section for 4 does not apply, so the default is returned and
    // not {0, 77}.
    EXPECT_EQ(ReadDockToolbarPlace(ini, 2, 2), (TDockToolbarPlace{1, DockRowEndPosition}));
    // The quick-setup toolbar is never read.
    EXPECT_EQ(ReadDockToolbarPlace(ini, QuickSetupToolbarTag, 4), (TDockToolbarPlace{1, 0}));
}

TEST(InstrumentDockRulesTest, PlainDCAndACCouplingsShowTheToggleAnyOtherSetTheList)
{
    struct TCase
    {
        // A bit set, or no value when the couplings are unknown, which selects the factory names.
        // Only the exact sets 0x3 and 0xC here give the toggle. A further bit, as in 0x7 or 0x13,
        // or half a pair, as in 0x1, gives the list.
        std::optional<std::int64_t> Couplings;
        TCouplingNaming Naming;
    };
    const TCase cases[] = {
        {std::nullopt, TCouplingNaming::cnFactoryNames},
        {0x3, TCouplingNaming::cnToggle},
        {0xC, TCouplingNaming::cnToggle},
        {0x7, TCouplingNaming::cnList},
        {0x1F, TCouplingNaming::cnList},
        {0x13, TCouplingNaming::cnList},
        {0x1, TCouplingNaming::cnList},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Couplings.value_or(-1));
        EXPECT_EQ(CouplingNamingOf(c.Couplings), c.Naming);
    }
}

TEST(InstrumentDockRulesTest, LabelsOpenTheMenuOfTheirClassWhateverTheChannelPrefix)
{
    // The prefix is cut whatever the number of digits; a name that does not match the whole
    // pattern comes back unchanged.
    EXPECT_EQ(ToolbarItemClassName(u"Ch12_TItemScopeLabelRange"), u"TItemScopeLabelRange");
    EXPECT_EQ(ToolbarItemClassName(u"TItemScopeLabelName"), u"TItemScopeLabelName");
    // Only "Ch", digits and an underscore make a prefix.
    EXPECT_EQ(ToolbarItemClassName(u"Ch_X"), u"Ch_X");
    EXPECT_EQ(ToolbarItemClassName(u"Chx1_X"), u"Chx1_X");
    // Without the underscore this is no prefix, so the name is not reduced to nothing.
    EXPECT_EQ(ToolbarItemClassName(u"Ch1"), u"Ch1");

    using K = TLabelMenuKind;
    EXPECT_EQ(ScopeLabelMenu(u"TItemScopeLabelRange"), (TLabelMenu{K::lmInstrumentSetting, 9}));
    EXPECT_EQ(ScopeLabelMenu(u"TItemScopeLabelTimePerDiv"),
              (TLabelMenu{K::lmInstrumentSetting, 12}));
    EXPECT_EQ(ScopeLabelMenu(u"TItemScopeLabelNameShort"), (TLabelMenu{K::lmObjectMenu}));
    // An unknown class gives the default-constructed menu. Fields left out of the other
    // expectations take their defaults too and are part of the comparison.
    EXPECT_EQ(ScopeLabelMenu(u"TItemScopeLabelOther"), TLabelMenu{});
    EXPECT_EQ(TriggerLabelMenu(u"TItemTriggerLabelSource"),
              (TLabelMenu{K::lmTriggerSetting, 5, true}));
    EXPECT_EQ(TriggerLabelMenu(u"TItemTriggerLabelPresamples"),
              (TLabelMenu{K::lmTriggerSetting, 1}));

    // Panels by label: record length above sample frequency; names and timebase anywhere.
    EXPECT_EQ(PanelLabelMenu(u"TItemScopePanelSizeFreq", 0),
              (TLabelMenu{K::lmInstrumentSetting, 4}));
    EXPECT_EQ(PanelLabelMenu(u"TItemScopePanelSizeFreqRes", 1),
              (TLabelMenu{K::lmInstrumentSetting, 3}));
    // Size and frequency panels have a menu for label 0 and label 1. Any other index tested, 2 or
    // -1, gives none, while name and timebase panels answer whatever the index.
    EXPECT_EQ(PanelLabelMenu(u"TItemScopePanelSizeFreqRes", 2), TLabelMenu{});
    EXPECT_EQ(PanelLabelMenu(u"TItemScopePanelSizeFreq", -1), TLabelMenu{});
    EXPECT_EQ(PanelLabelMenu(u"TItemScopePanelNameSerial", -1), (TLabelMenu{K::lmObjectMenu}));
    EXPECT_EQ(PanelLabelMenu(u"TItemScopePanelTimebase", 2), (TLabelMenu{K::lmTimebaseItems}));
    EXPECT_EQ(PanelLabelMenu(u"TItemTriggerPanelTimeOutSrc", 1),
              (TLabelMenu{K::lmTriggerSetting, 5, true}));
}

} // namespace
} // namespace kelvara
