/*
 * Exercises reference lines: copies of a line's data that a memory hold keeps and the graph shows
 * as one more sink line. The tests work on the first graph of a shown TDXView and feed it from
 * sample sources that the fixture owns. A hold class has to be registered under its id before
 * CreateRef is called, because the graph gets the hold through the available signals. After that
 * the tests compare the line list, the reference toolbar with its pictures, the menus and the
 * scale popup, which have to agree on the references that exist. Reference indexes count the
 * reference lines alone, unlike line indexes.
 */
#include "common/RangeVariant.h"
#include "common/TUsageStatistics.h"
#include "display/graph/LineNames.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/core/GraphReferences.h"
#include "display/lines/CoupledScaleFixture.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TScalePopupMenu.h"
#include "display/lines/TSinkLine.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "processing/blocks/TIOMemHold.h"
#include "signals/ProcessingTestSupport.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"
#include "support/SignalGraphTestSupport.h"
#include "support/UsageTraces.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/QtColors.h"
#include "ui/base/TEMFImageList.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QToolBar>

#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

using testing::LastTrace;

// A hold without a "Sample" action: it keeps nothing, its output shows nothing.
class TSilentHold : public TInterfaced<signal_test::TTestMIMO, IMemHold>
{
public:
    void Sample() override {}
    std::int32_t GetSourceLineColor() override { return Color; }
    void SetSourceLineColor(std::int32_t value) override { Color = value; }
    // Stays at -1 until SetSourceLineColor stores a line's colour, so an untouched hold differs
    // from one that was given black, which is 0.
    std::int32_t Color = -1;

protected:
    // A clone has to be of the same class. TPickyHold overrides this again, or its clone would
    // come out as a plain TSilentHold that does not refuse a second source.
    TCustomSignal *NewInstance() const override { return CreateObject<TSilentHold>(); }
};

// A logarithm block that clones itself.
class TCloneableLog : public testing::TFakeLogBlock
{
protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TCloneableLog>(); }
};

// A hold of two sources that refuses the second.
class TPickyHold : public TSilentHold
{
public:
    std::int32_t ConnectSource(ISource *source) override
    {
        // The count is read before anything is connected: with 0 sources the call goes on to the
        // base class, with 1 it returns ConnectNotCompatible and the new source stays unconnected.
        return GetSourceCount() >= 1 ? ConnectNotCompatible : TSilentHold::ConnectSource(source);
    }

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TPickyHold>(); }
};

// Enters T as the processing signal for an id, with a factory that makes a new T on each call.
// Passing a test class under a real id makes the graph use that class for its references.
template <class T>
void RegisterHold(const TGUID &id)
{
    GetAvailableSignals().AddLocalSignal(
        {id, [] { return TComPtr<ISignal>(static_cast<TCustomSignal *>(CreateObject<T>())); }},
        u"Hold",
        SignalTypeProcessing,
        -1);
}

// Which id is used depends on the line: a line with one source is copied through TIOMemHold, an XY
// line with two sources through TIOMemHold2.
void RegisterHolds()
{
    RegisterHold<TIOMemHold>(CLSID_TIOMemHold);
    RegisterHold<TIOMemHold2>(CLSID_TIOMemHold2);
    RegisterHold<TIOMemHold3>(CLSID_TIOMemHold3);
}

// A shown graph window with a manual message loop and usage statistics; the memory holds
// are registered by the tests that want them.
class DXGraphReferencesTest : public ::testing::Test
{
protected:
    // The shared tables, images, message loop and usage statistics are in place before the view is
    // built, because the view brings a graph with it that lives on them.
    DXGraphReferencesTest()
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        SetCurrentMessageLoop(&Loop);
        CreateUsageStatistics(u"test");
        CreateAppUIItems();
        View = std::make_unique<TDXView>();
        View->resize(500, 300);
        View->show();
    }
    // Takes things down from the outside in: the sources let go of their sinks while the view
    // still lives, then the view goes, and the shared tables and images are freed after it.
    ~DXGraphReferencesTest() override
    {
        // Taken by reference, so that assigning null clears the owning pointer in the vector
        // itself; with a copy the vector would go on holding the source.
        for (TComPtr<graph_test::TSampleSource> &source : Sources) {
            (void)source->DisconnectSinks();
            source = nullptr;
        }
        View.reset();
        FreeUsageStatistics();
        FreeAppUIItems();
        // Objects given to deleteLater wait for an event loop, and no Qt loop runs here. They are
        // destroyed by hand at this point, while the display graph and the images they may use
        // still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetCurrentMessageLoop(nullptr);
        FreeAvailableSignals();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // Makes a source of 100 equal samples, keeps it alive in Sources and returns a borrowed
    // pointer. Where two calls stand as arguments of one Add, C++ does not fix which runs first,
    // so Sources[0] may then belong to either port.
    ISource *NewSource(double level = 0.5)
    {
        TComPtr<graph_test::TSampleSource> source = CreateObject<graph_test::TSampleSource>();
        source->SetBlock(std::vector<double>(100, level));
        Sources.push_back(source);
        return source.Get();
    }

    TDXGraph &Graph() { return *View->GetGraph(0); }

    // Separates the references from the ordinary lines, where LineCount gives the sum of both.
    std::int32_t ReferenceLineCount()
    {
        std::int32_t n = 0;
        for (TSinkLine *line : Graph().Lines()) {
            n += IsReferenceSink(line) ? 1 : 0;
        }
        return n;
    }

    // The buttons' picture i at a point inside the area of the key colour (primary: the
    // left half, secondary: the right half).
    TColor PictureColor(std::int32_t i, bool primary)
    {
        // The point is given in sixteenths of the picture, so it stays in the same area at another
        // picture size. In a picture of 16 by 16 it is (4, 11) for the primary colour and (12, 11)
        // for the secondary one.
        const QImage &image = Graph().ReferenceImages().Image(i);
        const QRgb pixel =
            image.pixel(image.width() * (primary ? 4 : 12) / 16, image.height() * 11 / 16);
        // TColor has red in its low byte and blue in the third, the reverse of QRgb. A pure red
        // pixel gives 255 | 0 | 0 = 0x0000FF.
        return static_cast<TColor>(qRed(pixel) | (qGreen(pixel) << 8) | (qBlue(pixel) << 16));
    }

    // Declared before View, so it is destroyed after it. Work posted to it waits until a test
    // calls ProcessMessages.
    TManualMessageLoop Loop;
    std::unique_ptr<TDXView> View;
    std::vector<TComPtr<graph_test::TSampleSource>> Sources;
};

TEST_F(DXGraphReferencesTest, AReferenceHoldsTheLinesDataOnTheSameScale)
{
    RegisterHolds();
    TSinkLine *line = Graph().Add(NewSource(0.5), TAlign::alLeft);
    ASSERT_NE(line, nullptr);
    // Set before the copy is made, because CreateRef hands the line's colour to the hold.
    line->SetColor(0x0000FF);

    const TComPtr<IMIMO> hold = Graph().CreateRef(0);
    ASSERT_TRUE(hold);
    const TComPtr<ISignal> signal = Query<ISignal>(hold.Get());
    EXPECT_EQ(signal->GetClassGUID(), CLSID_TIOMemHold);
    EXPECT_EQ(Query<IMemHold>(hold.Get())->GetSourceLineColor(), 0x0000FF);
    ASSERT_EQ(Graph().LineCount(), 2);
    // A reference is appended behind the lines that exist, so index 0 is still the original and
    // index 1 the copy.
    TSinkLine *reference = Graph().Lines()[1];
    EXPECT_TRUE(IsReferenceSink(reference));
    // The pointers are compared: the copy hangs on the very same scale object, so both lines are
    // drawn against one range.
    EXPECT_EQ(reference->CoupledScale(0), line->CoupledScale(0));

    // The copy stays when the line's source changes, until the button takes a new one.
    Sources[0]->SetBlock(std::vector<double>(100, -0.5));
    // Announcing the new block gives the hold its chance to follow the source, which it must not
    // take.
    Sources[0]->Announce(0x80000000);
    // Goes through the reference line's source anew on each call, so the same lambda shows the
    // value before and after the button. The cast fits the vector of doubles that was given to
    // SetBlock.
    const auto held = [&reference] {
        return static_cast<const double *>(reference->GetSource(0)->GetDataPointer())[0];
    };
    EXPECT_EQ(held(), 0.5);
    ASSERT_EQ(Graph().ReferenceToolbar().actions().size(), 1);
    Graph().ReferenceToolbar().actions()[0]->trigger();
    EXPECT_EQ(held(), -0.5);

    EXPECT_TRUE(Graph().DeleteRefsMenuItem()->isEnabled());
    EXPECT_TRUE(Graph().acReferencesVisible->isEnabled());
    // The hold's line has index 1 in the graph but index 0 among the references.
    EXPECT_EQ(Graph().ReferenceIndexOf(hold.Get()), 0);

    // The references button hides the reference and shows it again.
    Graph().acReferencesVisible->trigger();
    EXPECT_FALSE(reference->Visible());
    // The trace carries the state after the toggle, so hiding the references reports False.
    EXPECT_EQ(LastTrace(), u"Graph.ReferencesVisible = False");
    Graph().acReferencesVisible->trigger();
    EXPECT_TRUE(reference->Visible());
}

TEST_F(DXGraphReferencesTest, AReferenceOfAnXYLineIsATwoPortHoldOnBothScales)
{
    RegisterHolds();
    TSinkLine *line = Graph().Add(NewSource(0.5), NewSource(0.2), TAlign::alLeft, nullptr, nullptr);
    ASSERT_NE(line, nullptr);
    // Two sources in one Add turn the graph to XY, which is the precondition for the two-port copy
    // below.
    ASSERT_EQ(Graph().GraphType(), gtXY);

    const TComPtr<IMIMO> hold = Graph().CreateRef(0);
    ASSERT_TRUE(hold);
    EXPECT_EQ(Query<ISignal>(hold.Get())->GetClassGUID(), CLSID_TIOMemHold2);
    ASSERT_EQ(Graph().LineCount(), 2);
    TSinkLine *reference = Graph().Lines()[1];
    EXPECT_EQ(reference->GetSourceCount(), 2);
    EXPECT_EQ(reference->CoupledScale(0), line->CoupledScale(0));
    EXPECT_EQ(reference->CoupledScale(1), line->CoupledScale(1));
    // No colour was set in this test, so the expected value is read from the line, whatever Add
    // gave it.
    EXPECT_EQ(Query<IMemHold>(hold.Get())->GetSourceLineColor(),
              static_cast<std::int32_t>(line->Color()));
}

TEST_F(DXGraphReferencesTest, ALineShownThroughALogarithmIsCopiedThroughAClonedLogarithm)
{
    RegisterHolds();
    // The copy needs a logarithm whose NewInstance gives its own class, so TCloneableLog is
    // registered before the scale asks for such a block.
    testing::RegisterFakeLogBlocks<TCloneableLog>();
    TSinkLine *line = Graph().Add(NewSource(), TAlign::alLeft);
    ASSERT_NE(line, nullptr);
    // From here on a logarithm block sits between the source and the line, so SourceBlock below
    // finds that block and no longer the sample source.
    line->CoupledScale(0)->SetLogarithmic(true);
    const TComPtr<IInterface> log = SourceBlock(line->GetSource(0).Get());
    ASSERT_TRUE(Supports<ILog>(log.Get()));
    ASSERT_TRUE(Graph().HasSubObject(log.Get()));

    const TComPtr<IMIMO> hold = Graph().CreateRef(0);
    ASSERT_TRUE(hold);
    // The hold copies the logarithm's input; a clone of the logarithm shows the copy.
    EXPECT_EQ(hold->GetSource(0).Get(), Sources[0].Get());
    TSinkLine *reference = Graph().Lines()[1];
    const TComPtr<IMIMO> clone = Query<IMIMO>(SourceBlock(reference->GetSource(0).Get()).Get());
    ASSERT_TRUE(clone);
    EXPECT_TRUE(Supports<ILog>(clone.Get()));
    // Identity brings both sides to the object's one basic interface. Pointers to different
    // interfaces of a single object can differ, so comparing them directly would prove nothing.
    EXPECT_NE(Identity(clone.Get()).Get(), log.Get());
    EXPECT_TRUE(Graph().HasSubObject(clone.Get()));
    // The chain is source, hold, cloned logarithm, reference line. The hold keeps the linear
    // values, and the clone works on what is held.
    EXPECT_EQ(SourceBlock(clone->GetSource(0).Get()).Get(), Identity(hold.Get()).Get());
    EXPECT_TRUE(IsReferenceSink(reference));
    EXPECT_EQ(reference->CoupledScale(0), line->CoupledScale(0));
}

TEST_F(DXGraphReferencesTest, AScaleDroppedFromAnotherGraphBringsItsReferencesButtons)
{
    RegisterHolds();
    // A second graph outside the view, with one line and one reference of it on the same left
    // scale.
    auto other = std::make_unique<TDXGraph>();
    other->resize(400, 300);
    ASSERT_NE(other->Add(NewSource(), TAlign::alLeft), nullptr);
    ASSERT_TRUE(other->CreateRef(0));
    TCoupledScale *dragged = other->ScalesOn(TObjectPosition::opLeft).front();
    // Replaces the keyboard query, so the drop runs as if Ctrl were held, whatever the real key
    // state is.
    dragged->CtrlDown = [] { return true; };

    const TRect &r = Graph().DrawRect();
    // A point inside the draw rectangle, close to its left edge. DragOver has to accept it before
    // DragDrop is called, as in a real drag.
    const TPoint at{r.Left + 2, r.Top + 5};
    ASSERT_TRUE(Graph().DragOver(other->LeftScales(), nullptr, at, TDragState::dsDragEnter));
    Graph().DragDrop(other->LeftScales(), nullptr, at);
    // The target graph was empty, so both lines come from the dropped scale: the plain one and its
    // reference.
    ASSERT_EQ(Graph().LineCount(), 2);
    EXPECT_EQ(ReferenceLineCount(), 1);
    EXPECT_EQ(Graph().ReferenceToolbar().actions().size(), 1);
    EXPECT_TRUE(Graph().DeleteRefsMenuItem()->isEnabled());
    EXPECT_TRUE(Graph().acReferencesVisible->isEnabled());

    // Runs over a copy of the list, because a line that loses its sources leaves the graph and
    // would change the list under the loop.
    for (TSinkLine *line : std::vector<TSinkLine *>(other->Lines())) {
        (void)line->DisconnectSources();
    }
    other.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(DXGraphReferencesTest, WhatCannotBeCopiedLeavesNothingBehind)
{
    RegisterHolds();
    ASSERT_NE(Graph().Add(NewSource(), TAlign::alLeft), nullptr);
    // Outside the lines: nothing is made.
    EXPECT_FALSE(Graph().CreateRef(1));
    EXPECT_FALSE(Graph().CreateRef(-1));
    EXPECT_EQ(Graph().LineCount(), 1);

    // A line without a source.
    const TComPtr<ISink> empty = Graph().NewLine();
    ASSERT_EQ(Graph().LineCount(), 2);
    // An index outside the list quietly gives null, but a line that exists and cannot be copied is
    // reported by an exception with exactly this text.
    try {
        (void)Graph().CreateRef(1);
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Internal error: could not create reference.");
    }
    // The two lines are the ordinary one and the empty one; a half-made reference would show up as
    // a third.
    EXPECT_EQ(Graph().LineCount(), 2);
    EXPECT_EQ(ReferenceLineCount(), 0);
    EXPECT_TRUE(Graph().ReferenceToolbar().actions().isEmpty());
    EXPECT_FALSE(Graph().DeleteRefsMenuItem()->isEnabled());
}

TEST_F(DXGraphReferencesTest, ARefusedConnectionLeavesNoHoldConnected)
{
    // With TPickyHold under the two-port id the copy fails halfway: the first source is connected
    // when the second is refused.
    RegisterHold<TPickyHold>(CLSID_TIOMemHold2);
    ASSERT_NE(Graph().Add(NewSource(), NewSource(), TAlign::alLeft, nullptr, nullptr), nullptr);
    // Read after the line was added, so an equal count after the exception means that the
    // half-connected hold was destroyed.
    const std::int32_t alive = signal_test::gAlive;
    EXPECT_THROW((void)Graph().CreateRef(0), Exception);
    EXPECT_EQ(signal_test::gAlive, alive);
    EXPECT_EQ(Graph().LineCount(), 1);
    // The one sink left is the line itself; a hold that stayed connected would make it 2.
    EXPECT_EQ(Sources[0]->GetSinkCount(), 1);
}

TEST_F(DXGraphReferencesTest, AHoldWithoutASampleActionWorksWithoutAButton)
{
    RegisterHold<TSilentHold>(CLSID_TIOMemHold);
    ASSERT_NE(Graph().Add(NewSource(), TAlign::alLeft), nullptr);
    ASSERT_TRUE(Graph().CreateRef(0));
    EXPECT_EQ(ReferenceLineCount(), 1);
    EXPECT_TRUE(Graph().ReferenceToolbar().actions().isEmpty());
    // No button means no picture either, so the image list stays empty along with the toolbar.
    EXPECT_TRUE(Graph().ReferenceImages().ResourceNames().empty());
}

TEST_F(DXGraphReferencesTest, CopyingAllLinesPassesOverTheReferences)
{
    RegisterHolds();
    ASSERT_NE(Graph().Add(NewSource(), TAlign::alLeft), nullptr);
    ASSERT_NE(Graph().Add(NewSource(), TAlign::alLeft), nullptr);
    ASSERT_TRUE(Graph().CreateRef(0));
    Graph().CreateRefAll();
    // Before the call there are 2 lines and 1 reference. CreateRefAll copies the 2 ordinary lines,
    // which gives 2 + 1 + 2 = 5; copying the reference as well would give 6.
    EXPECT_EQ(Graph().LineCount(), 5);
    EXPECT_EQ(ReferenceLineCount(), 3);
    EXPECT_EQ(Graph().ReferenceToolbar().actions().size(), 3);
    // A depth above 0 would leave the graph stuck in an update after the call.
    EXPECT_EQ(Graph().UpdateDepth(), 0);
}

TEST_F(DXGraphReferencesTest, DeletingOneReferenceCountsTheReferenceLinesInOrder)
{
    RegisterHolds();
    ASSERT_NE(Graph().Add(NewSource(), TAlign::alLeft), nullptr);
    std::vector<TComPtr<IMIMO>> holds;
    for (int i = 0; i < 3; ++i) {
        holds.push_back(Graph().CreateRef(0));
    }
    // Raw pointers that are compared after the deletions but not followed, since some of the lines
    // are gone by then.
    const std::vector<TSinkLine *> before = Graph().Lines();
    ASSERT_EQ(before.size(), 4u);
    // Gives up the test's own references, so that they do not keep a hold alive once the graph has
    // deleted its line.
    holds.clear();

    // Three references have the indexes 0 to 2, so 3 and -1 are refused and the list stays as it
    // is.
    EXPECT_FALSE(Graph().DeleteReference(3));
    EXPECT_FALSE(Graph().DeleteReference(-1));
    EXPECT_TRUE(Graph().DeleteReference(1));
    // Index 1 counts references, not lines: in {line, first, second, third} it names the second
    // copy, which is before[2].
    EXPECT_EQ(Graph().Lines(), (std::vector<TSinkLine *>{before[0], before[1], before[3]}));
    EXPECT_EQ(Graph().ReferenceToolbar().actions().size(), 2);

    Graph().DeleteReferences();
    EXPECT_EQ(Graph().Lines(), (std::vector<TSinkLine *>{before[0]}));
    EXPECT_TRUE(Graph().ReferenceToolbar().actions().isEmpty());
    EXPECT_FALSE(Graph().acReferencesVisible->isEnabled());
    EXPECT_FALSE(Graph().DeleteRefsMenuItem()->isEnabled());
}

TEST_F(DXGraphReferencesTest, TheButtonsKeepTheirColoursWhenTheMiddleOneGoes)
{
    RegisterHolds();
    // Red, green and blue in TColor order, so a picture that took over a neighbour's colour is
    // noticed at once.
    const TColor colors[] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (const TColor color : colors) {
        TSinkLine *line = Graph().Add(NewSource(), TAlign::alLeft);
        ASSERT_NE(line, nullptr);
        line->SetColor(color);
    }
    for (std::int32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(Graph().CreateRef(i));
    }
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(PictureColor(i, true), colors[i]) << i;
        // The secondary area shows the reference line's colour.
        EXPECT_EQ(PictureColor(i, false), Graph().Lines()[static_cast<std::size_t>(3 + i)]->Color())
            << i;
    }

    ASSERT_TRUE(Graph().DeleteReference(1));
    ASSERT_EQ(Graph().ReferenceImages().Count(), 2);
    EXPECT_EQ(PictureColor(0, true), colors[0]);
    // The pictures move up with the buttons: what was picture 2 is now picture 1 and has to bring
    // its own colour along.
    EXPECT_EQ(PictureColor(1, true), colors[2]);
    EXPECT_EQ(Graph().ReferenceToolbar().actions().size(), 2);

    // A new colour of a copied line reaches its hold and its button.
    Graph().Lines()[2]->SetColor(0x00FFFF);
    // The recoloured line is the third original, whose button has had index 1 since the deletion.
    EXPECT_EQ(PictureColor(1, true), TColor{0x00FFFF});
}

TEST_F(DXGraphReferencesTest, TheMenuCopiesTheOneLineOrOffersEveryLine)
{
    RegisterHolds();
    QAction *refs = Graph().RefsMenuItem();
    EXPECT_FALSE(refs->isEnabled());
    ASSERT_NE(Graph().Add(NewSource(), TAlign::alLeft), nullptr);
    ASSERT_TRUE(Graph().CreateRef(0));
    // Line A and a reference of it: a plain command that copies A.
    EXPECT_TRUE(refs->isEnabled());
    // With a single ordinary line there is nothing to choose from. The menu is asked for again
    // further down, because it comes into being with the second line.
    EXPECT_EQ(refs->menu(), nullptr);
    refs->trigger();
    EXPECT_EQ(ReferenceLineCount(), 2);
    // Index 2 is the newest copy, behind the line and its first reference; 100 is the number of
    // samples that NewSource fills in.
    EXPECT_EQ(Graph().Lines()[2]->GetSource(0)->GetDataSize(), 100);

    ASSERT_NE(Graph().Add(NewSource(), TAlign::alLeft), nullptr);
    QMenu *menu = refs->menu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> entries = menu->actions();
    ASSERT_EQ(entries.size(), 4);
    // An entry carries the index of its line in the graph. The first line is 0, its two references
    // take 1 and 2, so the second line is 3.
    EXPECT_EQ(entries[0]->data().toInt(), 0);
    EXPECT_EQ(entries[1]->data().toInt(), 3);
    EXPECT_TRUE(entries[2]->isSeparator());
    EXPECT_EQ(entries[3]->data().toInt(), ReferenceAllTag);
    entries[3]->trigger();
    // The last entry copies both ordinary lines, so 2 references become 4.
    EXPECT_EQ(ReferenceLineCount(), 4);
}

TEST_F(DXGraphReferencesTest, TheDeleteEntryDeletesOnceTheLoopHasRun)
{
    RegisterHolds();
    ASSERT_NE(Graph().Add(NewSource(), TAlign::alLeft), nullptr);
    ASSERT_TRUE(Graph().CreateRef(0));
    ASSERT_TRUE(Graph().CreateRef(0));
    QAction *remove = Graph().DeleteRefsMenuItem();
    ASSERT_TRUE(Graph().Popup()->actions().contains(remove));
    remove->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.Clear");
    // The trigger writes its trace at once but leaves the deletion to the message loop, so both
    // references are still there until ProcessMessages runs.
    EXPECT_EQ(ReferenceLineCount(), 2);
    Loop.ProcessMessages();
    EXPECT_EQ(ReferenceLineCount(), 0);
    EXPECT_EQ(Graph().LineCount(), 1);
}

TEST_F(DXGraphReferencesTest, TheCommandsAreOfferedExactlyWhileTheHoldsExist)
{
    TSinkLine *line = Graph().Add(NewSource(), TAlign::alLeft);
    ASSERT_NE(line, nullptr);
    TCoupledScale *scale = line->CoupledScale(0);
    ASSERT_NE(scale, nullptr);
    Graph().ScalePopupMenuPopup(scale);
    // No hold is registered yet, so the popup hides its entry and the graph's own menu item is
    // disabled.
    EXPECT_FALSE(Graph().CoupledScalePopup().RefLine().Visible());
    Graph().UpdateReferenceMenu();
    EXPECT_FALSE(Graph().RefsMenuItem()->isEnabled());

    RegisterHolds();
    // Opening the popup again works out the state of the entry anew, now that there are holds to
    // make a reference with.
    Graph().ScalePopupMenuPopup(scale);
    TScalePopupItem &item = Graph().CoupledScalePopup().RefLine();
    EXPECT_TRUE(item.Visible());
    EXPECT_TRUE(item.Enabled());
    item.Click();
    EXPECT_EQ(ReferenceLineCount(), 1);
    EXPECT_TRUE(Graph().RefsMenuItem()->isEnabled());
}

} // namespace
} // namespace kelvara
