/*
 * Checks the two kinds of measurement tile, one with a segment readout and one with a needle
 * gauge, through their models, menus, dialogs and drag hooks. Values and settings go into the tile
 * or its model, and the result is read from the inner control. Dialogs never wait for a user:
 * handlers in FDialogs fill in the form or colour as soon as an action opens it. Menu actions are
 * triggered directly, and their effect is checked right after.
 */
#include "display/meters/ui/TAnameter.h"
#include "display/meters/ui/TMeterDisplayGauge.h"
#include "display/meters/ui/TMeterDisplaySegment.h"
#include "display/meters/ui/TValueSegmentDisplay.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/TEditFormDbl.h"
#include "ui/base/TJXAction.h"

#include <QMenu>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class MeterDisplayTileTest : public ::testing::Test
{
protected:
    MeterDisplayTileTest() { test::FillTextTablesFromCatalogue(); }
    // UITexts is shared by the whole program, so the texts filled in by the constructor are
    // emptied again for the next test.
    ~MeterDisplayTileTest() override { UITexts = TJXIDWideStrings(); }

    // Holds the handlers that answer dialogs and collects the messages shown meanwhile.
    testing::TScriptedDialogs FDialogs;
};

TEST_F(MeterDisplayTileTest, SegmentTileShowsDigitsAndPrefix)
{
    TMeterDisplaySegment tile;
    tile.Model().SetCaption(u"Frequency");
    tile.Model().SetValueUnit(u"Hz");
    // With prefix k the value is 12.3456, rounded to three decimals 12.346. The text holds digits
    // without the point, right-aligned in seven cells, hence two leading blanks.
    tile.SetValue(12345.6);
    EXPECT_EQ("  12346", tile.Readout().Text());
    EXPECT_EQ(3, tile.Readout().DecimalCount());
    EXPECT_EQ(u"k", tile.SegmentModel().UnitFactor());
    // 999.5 lies below 1000, so the prefix goes and 999.500 fills six of the seven cells.
    tile.SetValue(999.5);
    EXPECT_EQ(" 999500", tile.Readout().Text());
    EXPECT_EQ(u"", tile.SegmentModel().UnitFactor());
    // Four digits in the model give five cells in the readout.
    tile.SegmentModel().SetDigitCount(4);
    EXPECT_EQ(5, tile.Readout().DigitCount());
    // The readout and the unit stand right of each other at the minimum size.
    EXPECT_GE(tile.minimumWidth(), tile.SegmentModel().ReadoutMinWidth() + 12);
}

TEST_F(MeterDisplayTileTest, LargerTilesScaleTheirContents)
{
    TMeterDisplaySegment tile;
    tile.Model().SetCaption(u"Voltage");
    tile.show();
    tile.resize(tile.minimumWidth(), tile.minimumHeight());
    // The geometry is copied at the minimum size, before the second resize changes it, and serves
    // as the measure for the doubled tile.
    const QRect small = tile.Readout().geometry();
    const std::int32_t space = tile.Readout().Space();
    tile.resize(2 * tile.minimumWidth(), 2 * tile.minimumHeight());
    EXPECT_EQ(2 * small.width(), tile.Readout().width());
    EXPECT_EQ(2 * small.height(), tile.Readout().height());
    EXPECT_EQ(2 * space, tile.Readout().Space());
}

TEST_F(MeterDisplayTileTest, SegmentMenuFollowsTheSettings)
{
    TMeterDisplaySegment tile;
    QMenu menu;
    tile.FillPopupMenu(menu);
    EXPECT_TRUE(tile.actDigitsAuto->isChecked());
    // No unit has been set on this tile, and the prefix action is disabled.
    EXPECT_FALSE(tile.actAutoPrefix->isEnabled());
    EXPECT_EQ(4, menu.actions().size());
    tile.actDigitsDefault->trigger();
    EXPECT_EQ(6, tile.SegmentModel().DigitCount());
    // The form closes with mrOk only if OKClicked accepts the text. With the six digits set just
    // before, it offers 0 to 5 decimals.
    FDialogs.OnEditForm = [](TEditForm &form) {
        EXPECT_EQ(0, form.Min);
        EXPECT_EQ(5, form.Max);
        form.EditText = u"2";
        return form.OKClicked() ? mrOk : mrCancel;
    };
    tile.actDecimalsCustom->trigger();
    EXPECT_EQ(2, tile.SegmentModel().DecimalCount());
    EXPECT_EQ(2, tile.Readout().DecimalCount());
    FDialogs.OnSelectColor = [](TColor &color) {
        color = 0x00FF00;
        return true;
    };
    tile.actColorCustom->trigger();
    EXPECT_EQ(0x00FF00u, tile.Readout().OnColor());
}

TEST_F(MeterDisplayTileTest, GaugeRangeDialogRefusesEqualAndSwapsReversedLimits)
{
    TMeterDisplayGauge tile;
    tile.SetValue(3);
    // The automatic range ends at the value itself here.
    EXPECT_DOUBLE_EQ(3, tile.Needle().MaxValue());
    std::vector<WideString> errors;
    // Both attempts happen within one opening of the dialog. The pair 2 and 2 is refused and
    // leaves the form open for a second entry; 10 and -5 are accepted and come out as the range -5
    // to 10.
    FDialogs.OnEditForm = [&](TEditForm &form) {
        // A cast to a reference throws std::bad_cast if another form appears, so a wrong dialog
        // cannot pass unnoticed.
        auto &range = dynamic_cast<TEditFormDbl &>(form);
        EXPECT_EQ(u"Range", range.Caption);
        range.EditText = u"2";
        range.EditText2 = u"2";
        EXPECT_FALSE(range.OKClicked());
        range.EditText = u"10";
        range.EditText2 = u"-5";
        return range.OKClicked() ? mrOk : mrCancel;
    };
    tile.actRangeUserDefined->trigger();
    // Exactly one message proves that only the equal limits were complained about, not the
    // reversed ones.
    ASSERT_EQ(1u, FDialogs.Messages.size());
    EXPECT_EQ(UITexts.GetItem(0x1001FF), FDialogs.Messages[0].Text);
    EXPECT_FALSE(tile.Model().AutoRange());
    EXPECT_DOUBLE_EQ(-5, tile.Needle().MinValue());
    EXPECT_DOUBLE_EQ(10, tile.Needle().MaxValue());
    QMenu menu;
    tile.FillPopupMenu(menu);
    EXPECT_TRUE(tile.actRangeUserDefined->isChecked());
    // The value is still 3, so returning to the automatic range restores the maximum from the
    // start of the test.
    tile.actRangeAuto->trigger();
    EXPECT_DOUBLE_EQ(3, tile.Needle().MaxValue());
    // The needle keeps its own prefix switch until the display sets one; the unit follows.
    tile.Model().SetValueUnit(u"A");
    EXPECT_EQ(u"A", tile.Needle().ValueUnit());
    EXPECT_TRUE(tile.Needle().AutoPrefix());
    tile.Model().SetAutoPrefix(false);
    EXPECT_FALSE(tile.Needle().AutoPrefix());
}

TEST_F(MeterDisplayTileTest, DropsOnTheInnerControlsActOnTheTile)
{
    TMeterDisplaySegment segment;
    TMeterDisplayGauge gauge;
    for (TCustomMeterDisplay *tile : {static_cast<TCustomMeterDisplay *>(&segment),
                                      static_cast<TCustomMeterDisplay *>(&gauge)}) {
        TPaintedControl &inner = tile == &segment
                                     ? static_cast<TPaintedControl &>(segment.Readout())
                                     : static_cast<TPaintedControl &>(gauge.Needle());
        // Neither handler can deliver (-1, -1) for this drop, so a hook that was not called shows
        // up in the comparisons.
        TPoint over{-1, -1};
        TPoint dropped{-1, -1};
        tile->OnDragOver = [&](TDragClient &, TDragObject *, TPoint pos, TDragState, bool &accept) {
            over = pos;
            accept = true;
        };
        tile->OnDragDrop = [&](TDragClient &, TDragObject *, TPoint pos) { dropped = pos; };
        bool accept = false;
        // Positions arrive relative to the inner control, while the tile's handlers expect its own
        // coordinates. The point (2, 3) must therefore be shifted by the inner control's place in
        // the tile.
        inner.OnDragOver(*tile, nullptr, {2, 3}, TDragState::dsDragMove, accept);
        inner.OnDragDrop(*tile, nullptr, {2, 3});
        EXPECT_TRUE(accept);
        const TPoint expected{inner.x() + 2, inner.y() + 3};
        EXPECT_EQ(expected, over);
        EXPECT_EQ(expected, dropped);
    }
}

} // namespace
} // namespace kelvara
