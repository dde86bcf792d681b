/*
 * Checks the scale without any lines: its value range and visible window, linear and logarithmic
 * axes, label formats and thickness, storage in a chunk, blinking, and its actions, menu and
 * dialogs. The value range gives the ends of the axis in units, while the bounds are the visible
 * part as fractions of it, so most expected numbers follow from these two. Changes counts the
 * scale's change events and is reset before a step that is to be judged.
 */
#include "display/lines/TCustomScale.h"

#include "ScaleFixture.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitTexts.h"
#include "display/lines/ScaleValues.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/TEditFormDbl.h"
#include "ui/base/TJXAction.h"

#include <QMenu>

#include <bit>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::LE;
using chunk_test::Riff;
using chunk_test::TOpenIFF;
using testing::Doubles;
using testing::TScaleFixture;

TEST(FormatForRangeTest, SwitchesBetweenFixedAndScaledAsTheRangeNeeds)
{
    struct TCase
    {
        double min, max;
        TTextFormat before;
        TTextFormat after;
        int beforeDot;
    };
    const TCase cases[] = {
        {-200, 200, TTextFormat::tfFixed, TTextFormat::tfFixed, 3},
        {0, 100000, TTextFormat::tfFixed, TTextFormat::tfScaledNoUnit, 3},
        {0, 0.00005, TTextFormat::tfFixed, TTextFormat::tfScaledNoUnit, 3},
        {0, 10, TTextFormat::tfScaledNoUnit, TTextFormat::tfFixed, 1},
        {-0.5, 0.25, TTextFormat::tfFixed, TTextFormat::tfFixed, 0},
        {0, 0.0001, TTextFormat::tfFixed, TTextFormat::tfFixed, 1}, // 10^-4 in single precision
        {0, 99999, TTextFormat::tfFixed, TTextFormat::tfFixed, 5},
        {0, 100000, TTextFormat::tfTime, TTextFormat::tfTime, 3},
        {0, 10, TTextFormat::tfTime, TTextFormat::tfTime, 7}, // only the fixed format counts
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max));
        // The 7 is the number of digits before the dot that was set so far; only the last case
        // hands it back. 99999 still fits five digits and stays fixed, while 100000 needs a sixth
        // and switches to the scaled format.
        const TRangeFormat f = FormatForRange(c.min, c.max, 5, c.before, 7);
        EXPECT_EQ(f.Format, c.after);
        EXPECT_EQ(f.BeforeDot, c.beforeDot);
    }
}

TEST_F(TScaleFixture, SettingsAreAssignedIntoTheScalesOwnAndAnnounceChanges)
{
    TScaleSettings looks;
    EXPECT_EQ(looks.BackGndColor(), clBlack);
    EXPECT_EQ(looks.DefaultTextColor(), clWhite);
    EXPECT_FALSE(looks.AlwaysUseDefaultColor());
    // Settings made on their own belong to no scale.
    EXPECT_EQ(looks.Scale(), nullptr);
    looks.SetBackGndColor(0x00FF00);
    looks.SetAlwaysUseDefaultColor(true);

    testing::TEventCounter changes;
    TScaleSettings *own = Scale->Settings();
    own->OnChange = changes.Event();
    EXPECT_EQ(own->Scale(), Scale);
    Scale->SetSettings(looks);
    // The values are copied into the scale's own object, so pointers to it and its OnChange
    // handler stay good.
    EXPECT_EQ(Scale->Settings(), own);
    EXPECT_EQ(own->BackGndColor(), 0x00FF00u);
    EXPECT_TRUE(own->AlwaysUseDefaultColor());
    // One event for each property that differs, here the background and the flag. The text colour
    // is the same on both sides and is not announced.
    EXPECT_EQ(changes.Count, 2);
    EXPECT_EQ(Scale->PendingUpdateRect(), Scale->ClientRect());
    own->SetDefaultTextColor(clWhite);
    EXPECT_EQ(changes.Count, 2);
}

TEST_F(TScaleFixture, ValueRangeChangesOnlyForAnIncreasingFiniteNewPair)
{
    struct TStep
    {
        double min, max;
        int changes;
        TTextFormat format;
        int beforeDot;
    };
    // The steps build on each other: a refused pair has to leave the format and digits of the last
    // accepted one. After (0, 10), the pairs (5, 5) and (10, 1) still show the fixed format with
    // one digit.
    const TStep steps[] = {
        {-200, 200, 0, TTextFormat::tfFixed, 3}, // the default range
        {0, 100000, 1, TTextFormat::tfScaledNoUnit, 3},
        {0, 0, 0, TTextFormat::tfScaledNoUnit, 3},
        {0, 10, 1, TTextFormat::tfFixed, 1},
        {5, 5, 0, TTextFormat::tfFixed, 1},
        {10, 1, 0, TTextFormat::tfFixed, 1},
        {0, std::numeric_limits<double>::infinity(), 0, TTextFormat::tfFixed, 1},
        {-200, 200, 1, TTextFormat::tfFixed, 3},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(std::to_string(step.min) + ".." + std::to_string(step.max));
        Changes = 0;
        Scale->SetMinMaxVal(step.min, step.max);
        EXPECT_EQ(Changes, step.changes);
        EXPECT_EQ(Scale->TextFormat(), step.format);
        EXPECT_EQ(Scale->BeforeDot(), step.beforeDot);
    }
    // A reversed pair is refused here, not swapped, so the last accepted step decides the final
    // range.
    EXPECT_EQ(Scale->MinVal(), -200);
    EXPECT_EQ(Scale->MaxVal(), 200);
}

TEST_F(TScaleFixture, VisibleValuesOnLinearAndLogarithmicAxes)
{
    Scale->SetMinMaxVal(0, 100);
    Scale->SetMinMax(0.25, 0.5);
    EXPECT_DOUBLE_EQ(Scale->MinVisible(), 25);
    EXPECT_DOUBLE_EQ(Scale->MaxVisible(), 50);
    // The position counts within the visible window, not the whole range: 25 + 0.5 * (50 - 25) =
    // 37.5.
    EXPECT_DOUBLE_EQ(Scale->ValueAtPos(0.5), 37.5);
    // Reversed values are put in order; 10 and 60 of 100 become the bounds 0.1 and 0.6.
    Scale->SetMinMaxVisible(60, 10);
    EXPECT_DOUBLE_EQ(Scale->Bounds().rLow, 0.1);
    EXPECT_DOUBLE_EQ(Scale->Bounds().rHigh, 0.6);

    // The logarithmic axis of a range starting at 0 starts at 1.
    Scale->SetMinMax(0, 1);
    Scale->SetAxisType(TAxisType::atLog);
    // Zero has no logarithm, so the axis runs from ln 1 = 0 to ln 100. Its middle is then 100 to
    // the power of 0.5, which is 10.
    EXPECT_EQ(Scale->LnMinVal(), 0);
    EXPECT_DOUBLE_EQ(Scale->ValueAtPos(0), 1);
    EXPECT_DOUBLE_EQ(Scale->ValueAtPos(0.5), 10);
    Scale->SetMinMaxVisible(-5, 10); // a minimum <= 0 stands for the start
    EXPECT_DOUBLE_EQ(Scale->Bounds().rLow, 0);
    EXPECT_DOUBLE_EQ(Scale->Bounds().rHigh, 0.5);
    Changes = 0;
    Scale->SetMinMaxVisible(1, -10); // no logarithm of -10: nothing
    EXPECT_EQ(Changes, 0);
    EXPECT_DOUBLE_EQ(Scale->Bounds().rHigh, 0.5);
}

// Changing the axis type moves values to other positions. An unzoomed scale keeps its bounds (0,
// 1) and so still shows everything, while a zoomed one gets new bounds that show the same values.
TEST_F(TScaleFixture, AxisTypeKeepsTheVisibleValuesWhenZoomedAndTheBoundsOtherwise)
{
    Scale->SetMinMaxVal(1, 1000);
    testing::TEventCounter axisChanges;
    Scale->OnAxisTypeChanged = axisChanges.Event();

    Scale->SetAxisType(TAxisType::atLog);
    EXPECT_EQ(Scale->Bounds(), (TBounds{0, 1}));
    EXPECT_EQ(axisChanges.Count, 1);

    Scale->SetMinMaxVisible(10, 100);
    // On a logarithmic axis from 1 to 1000, 10 lies one of three decades along.
    EXPECT_NEAR(Scale->Bounds().rLow, 1.0 / 3, 1e-12);
    // On the linear axis the same window from 10 to 100 needs quite different bounds; its lower
    // one is 9 / 999, about 0.009.
    Scale->SetAxisType(TAxisType::atLinear);
    EXPECT_NEAR(Scale->MinVisible(), 10, 1e-9);
    EXPECT_NEAR(Scale->MaxVisible(), 100, 1e-9);
    // Setting the current type again raises no event, so the count stays at the two real changes.
    Scale->SetAxisType(TAxisType::atLinear);
    EXPECT_EQ(axisChanges.Count, 2);
}

TEST_F(TScaleFixture, UncertaintyIsHalfAPixelOfTheUsableLength)
{
    Scale->resize(30, 402);
    Scale->SetSpaces(1, 1);
    // The spaces at both ends are not usable: 402 - 1 - 1 = 400.
    EXPECT_EQ(Scale->UsableLength(), 400);
    // The default range of -200 to 200 spreads 400 units over 400 pixels, so half a pixel is 0.5.
    EXPECT_DOUBLE_EQ(Scale->ScaleValueUncertainty(), 400.0 / 800);
    Scale->resize(30, 3); // below 2 pixels count as 1
    EXPECT_DOUBLE_EQ(Scale->ScaleValueUncertainty(), 400.0 / 2);
}

// A width between the required size and 5 pixels more is left alone, so the scale does not jitter
// while its labels change slightly. At 8 pixels too many it goes back to the required size. The
// size is measured once, which relies on the three windows needing labels of the same width.
TEST_F(TScaleFixture, ThicknessFollowsTheLabelsWithFivePixelsOfSlack)
{
    Scale->SetMinMax(0.1, 0.9);
    const std::int32_t s = Scale->RequiredSize(Scale->MeasureCanvas());
    EXPECT_EQ(Scale->width(), s);
    Scale->resize(s + 5, Scale->height());
    Scale->SetMinMax(0.2, 0.9);
    EXPECT_EQ(Scale->width(), s + 5);
    Scale->resize(s + 8, Scale->height());
    Scale->SetMinMax(0.3, 0.9);
    EXPECT_EQ(Scale->width(), s);
}

// The labels' resolution follows the usable length ("-10.0 M" on a short scale, "-10.00 M"
// on a long one). However the length changes, by a resize or by the spaces, the thickness
// follows the labels' new texts as it follows a change of range.
TEST_F(TScaleFixture, ThicknessFollowsTheLabelsWhoseResolutionTheLengthChanges)
{
    struct TCase
    {
        double Min;
        double Max;
        std::int32_t Height;
        std::int32_t NewHeight;
        std::int32_t NewSpaces;
        std::u16string Before;
        std::u16string After;
    };
    const TCase cases[] = {
        {-40e6, 40e6, 150, 900, 0, u"-10.0 M", u"-10.00 M"},   // taller: a digit more
        {-40e6, 40e6, 900, 150, 0, u"-10.00 M", u"-10.0 M"},   // shorter: a digit less
        {-40e6, 40e6, 900, 900, 370, u"-10.00 M", u"-10.0 M"}, // the spaces take the length
        {-4e-5, 4e-5, 150, 900, 0, u"-10.0 µ", u"-10.00 µ"},
        {-200, 200, 150, 900, 0, u"-50.00", u"-50.00"}, // fixed digits: nothing changes
    };
    TDoubleArray grid;
    for (int i = 1; i < 8; ++i) {
        grid.push_back(i / 8.0);
    }
    Scale->SetGridPos(&grid);
    Scale->Font.Name = u"DejaVu Sans";
    Scale->Font.Height = 13;
    // Qt holds back the resize event of a hidden widget until it is shown, and the scale has to
    // react to each resize at once.
    Parent.show();
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        // The spaces of the case before would otherwise shorten this one.
        Scale->SetSpaces(0, 0);
        Scale->resize(Scale->width(), c.Height);
        Scale->SetMinMaxVal(c.Min, c.Max);
        // As thick as the labels need at the first length.
        Scale->LabelsChanged();
        // The third grid line lies at 3/8 of the range: -40e6 + 0.375 * 80e6 = -10e6, hence "-10.0
        // M".
        ASSERT_EQ(c.Before, Scale->LabelText(3 / 8.0));
        Scale->resize(Scale->width(), c.NewHeight);
        // In the third case the height stays at 900 while the spaces take 2 * 370, leaving 160
        // pixels, close to the short scale's 150 and with the same label.
        Scale->SetSpaces(c.NewSpaces, c.NewSpaces);
        ASSERT_EQ(c.After, Scale->LabelText(3 / 8.0));
        TCanvas &canvas = Scale->MeasureCanvas();
        const std::int32_t s = Scale->RequiredSize(canvas);
        EXPECT_EQ(s, Scale->MaxLabelWidth(canvas) + 5);
        // The same slack of 5 pixels as after a change of range.
        EXPECT_GE(Scale->width(), s);
        EXPECT_LE(Scale->width(), s + 5);
    }
}

TEST_F(TScaleFixture, TakesItsThicknessFromANewParentAndAnnouncesSizeChanges)
{
    testing::TTestScale orphan;
    // Without a parent the thickness is still its initial 30; it is worked out from the labels
    // once there is a parent.
    EXPECT_EQ(orphan.width(), 30);
    testing::TEventCounter sizeChanges;
    orphan.OnSizeChanged = sizeChanges.Event();
    Parent.show();
    orphan.setParent(&Parent);
    orphan.show();
    const std::int32_t s = orphan.RequiredSize(orphan.MeasureCanvas());
    EXPECT_EQ(orphan.width(), s);
    EXPECT_EQ(orphan.DrawArea().Right, orphan.CalcRequiredSize(orphan.MeasureCanvas()));
    // Taking on the parent and being shown may already have raised events, so the count is
    // compared with its state here.
    const int before = sizeChanges.Count;
    // Only the thickness counts as a size change, since the length is set from outside.
    orphan.resize(orphan.width(), 80); // length only
    EXPECT_EQ(sizeChanges.Count, before);
    orphan.resize(orphan.width() + 3, 80);
    EXPECT_EQ(sizeChanges.Count, before + 1);
    orphan.setParent(nullptr);
}

TEST_F(TScaleFixture, GroupHoldsTheFieldsInOrderAndReadsBack)
{
    Scale->SetMinMaxVal(1, 1000);
    Scale->SetAxisType(TAxisType::atLog);
    Scale->SetMinMax(-0.5, 0.75);
    Scale->SetRangeFixed(true);
    TOpenIFF file;
    PChunkItem chunk = file.IFF->Root();
    // The flag asks for a group of its own. Saving makes the AXIS group, lets chunk refer to it
    // and clears the flag, so the second save further down writes into the same group.
    bool parent = true;
    Scale->SaveToIFFStream(file.IFF, chunk, parent, 0);
    EXPECT_FALSE(parent);
    const std::string group =
        Riff("AXIS",
             Chunk("VISR", Doubles(-0.5, 0.75)) + Chunk("BNDS", Doubles(1, 1000))
                 + Chunk("FIXR", LE(1)) + Chunk("AXTY", LE(1)));
    EXPECT_EQ(file.Bytes(), group);

    TOpenIFF read(group);
    testing::TTestScale loaded(&Parent);
    loaded.LoadFromIFFStream(read.IFF, read.IFF->GetChunk(read.IFF->Root(), 0), 0);
    EXPECT_EQ(loaded.Bounds(), (TBounds{-0.5, 0.75}));
    EXPECT_EQ(loaded.MinVal(), 1);
    EXPECT_EQ(loaded.MaxVal(), 1000);
    EXPECT_TRUE(loaded.RangeFixed());
    EXPECT_EQ(loaded.AxisType(), TAxisType::atLog);

    // Not fixed: no value range, and loading keeps the current one.
    Scale->SetRangeFixed(false);
    Scale->SaveToIFFStream(file.IFF, chunk, parent, 0);
    // The value range and its flag are gone although the first save had written them, so saving
    // also removes fields that no longer apply.
    EXPECT_EQ(file.Bytes(),
              Riff("AXIS", Chunk("VISR", Doubles(-0.5, 0.75)) + Chunk("AXTY", LE(1))));
}

// Every field is checked on its own before it is used, and a damaged one leaves the scale as it
// was created instead of half loaded.
TEST_F(TScaleFixture, DamagedFieldsKeepTheDefaults)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase
    {
        const char *name;
        std::string fields;
        // Whether the stream notes a damaged record, where the case decides it: an axis type
        // the scale does not know is one.
        std::optional<bool> noted = std::nullopt;
    };
    const TCase cases[] = {
        {"nothing", "", false},
        {"short VISR", Chunk("VISR", Doubles(0.2, 0.4).substr(0, 12))},
        {"NaN VISR", Chunk("VISR", Doubles(nan, 0.4))},
        {"NaN BNDS", Chunk("BNDS", Doubles(1, nan))},
        {"reversed BNDS", Chunk("BNDS", Doubles(10, 1))},
        {"AXTY 2", Chunk("AXTY", LE(2)), true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TOpenIFF read(Riff("AXIS", c.fields));
        testing::TTestScale loaded(&Parent);
        loaded.LoadFromIFFStream(read.IFF, read.IFF->GetChunk(read.IFF->Root(), 0), 0);
        // Cases without an expectation leave open whether a note is made.
        if (c.noted) {
            EXPECT_EQ(read.IFF->TakeShortRecordNote(), *c.noted);
        }
        EXPECT_EQ(loaded.Bounds(), (TBounds{0, 1}));
        EXPECT_EQ(loaded.MinVal(), -200);
        EXPECT_EQ(loaded.MaxVal(), 200);
        EXPECT_EQ(loaded.AxisType(), TAxisType::atLinear);
        EXPECT_FALSE(loaded.RangeFixed());
    }
}

TEST_F(TScaleFixture, BlinksEveryHalfSecondAndRestoresTheBackground)
{
    TManualMessageLoop loop;
    // The manual loop is set before blinking starts, so that AdvanceTime drives the timer and the
    // test need not wait.
    SetCurrentMessageLoop(&loop);
    Scale->Settings()->SetBackGndColor(0x123456);
    Scale->SetBlinking(true);
    const TColor blink = 0x000080; // half of pure red
    // One millisecond before the first change nothing may have happened; the colours then
    // alternate every 500 ms.
    loop.AdvanceTime(499);
    EXPECT_EQ(Scale->Settings()->BackGndColor(), 0x123456u);
    loop.AdvanceTime(1);
    EXPECT_EQ(Scale->Settings()->BackGndColor(), blink);
    loop.AdvanceTime(500);
    EXPECT_EQ(Scale->Settings()->BackGndColor(), 0x123456u);
    loop.AdvanceTime(500);
    EXPECT_EQ(Scale->Settings()->BackGndColor(), blink);
    // Blinking is stopped while the blink colour shows, which is the case where the background has
    // to be put back. The 2000 ms after it show that no timer is left running.
    Scale->SetBlinking(false);
    EXPECT_EQ(Scale->Settings()->BackGndColor(), 0x123456u);
    loop.AdvanceTime(2000);
    EXPECT_EQ(Scale->Settings()->BackGndColor(), 0x123456u);
    // Setting the control's colour sets the background blinking returns to.
    Scale->SetBlinking(true);
    Scale->SetColor(0x654321);
    // The blink colour covers the background again, so the new colour can only come from what the
    // scale remembered.
    loop.AdvanceTime(500);
    Scale->SetBlinking(false);
    EXPECT_EQ(Scale->Settings()->BackGndColor(), 0x654321u);
    // The loop is a local object and must not stay set once the test has returned.
    SetCurrentMessageLoop(nullptr);
}

TEST_F(TScaleFixture, ActionsAndPopupMenu)
{
    EXPECT_EQ(Scale->SetMinMaxAction()->text(), "Visible range...");
    EXPECT_EQ(Scale->SetMinMaxAction()->Category, "Range");
    EXPECT_EQ(Scale->SetMinMaxValAction()->text(), "Value range...");
    EXPECT_EQ(Scale->SetMinMaxValAction()->Category, "Range");
    EXPECT_EQ(Scale->RangeFixedAction()->text(), "Fixed");
    EXPECT_TRUE(Scale->RangeFixedAction()->Category.isEmpty());

    // The action does more than switch its own check mark: the scale's property and the mark have
    // to change together, in both directions.
    Scale->RangeFixedAction()->trigger();
    EXPECT_TRUE(Scale->RangeFixed());
    EXPECT_TRUE(Scale->RangeFixedAction()->isChecked());
    Scale->RangeFixedAction()->trigger();
    EXPECT_FALSE(Scale->RangeFixed());
    EXPECT_FALSE(Scale->RangeFixedAction()->isChecked());

    EXPECT_EQ(Scale->PopupMenu(), nullptr);
    Scale->BuildPopupMenu();
    QMenu *menu = Scale->PopupMenu();
    ASSERT_NE(menu, nullptr);
    // Building twice keeps the menu and must not add its entries again, so there are still three.
    Scale->BuildPopupMenu();
    EXPECT_EQ(Scale->PopupMenu(), menu);
    const auto entries = menu->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "Visible range...");
    EXPECT_EQ(entries[1]->text(), "Value range...");
    EXPECT_EQ(entries[2]->text(), "Fixed");
}

TEST_F(TScaleFixture, DegreeLabelsAskTheAngleAtTheAbsolutePosition)
{
    struct TAngles
    {
        double Asked = -1;
        double AngleAt(TObject *, double position)
        {
            Asked = position;
            return position * 360;
        }
    } angles;
    Scale->resize(30, 202);
    Scale->SetMinMaxVal(0, 1000);
    Scale->SetMinMax(0.5, 1);
    Scale->SetTextFormat(TTextFormat::tfDegrees);
    // The window is the upper half of the range, so its middle is 0.5 + 0.5 * 0.5 = 0.75 of the
    // whole, which is 750 here and 0.75 * 360 = 270 degrees below.
    EXPECT_EQ(Scale->LabelText(0.5), u"750 V"); // no angle source: scaled values
    Scale->SetOnGetAngleAt(TGetAngleAt(&angles, &TAngles::AngleAt));
    // Half a pixel is 500 / 404: no decimals.
    EXPECT_EQ(Scale->LabelText(0.5), u"270°");
    EXPECT_DOUBLE_EQ(angles.Asked, 0.75);
}

// An action inserted into the scale becomes its child and is deleted with it. A widget is refused
// with an exception and keeps no parent.
TEST_F(TScaleFixture, TakesOnlyMenusActionsAndTimersAsChildren)
{
    auto *action = new QAction;
    Scale->InsertComponent(action);
    EXPECT_EQ(action->parent(), Scale);
    QWidget control;
    try {
        Scale->InsertComponent(&control);
        FAIL() << "no exception";
    } catch (const EComponentError &e) {
        EXPECT_STREQ(e.what(), "Control on TScale is not allowed");
    }
    EXPECT_EQ(control.parent(), nullptr);
}

TEST_F(TScaleFixture, VisibleRangeDialogOfATimeScaleShowsDurations)
{
    Scale->SetUnit(UnitTime);
    Scale->SetMinMaxVal(0, 90);
    Scale->SetTextFormat(TTextFormat::tfTime);
    Scale->resize(30, 102);
    const double u = Scale->ScaleValueUncertainty();
    testing::TScriptedDialogs dialogs;
    std::vector<WideString> shown;
    // Runs in place of showing the dialog: it notes what the user would see, enters new texts and
    // answers for the user.
    dialogs.OnEditForm = [&](TEditForm &form) {
        auto &two = dynamic_cast<TEditFormDbl &>(form);
        shown = {
            two.Caption, two.GetLabelText(0), two.GetLabelText(1), two.EditText, two.EditText2};
        two.EditText = u"1:00";
        two.EditText2 = u"30";
        return two.OKClicked() ? mrOk : mrCancel;
    };
    Scale->SetMinMaxAction()->trigger();
    const std::vector<WideString> expected{u"Visible range",
                                           u"Maximum:",
                                           u"Minimum:",
                                           DurationToStr(90, u, 3, false),
                                           DurationToStr(0, u, 3, false)};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown[3], u"1:30.0");
    // The texts mean 30 and 60 seconds, of 90 that is one third and two thirds. On this vertical
    // scale the maximum is the first field, as it is the upper end.
    EXPECT_NEAR(Scale->Bounds().rLow, 1.0 / 3, 1e-12);
    EXPECT_NEAR(Scale->Bounds().rHigh, 2.0 / 3, 1e-12);

    // A text that does not read changes nothing, even past the dialog's own checks.
    dialogs.OnEditForm = [](TEditForm &form) {
        auto &two = dynamic_cast<TEditFormDbl &>(form);
        // This handler answers mrOk without calling OKClicked, so the scale itself has to reject
        // the text.
        two.EditText = u"soon";
        return mrOk;
    };
    Changes = 0;
    Scale->SetMinMaxAction()->trigger();
    EXPECT_EQ(Changes, 0);
}

TEST_F(TScaleFixture, ValueRangeDialogSetsTheRangeAndFixesIt)
{
    // On a horizontal scale the minimum comes first, the other way round than in the dialog of a
    // vertical one.
    Scale->SetOrientation(TObjectOrientation::ooHorizontal);
    testing::TScriptedDialogs dialogs;
    dialogs.OnEditForm = [&](TEditForm &form) {
        auto &chk = dynamic_cast<TEditFormDblChk &>(form);
        EXPECT_EQ(chk.Caption, u"Value range");
        EXPECT_EQ(chk.GetLabelText(0), u"Minimum:");
        EXPECT_EQ(chk.EditText, u"-200");
        EXPECT_EQ(chk.CheckBoxCaption, u"Fixed");
        // The box is offered checked although the range is not fixed yet, so accepting the dialog
        // fixes the range unless the user clears it.
        EXPECT_TRUE(chk.Checked);
        // The fields take unit prefixes: "-1k" is read as -1000 and "2.5k" as 2500.
        chk.EditText = u"-1k";
        chk.EditText2 = u"2.5k";
        return chk.OKClicked() ? mrOk : mrCancel;
    };
    Scale->SetMinMaxValAction()->trigger();
    EXPECT_EQ(Scale->MinVal(), -1000);
    EXPECT_EQ(Scale->MaxVal(), 2500);
    EXPECT_TRUE(Scale->RangeFixed());
}

} // namespace
} // namespace kelvara
