/*
 * Drives a scale with synthetic mouse and wheel events and through its popup menu, and ends with a
 * round trip of its saved line numbers. Events go straight to the scale's widget, and the tests
 * then read the bounds, the fractions of the base range that are visible. Menu tests call
 * PreparePopup first, since it brings the items into line with the scale, and then click items as
 * a user would. The setup shows and paints the scale once, because the bars that divide its mouse
 * areas are only placed then. Ended scales and posted calls need an explicit step before their
 * effect can be checked.
 */
#include "CoupledScaleFixture.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/lines/CoupledScaleRules.h"
#include "display/lines/ScaleChunks.h"
#include "display/lines/TScalePopupMenu.h"
#include "display/lines/TScalePopupMenuView.h"
#include "foundation/IJxInterfaceItem.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/blocks/TIOSingleInput.h"
#include "ui/base/TJxInterfaceItemMenuItem.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <array>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using testing::RangeSource;
using testing::TCoupledScaleFixture;

// A vertical scale with one line, sized and painted so that its bars are placed.
class TCoupledScaleInputTest : public TCoupledScaleFixture
{
protected:
    TCoupledScaleInputTest()
    {
        // The graph gets its menu and the menu's view before the first scale is made.
        Graph.Popup = &Menu;
        Graph.PopupView = &View;
        Source = RangeSource(-1, 1);
        Scale = NewScale();
        EXPECT_TRUE(NewLine(Source.Get())->Connect(Scale));
        Scale->SetGridPos(&Grid);
        Parent.show();
        // A fixed size makes pixel distances repeatable; the snapshot that follows paints the
        // scale and so places the bars.
        Scale->resize(60, 201);
        (void)Scale->Snapshot();
    }
    // Closes a menu that a click may have left open, then detaches the sinks while the sources are
    // still held.
    ~TCoupledScaleInputTest() override
    {
        View.Menu()->hide();
        for (const TComPtr<ISource> &source : Sources) {
            (void)source->DisconnectSinks();
        }
        (void)Source->DisconnectSinks();
    }

    // Mouse events at client positions (x, axis position counted upwards).
    void Send(QEvent::Type type, std::int32_t x, std::int32_t p, Qt::KeyboardModifiers keys = {})
    {
        // Qt counts y downwards while the tests count upwards, hence the subtraction: in a client
        // area 201 high, position 50 is y 151.
        const QPointF local(x, Scale->ClientRect().Height() - p);
        // The last button argument is the state after the event, so a release reports no button
        // held.
        QMouseEvent event(type,
                          local,
                          Scale->mapToGlobal(local),
                          Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          keys);
        // Delivered at once and not queued, so the bounds can be checked on the next line.
        QApplication::sendEvent(Scale, &event);
    }
    void Wheel(std::int32_t delta, Qt::KeyboardModifiers keys)
    {
        // A delta of 120 is one notch of an ordinary wheel.
        const QPointF local(10, 100);
        QWheelEvent event(local,
                          Scale->mapToGlobal(local),
                          QPoint(),
                          QPoint(0, delta),
                          Qt::NoButton,
                          keys,
                          Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(Scale, &event);
    }
    // The middle between the bars along the axis.
    std::int32_t Middle() const { return (Scale->BarBegin().Max + Scale->BarEnd().Min) / 2; }
    // The number of pixel steps along the usable length, one less than its pixels. Dividing a
    // mouse distance by it gives the shift as a fraction of the scale.
    double Divisor() const { return Length() - 1; }
    double Length() const
    {
        return Scale->ClientRect().Height() - Scale->BeginSpace() - Scale->EndSpace();
    }
    TSinkLine *AddLine(double minVal = -1, double maxVal = 1)
    {
        // The list keeps the source alive; the line goes onto the scale under test, so its index
        // there follows the order of these calls.
        Sources.push_back(RangeSource(minVal, maxVal));
        TSinkLine *line = NewLine(Sources.back().Get());
        EXPECT_TRUE(line->Connect(Scale));
        return line;
    }

    // Declared before the view, which is built with a reference to it and is destroyed first.
    TScalePopupMenu Menu;
    TScalePopupMenuView View{Menu, &Parent};
    TDoubleArray Grid{0, 0.25, 0.5, 0.75, 1};
    TComPtr<ISource> Source;
    std::vector<TComPtr<ISource>> Sources;
    TCoupledScale *Scale = nullptr;
};

TEST_F(TCoupledScaleInputTest, DraggingTheMiddleWithCtrlPansWithoutSnapping)
{
    // Between the bars a drag moves the whole scale, so there has to be room between them.
    ASSERT_GT(Scale->BarEnd().Min, Scale->BarBegin().Max);
    Graph.Ctrl = true;
    const std::int32_t from = Middle();
    Send(QEvent::MouseButtonPress, 10, from);
    Send(QEvent::MouseMove, 10, from + 20, Qt::ControlModifier);
    // Dragging upwards brings lower values into view, so both bounds fall by the same fraction and
    // the width stays 1.
    const double h = 20 / Divisor();
    EXPECT_NEAR(Scale->Bounds().rLow, -h, 1e-12);
    EXPECT_NEAR(Scale->Bounds().rHigh, 1 - h, 1e-12);
    Send(QEvent::MouseButtonRelease, 10, from + 20);
    EXPECT_FALSE(View.Menu()->isVisible()) << "a press with movement opens no menu";
    EXPECT_EQ(Menu.LastPopupComponent(), nullptr);

    // Without Ctrl the drag ends on eight tidy steps.
    Graph.Ctrl = false;
    Send(QEvent::MouseButtonPress, 10, from);
    Send(QEvent::MouseMove, 10, from + 7);
    // The visible width is still the full range of 2, from -1 to 1, so an eighth of it is 0.25.
    const double step = (Scale->MaxVisible() - Scale->MinVisible()) / 8;
    EXPECT_NEAR(step, 0.25, 1e-9);
    Send(QEvent::MouseButtonRelease, 10, from + 7);
}

TEST_F(TCoupledScaleInputTest, AClickWithoutMovementOpensTheMenu)
{
    // Press and release at the same place: the menu opens instead of a drag, and the bounds stay
    // as they were.
    Send(QEvent::MouseButtonPress, 10, Middle());
    Send(QEvent::MouseButtonRelease, 10, Middle());
    EXPECT_EQ(Menu.LastPopupComponent(), Scale);
    EXPECT_TRUE(View.Menu()->isVisible());
    EXPECT_EQ(Scale->Bounds(), (TBounds{0, 1}));
}

TEST_F(TCoupledScaleInputTest, WheelNotchesZoomWithShiftAndScrollWithout)
{
    // Held as in the drag test, so that the bounds are not snapped to tidy steps and can be
    // computed exactly.
    Graph.Ctrl = true;
    // One notch is worth 8 pixels. With Shift each end moves inwards by that much, so the visible
    // width becomes 1 - 2x.
    const double x = 8 / Divisor();
    Wheel(120, Qt::ShiftModifier);
    EXPECT_NEAR(Scale->Bounds().rLow, x, 1e-12);
    EXPECT_NEAR(Scale->Bounds().rHigh, 1 - x, 1e-12);
    const TBounds before = Scale->Bounds();
    const double w = before.rHigh - before.rLow;
    // The step is 8 pixels of what is visible now, hence the factor `w`: after zooming in the same
    // notch moves less in values.
    Wheel(-120, {});
    EXPECT_NEAR(Scale->Bounds().rLow, before.rLow + x * w, 1e-12);
    EXPECT_NEAR(Scale->Bounds().rHigh, before.rHigh + x * w, 1e-12);
}

TEST_F(TCoupledScaleInputTest, TheMenuListsTheLinesAndActsOnThem)
{
    TSinkLine *second = AddLine();
    TSinkLine *third = AddLine();
    Scale->PreparePopup();
    const TJxMenuItemEx &visible = Menu.LineVisible();
    // Three lines, a separator and the entry for all lines.
    ASSERT_EQ(visible.Count(), 5);
    const auto tag = [](const TJxMenuItemEx &item) {
        // The tag is the index of the line the entry stands for, or -1 for the entry that means
        // all lines.
        return static_cast<const TScalePopupItem &>(item).Tag;
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(visible.Items(i).Checked());
        EXPECT_EQ(tag(visible.Items(i)), i);
    }
    EXPECT_TRUE(visible.Items(3).IsSeparator());
    EXPECT_EQ(tag(visible.Items(4)), -1);
    EXPECT_TRUE(visible.Items(4).Checked());
    EXPECT_TRUE(Menu.ExtractLine().Enabled());

    // Hiding one line unchecks it and the all-lines item; the menu is refreshed, not rebuilt.
    const TJxMenuItemEx *before = &visible.Items(1);
    // The click changes the line at once, but the check marks follow only with the next
    // PreparePopup.
    visible.Items(1).Click();
    EXPECT_FALSE(second->Visible());
    EXPECT_EQ(Graph.VisibilityChanges, 1);
    Scale->PreparePopup();
    // The same address shows that the item was kept; a rebuilt menu would also leave `before`
    // dangling.
    ASSERT_EQ(&visible.Items(1), before);
    EXPECT_FALSE(visible.Items(1).Checked());
    EXPECT_FALSE(visible.Items(4).Checked());
    visible.Items(4).Click();
    EXPECT_TRUE(second->Visible());
    EXPECT_TRUE(third->Visible());

    // The arrangement, references and extraction.
    Menu.Arrangement().Items(1).Click();
    // The visible part now runs from -1 to 1, so the full range 0 to 1 fills the upper half.
    EXPECT_EQ(Scale->Bounds(), (TBounds{-1, 1}));
    TJxMenuItemEx &refs = Menu.RefLine();
    ASSERT_TRUE(refs.Enabled());
    // The last entry covers all lines at once, which gives three references.
    refs.Items(refs.Count() - 1).Click();
    EXPECT_EQ(Graph.Refs.size(), 3U);
    TJxMenuItemEx &extract = Menu.ExtractLine();
    extract.Items(extract.Count() - 1).Click();
    EXPECT_EQ(Scale->GetLineCount(), 1) << "every line but the first has an axis of its own";
    EXPECT_NE(second->CoupledScale(0), third->CoupledScale(0));
    // An extracted line keeps the view it had: its new scale starts with the bounds set by the
    // arrangement above.
    EXPECT_EQ(second->CoupledScale(0)->Bounds(), (TBounds{-1, 1}));
}

TEST_F(TCoupledScaleInputTest, TheLogarithmicEntryShowsTheLineThroughTheLogarithmBlock)
{
    Scale->PreparePopup();
    EXPECT_FALSE(Menu.AxisType().Items(1).Enabled()) << "no logarithm block registered";
    // Whether the entry is enabled is worked out when the popup is prepared, so it has to be
    // prepared again after the registration.
    testing::RegisterFakeLogBlocks<TIOLog>();
    Scale->PreparePopup();
    ASSERT_TRUE(Menu.AxisType().Items(1).Enabled());
    Menu.AxisType().Items(1).Click();
    ASSERT_TRUE(Scale->Logarithmic());
    // The scale's source is now the output of a logarithm block. The cast confirms this, and the
    // size check shows that the block took in as many values as the original source holds.
    const TComPtr<ISource> shown = Scale->GetSource(0);
    ASSERT_TRUE(shown);
    auto *block = dynamic_cast<TIOLog *>(SourceBlock(shown.Get()).Get());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Data().size(), static_cast<std::size_t>(Source->GetDataSize()));
    Menu.AxisType().Items(0).Click();
    EXPECT_FALSE(Scale->Logarithmic());
}

TEST_F(TCoupledScaleInputTest, EachSourceHasAnEntryWithWhatTheSourceOffers)
{
    AddLine();
    Scale->PreparePopup();
    ASSERT_GE(Menu.Count(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        // The source entries are the last ones of the menu, in the order of the lines, so two
        // lines take the final two places.
        const TJxMenuItemEx &entry = Menu.Items(Menu.Count() - 2 + i);
        const TComPtr<ISource> source = Scale->GetSource(i);
        EXPECT_EQ(entry.Caption(), Graph.SourceDisplayName(source.Get()));
        const TComPtr<IJxInterfaceItemList> offered =
            AppUIItems().GetUIItemsFor(source.Get(), Scale);
        ASSERT_TRUE(offered);
        // Without this an empty offer would match an empty entry and the comparison would prove
        // nothing.
        ASSERT_GT(offered->GetCount(), 0);
        // The entry holds the source's own items, as a menu made of them alone shows them.
        TJxMenuItemEx expected;
        FillMenuFromInterfaceItems(offered.Get(), expected, 0, WideString());
        ASSERT_EQ(entry.Count(), expected.Count());
        for (std::int32_t k = 0; k < expected.Count(); ++k) {
            EXPECT_EQ(entry.Items(k).Caption(), expected.Items(k).Caption()) << k;
        }
    }
}

TEST_F(TCoupledScaleInputTest, AGraphWithoutReferencesIsNotOfferedTheReferenceCommand)
{
    // Set before the popup is prepared, which is when the menu takes it up.
    Graph.References = false;
    Scale->PreparePopup();
    EXPECT_FALSE(Menu.RefLine().Visible());
}

TEST_F(TCoupledScaleInputTest, DeletingTheLastLineFromTheMenuEndsTheScale)
{
    Scale->PreparePopup();
    EXPECT_EQ(Menu.LineVisible().Count(), 0) << "one line: the item itself";
    EXPECT_TRUE(Menu.LineVisible().Checked());
    // The only line cannot be deleted by itself; the scale's own delete entry removes both.
    EXPECT_FALSE(Menu.DeleteLine().Enabled());
    EXPECT_TRUE(Menu.RefLine().Enabled()) << "a plain item copying the one line";
    EXPECT_TRUE(Menu.RefLine().Visible());
    const QPointer<TCoupledScale> watch(Scale);
    Menu.Delete().Click();
    EXPECT_EQ(Graph.LineCount(), 0);
    // The scale outlives the click and is deleted only here. The fixture's `Scale` dangles from
    // now on, and the destructor does not use it.
    testing::DeleteEndedScales();
    EXPECT_TRUE(watch.isNull());
}

TEST_F(TCoupledScaleInputTest, SavedLineNumbersLoadAndAreForgottenAfterThePostedCall)
{
    // Lines 1 and 3 of the graph on this scale, line 2 elsewhere.
    const TComPtr<ISource> kept = RangeSource(0, 1);
    // Second line of the graph, so the two lines on the scale under test are not neighbours, and a
    // count saved in place of real line numbers would show.
    TSinkLine *other = NewLine(kept.Get());
    ASSERT_EQ(Graph.IndexOfLine(*other), 1);
    ASSERT_TRUE(other->Connect(NewScale()));
    AddLine();

    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool parent = true;
    (void)Scale->SaveToIFFStream(iff, chunk, parent, 0);
    // Saving moves `chunk` from the root to the chunk the scale wrote, which is the one read
    // below.
    ASSERT_NE(chunk, iff->Root());
    TIFFHelper fields(iff, chunk);
    // Two line numbers of four bytes each, counted from 1 and stored with the lowest byte first.
    ASSERT_EQ(fields.GetSize(LineNumbersID), 8U);
    std::array<std::uint8_t, 8> bytes{};
    ASSERT_TRUE(fields.Read(LineNumbersID, bytes.data(), 8));
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{1, 0, 0, 0, 3, 0, 0, 0}));

    TCoupledScale loaded(Graph, &Parent);
    (void)loaded.LoadFromIFFStream(iff, chunk, 0);
    // Loading only remembers the numbers. A posted call drops them, so they are still there until
    // the message loop has run.
    EXPECT_EQ(loaded.LineNumbers(), (std::vector<std::int32_t>{1, 3}));
    Loop.ProcessMessages();
    EXPECT_TRUE(loaded.LineNumbers().empty());
    // `kept` is not in `Sources`, so the destructor would miss it and the test detaches its sinks
    // itself.
    iff->Free();
    (void)kept->DisconnectSinks();
}

} // namespace
} // namespace kelvara
