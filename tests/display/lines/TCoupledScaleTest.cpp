/*
 * Couples sink lines with scales and checks what each side then knows of the other: who is
 * coupled, when one ends the other, and how the sources behind the lines give a scale its range,
 * unit, logarithm and trigger symbols. The tests put lines on sources, couple them with scales
 * from either side, and read the outcome from the scale, the line and the fixture's Graph. A scale
 * that loses its last line stays allocated until DeleteEndedScales has run. Disconnecting a
 * source's sinks ends the lines on it, which is also how tests clear up.
 */
#include "display/lines/TCoupledScale.h"

#include "CoupledScaleFixture.h"
#include "display/lines/CoupledScaleRules.h"
#include "display/lines/GraphOptions.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;
using signal_test::TTestMIMO;
using testing::DeleteEndedScales;
using testing::RangeSource;
using testing::TCoupledScaleFixture;
using testing::TFakeLogBlock;
using testing::TFakeTriggerSymbol;
using testing::TTriggerChannel;

using TCoupledScaleTest = TCoupledScaleFixture;

// The same fixture on an XY graph. Lines here take a second source for X through ConnectSource,
// and a horizontal scale shows the range of that source instead of the Y source.
class TCoupledScaleXYTest : public TCoupledScaleFixture
{
protected:
    TCoupledScaleXYTest()
        : TCoupledScaleFixture(gtXY)
    {}
};

TEST_F(TCoupledScaleTest, CouplingFromEitherSideEndsInTheSameState)
{
    // Both orders run the same checks on a fresh source, line and scale, so nothing from the first
    // pass can satisfy the second.
    for (const bool lineFirst : {true, false}) {
        SCOPED_TRACE(lineFirst ? "line first" : "scale first");
        const TComPtr<ISource> source = RangeSource(-2, 3);
        TSinkLine *line = NewLine(source.Get());
        TCoupledScale *scale = NewScale();
        EXPECT_TRUE(lineFirst ? line->Connect(scale) : scale->Connect(line));

        EXPECT_EQ(line->CoupledScale(0), scale);
        EXPECT_EQ(line->CoupledScale(1), nullptr);
        ASSERT_EQ(scale->GetLineCount(), 1);
        EXPECT_EQ(scale->GetLine(0), line);
        // With one line coupled, index 1 is past the end and answers null instead of failing.
        EXPECT_EQ(scale->GetLine(1), nullptr);
        EXPECT_EQ(scale->SourceCount(), 1);
        EXPECT_EQ(scale->Colors(), TColorArray{line->Color()});
        // One entry per line; -1 stands for a line whose source has no trigger symbol.
        EXPECT_EQ(scale->TriggerControlIndex(), std::vector<std::int32_t>{-1});
        EXPECT_FALSE(scale->Empty());
        EXPECT_EQ(scale->MinVal(), -2);
        EXPECT_EQ(scale->MaxVal(), 3);

        // Coupling again from the line changes nothing; the scale refuses a line it has.
        EXPECT_TRUE(line->Connect(scale));
        EXPECT_FALSE(scale->Connect(line));
        EXPECT_EQ(scale->GetLineCount(), 1);
        EXPECT_EQ(scale->SourceCount(), 1);

        // Ending the line ends the scale, which goes from the loop.
        const QPointer<TCoupledScale> watch(scale);
        (void)source->DisconnectSinks();
        // Ending and deleting are two steps. The scale has already left its parent here, but its
        // memory is still valid, so it may be asked directly; after DeleteEndedScales only the
        // QPointer may be used.
        EXPECT_TRUE(scale->Ended());
        EXPECT_EQ(scale->parentWidget(), nullptr);
        DeleteEndedScales();
        EXPECT_TRUE(watch.isNull());
    }
}

// A line is moved by coupling it with another scale, without parting it from the old one first.
// The left scale survives the first move because it still has a line, and ends with the second.
TEST_F(TCoupledScaleTest, MovingALineFreesTheScaleItLeavesOnlyWhenThatHasNoLineLeft)
{
    const TComPtr<ISource> a = RangeSource(-1, 1);
    const TComPtr<ISource> b = RangeSource(0, 5);
    TSinkLine *first = NewLine(a.Get());
    TSinkLine *second = NewLine(b.Get());
    TCoupledScale *left = NewScale();
    ASSERT_TRUE(first->Connect(left));
    ASSERT_TRUE(second->Connect(left));
    // The scale spans all its sources: (-1, 1) and (0, 5) together give (-1, 5).
    EXPECT_EQ(left->MinVal(), -1);
    EXPECT_EQ(left->MaxVal(), 5);

    TCoupledScale *right = NewScale(TObjectPosition::opRight);
    // Connect does the parting from the left scale by itself. The source (-1, 1) leaves with the
    // line, so the left range shrinks to the (0, 5) of the remaining source.
    ASSERT_TRUE(first->Connect(right));
    EXPECT_EQ(first->CoupledScale(0), right);
    EXPECT_EQ(left->GetLineCount(), 1);
    EXPECT_EQ(left->SourceCount(), 1);
    EXPECT_EQ(left->MinVal(), 0) << "the left scale follows the source it kept";
    EXPECT_FALSE(left->Ended());

    const QPointer<TCoupledScale> watch(left);
    // The second move starts from the scale's side, so both directions of Connect have to release
    // the former scale.
    ASSERT_TRUE(right->Connect(second));
    EXPECT_EQ(right->GetLineCount(), 2);
    EXPECT_EQ(second->CoupledScale(0), right);
    DeleteEndedScales();
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(right->MinVal(), -1);
    EXPECT_EQ(right->MaxVal(), 5);
    (void)a->DisconnectSinks();
    (void)b->DisconnectSinks();
}

// Covers the two ways a scale can go before its lines: an explicit FreeWithLines, and destruction
// by its parent widget.
TEST_F(TCoupledScaleTest, FreeingTheScaleEndsItsLines)
{
    const TComPtr<ISource> a = RangeSource(-1, 1);
    const TComPtr<ISource> b = RangeSource(-1, 1);
    TCoupledScale *scale = NewScale();
    ASSERT_TRUE(NewLine(a.Get())->Connect(scale));
    ASSERT_TRUE(NewLine(b.Get())->Connect(scale));
    EXPECT_EQ(Graph.LineCount(), 2);
    scale->FreeWithLines();
    // The lines leave the graph and also let go of their sources, which therefore have no sinks
    // left and need no disconnecting at the end of the test.
    EXPECT_EQ(Graph.LineCount(), 0);
    EXPECT_EQ(a->GetSinkCount(), 0);
    EXPECT_TRUE(scale->Ended());

    // A scale deleted with its parent (the graph closing) ends its lines as well.
    const TComPtr<ISource> c = RangeSource(-1, 1);
    ASSERT_TRUE(NewLine(c.Get())->Connect(NewScale()));
    {
        // The container owns the inner scale as a Qt child and deletes it when this block closes.
        // Two lines share source c, one on each scale, so the count going from 2 to 1 shows that
        // only the inner scale's line was ended.
        QWidget container;
        TCoupledScale *inner = new TCoupledScale(Graph, &container);
        ASSERT_TRUE(NewLine(c.Get())->Connect(inner));
        EXPECT_EQ(Graph.LineCount(), 2);
    }
    EXPECT_EQ(Graph.LineCount(), 1);
    (void)c->DisconnectSinks();
}

// Holds nest, and the scale passes its own on to its lines: those it has when the update begins
// and those that join during it.
TEST_F(TCoupledScaleTest, AHeldScaleHoldsItsLines)
{
    const TComPtr<ISource> a = RangeSource(-1, 1);
    const TComPtr<ISource> b = RangeSource(-1, 1);
    TSinkLine *early = NewLine(a.Get());
    TSinkLine *late = NewLine(b.Get());
    TCoupledScale *scale = NewScale();
    ASSERT_TRUE(early->Connect(scale));
    scale->BeginUpdate();
    // The second BeginUpdate means that one EndUpdate is not enough to release the lines.
    scale->BeginUpdate();
    EXPECT_TRUE(early->Held());
    ASSERT_TRUE(scale->Connect(late));
    EXPECT_TRUE(late->Held()) << "a line coupled while held is held";
    // Closes the inner of the two updates. The outer one is still open, so the late line has to
    // stay held.
    scale->EndUpdate();
    EXPECT_TRUE(late->Held());

    // Parting a line from the held scale releases its hold.
    TCoupledScale *other = NewScale();
    // The other scale is not in an update. If the line took its hold along, no later EndUpdate
    // would reach it, because the held scale no longer knows the line.
    ASSERT_TRUE(late->Connect(other));
    EXPECT_FALSE(late->Held());
    // The outermost EndUpdate releases the line that stayed.
    scale->EndUpdate();
    EXPECT_FALSE(early->Held());
    (void)a->DisconnectSinks();
    (void)b->DisconnectSinks();
}

TEST_F(TCoupledScaleTest, SourcesGiveRangeAndUnit)
{
    const TComPtr<ISource> a = RangeSource(-1, 1, u"V");
    const TComPtr<ISource> b = RangeSource(0, 5, u"V");
    TCoupledScale *scale = NewScale();
    ASSERT_TRUE(NewLine(a.Get())->Connect(scale));
    ASSERT_TRUE(NewLine(b.Get())->Connect(scale));
    EXPECT_EQ(scale->MinVal(), -1);
    EXPECT_EQ(scale->MaxVal(), 5);
    EXPECT_EQ(scale->GetUnit(), u"V");
    // One hint line per line, then the unit.
    EXPECT_EQ(scale->Hint().rfind(u"Source\r\nSource\r\n[V]|", 0), 0U);

    // A source's new range and unit reach the scale through its change notification.
    static_cast<TBufferSource *>(b.Get())->SetMinMaxVal(-3, 2, /*bForce=*/true);
    // The range is built anew from both sources: (-1, 1) with the new (-3, 2) gives (-3, 2). The
    // former maximum of 5 is forgotten, so the range can shrink as well as grow.
    EXPECT_EQ(scale->MinVal(), -3);
    EXPECT_EQ(scale->MaxVal(), 2);
    static_cast<TBufferSource *>(b.Get())->SetUnit(u"A");
    // Sources in V and A have no common unit, and the scale shows a question mark in its place.
    EXPECT_EQ(scale->GetUnit(), u"?");

    // References leave the range alone under "IgnoreRefDataRange" unless only they are left.
    scale->SetRangeFixed(true);
    // Without the fixed range this would widen the scale to (-10, 10); it has to stay at (-3, 2).
    static_cast<TBufferSource *>(b.Get())->SetMinMaxVal(-10, 10, /*bForce=*/true);
    EXPECT_EQ(scale->MaxVal(), 2) << "a fixed range stays";
    (void)a->DisconnectSinks();
    (void)b->DisconnectSinks();
}

// On an XY graph a line can be coupled with a horizontal scale before it has an X source. The
// scale then waits, blinking, and accepts only a source that fits the Y source of the waiting
// line.
TEST_F(TCoupledScaleXYTest, AnXYLineWithoutXSourceMakesTheHorizontalScaleWait)
{
    // The last two arguments are the frequency and the size that an X source has to match below.
    const TComPtr<ISource> y = RangeSource(-1, 1, u"V", 1000, 100);
    TSinkLine *line = NewLine(y.Get());
    TCoupledScale *bottom = NewScale(TObjectPosition::opBottom);
    ASSERT_TRUE(line->Connect(bottom));
    EXPECT_TRUE(bottom->IsWaitingForSource());
    EXPECT_TRUE(bottom->Blinking());
    EXPECT_EQ(bottom->GetWaitingLine(), line);
    EXPECT_FALSE(bottom->IsCompatibleScale(nullptr));

    struct TCase
    {
        const char *what;
        double frequency;
        std::int64_t size;
        // Whether Compatible is expected to take the source.
        bool accepted;
    };
    // Each refused case differs from the Y source in one property only, so neither the frequency
    // nor the size can go unchecked: 500 against 1000, then 99 against 100.
    for (const TCase c : {TCase{"other frequency", 500, 100, false},
                          TCase{"other size", 1000, 99, false},
                          TCase{"matching", 1000, 100, true}}) {
        SCOPED_TRACE(c.what);
        const TComPtr<ISource> x = RangeSource(0, 10, u"s", c.frequency, c.size);
        EXPECT_EQ(bottom->Compatible(x.Get()), c.accepted);
    }
    EXPECT_FALSE(bottom->Compatible(y.Get())) << "not the line's own Y source";

    const TComPtr<ISource> x = RangeSource(0, 10, u"s");
    // The X source is given to the line, not to the scale. The scale has to learn of it through
    // the line, stop waiting and take over the range (0, 10). ConnectSource answers 0 on success.
    ASSERT_EQ(line->ConnectSource(x.Get()), 0);
    EXPECT_FALSE(bottom->IsWaitingForSource());
    EXPECT_FALSE(bottom->Blinking());
    EXPECT_EQ(bottom->GetWaitingLine(), nullptr);
    EXPECT_EQ(bottom->MaxVal(), 10);
    (void)y->DisconnectSinks();
}

// Changing the visible window redraws every line on the scale but copies the picture to the screen
// only once, however many lines there are.
TEST_F(TCoupledScaleXYTest, ARangeChangeRedrawsAllLinesInOneCopy)
{
    const TComPtr<ISource> x = RangeSource(0, 10, u"s");
    const TComPtr<ISource> y1 = RangeSource(-1, 1);
    const TComPtr<ISource> y2 = RangeSource(-1, 1);
    TCoupledScale *left = NewScale();
    for (ISource *y : {y1.Get(), y2.Get()}) {
        TSinkLine *line = NewLine(y);
        ASSERT_EQ(line->ConnectSource(x.Get()), 0);
        ASSERT_TRUE(line->Connect(left));
    }
    Graph.HCursors = true;
    // Emptied after the set-up, so that only the ranges reported by the SetMinMax below are
    // counted.
    Graph.AxisBounds.clear();
    const int before = Graph.Blits;
    // Bounds are fractions of the value range. On (-1, 1), 0.25 becomes -1 + 0.25 * 2 = -0.5 and
    // 0.75 becomes 0.5.
    left->SetMinMax(0.25, 0.75);
    EXPECT_EQ(Graph.Blits, before + 1);
    ASSERT_EQ(Graph.AxisBounds.size(), 2U) << "one visible range per line";
    EXPECT_DOUBLE_EQ(Graph.AxisBounds[0].rLow, -0.5);
    EXPECT_DOUBLE_EQ(Graph.AxisBounds[0].rHigh, 0.5);
    (void)x->DisconnectSinks();
    (void)y1->DisconnectSinks();
    (void)y2->DisconnectSinks();
}

TEST_F(TCoupledScaleTest, CtrlKeepsTheRequestedWindowAndTinyWindowsWiden)
{
    const TComPtr<ISource> a = RangeSource(-1, 1);
    TCoupledScale *scale = NewScale();
    ASSERT_TRUE(NewLine(a.Get())->Connect(scale));
    // Snapping is on for the whole test, so a window that is kept exactly owes this to Ctrl alone.
    scale->SetSnapMode(TSnapMode::snAlways);
    Graph.Ctrl = true;
    scale->SetMinMax(0.013, 0.987);
    EXPECT_EQ(scale->Bounds(), (TBounds{0.013, 0.987}));
    Graph.Ctrl = false;
    scale->SetMinMax(0.013, 0.987);
    EXPECT_NE(scale->Bounds(), (TBounds{0.013, 0.987})) << "without Ctrl it snaps";

    // The requested window is 1e-6 wide. It is widened to MinVisibleSpan evenly on both sides, so
    // its middle stays at 0.5 + 5e-7, although snapping is on and Ctrl is not held.
    scale->SetMinMax(0.5, 0.5 + 1e-6);
    EXPECT_NEAR(scale->Bounds().rHigh - scale->Bounds().rLow, MinVisibleSpan, 1e-15);
    EXPECT_NEAR((scale->Bounds().rHigh + scale->Bounds().rLow) / 2, 0.5 + 5e-7, 1e-12);
    (void)a->DisconnectSinks();
}

// Switching to logarithmic puts a block between each line and its source, and switching back takes
// it out and restores the former source. Couplings and blocks further upstream have to survive
// both exchanges.
TEST_F(TCoupledScaleTest, LogarithmicDisplayInsertsAndRemovesBlocks)
{
    UseFakeLogBlocks();
    // One line straight from its source, one through a processing block that would end
    // when its output loses its last sink.
    const TComPtr<ISource> a = RangeSource(-1, 1);
    const TComPtr<ISource> raw = RangeSource(-1, 1);
    TTestMIMO *filter = CreateObject<TTestMIMO>();
    const TComPtr<IMIMO> keepFilter(filter);
    ASSERT_EQ(filter->ConnectSource(raw.Get()), 0);
    // With this set, the filter would drop its input if its output were without a sink for a
    // moment while the line's source is exchanged.
    filter->SetDisconnectOnNoSink(true);
    const TComPtr<ISource> filtered = filter->GetOutput(0);
    TSinkLine *direct = NewLine(a.Get());
    TSinkLine *processed = NewLine(filtered.Get());
    TCoupledScale *scale = NewScale();
    ASSERT_TRUE(direct->Connect(scale));
    ASSERT_TRUE(processed->Connect(scale));

    scale->SetLogarithmic(true);
    EXPECT_TRUE(scale->Logarithmic());
    EXPECT_EQ(Graph.SubObjects.size(), 2U) << "one block per line, held by the graph";
    for (TSinkLine *line : {direct, processed}) {
        // The line now shows the output of a block that supports ILog, while its coupling with the
        // scale is unchanged.
        const TComPtr<ISource> shown = line->GetSource(0);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(Supports<ILog>(SourceBlock(shown.Get()).Get()));
        EXPECT_EQ(line->CoupledScale(0), scale);
    }
    // The block outputs replace the original sources on the scale; if they were added to them,
    // this would be 4.
    EXPECT_EQ(scale->SourceCount(), 2);
    EXPECT_EQ(filter->GetSourceCount(), 1);
    EXPECT_NE(scale->GetUnit(), u"V") << "the unit shows the logarithm";

    scale->SetLogarithmic(false);
    EXPECT_FALSE(scale->Logarithmic());
    // Interfaces of one object can have different addresses, so the identities are compared, not
    // the pointers.
    EXPECT_EQ(Identity(direct->GetSource(0).Get()).Get(), Identity(a.Get()).Get());
    EXPECT_EQ(Identity(processed->GetSource(0).Get()).Get(), Identity(filtered.Get()).Get());
    EXPECT_EQ(filter->GetSourceCount(), 1) << "the processing block upstream lived on";
    // The setting has to come out of the exchange as it went in, or the filter would no longer end
    // with its last sink.
    EXPECT_TRUE(filter->GetDisconnectOnNoSink());
    EXPECT_EQ(scale->GetUnit(), u"V");
    (void)a->DisconnectSinks();
    (void)filtered->DisconnectSinks();
    (void)filter->DisconnectSources();
}

// Here the line's source changes during the move, from a to the output of a new block. The old
// scale has to drop a even though the line no longer shows it.
TEST_F(TCoupledScaleTest, ALineMovedOntoALogarithmicScaleLeavesNoSourceOnItsOldScale)
{
    UseFakeLogBlocks();
    for (const bool lineFirst : {true, false}) {
        SCOPED_TRACE(lineFirst ? "line first" : "scale first");
        const TComPtr<ISource> a = RangeSource(-1, 1), b = RangeSource(-5, 5),
                               c = RangeSource(-1, 1);
        TCoupledScale *linear = NewScale();
        TCoupledScale *log = NewScale();
        TSinkLine *moved = NewLine(a.Get());
        ASSERT_TRUE(moved->Connect(linear));
        ASSERT_TRUE(NewLine(b.Get())->Connect(linear));
        ASSERT_TRUE(NewLine(c.Get())->Connect(log));
        log->SetLogarithmic(true);

        ASSERT_TRUE(lineFirst ? moved->Connect(log) : log->Connect(moved));
        EXPECT_TRUE(Supports<ILog>(SourceBlock(moved->GetSource(0).Get()).Get()));
        ASSERT_EQ(linear->SourceCount(), 1);
        // Only b, the source of the line that stayed, may be left.
        EXPECT_EQ(linear->GetSource(0).Get(), b.Get());
        EXPECT_EQ(log->SourceCount(), 2);
        for (const TComPtr<ISource> &source : {a, b, c}) {
            (void)source->DisconnectSinks();
        }
    }
}

TEST_F(TCoupledScaleTest, SwitchingTheLogarithmsKeepsABlockTheGraphHoldsForTheLine)
{
    UseFakeLogBlocks();
    // A spectrum block made for the line (as a drop of another graph's scale makes one).
    const TComPtr<ISource> raw = RangeSource(-1, 1);
    TTestMIMO *spectrum = CreateObject<TTestMIMO>();
    const TComPtr<IMIMO> keep(spectrum);
    ASSERT_EQ(spectrum->ConnectSource(raw.Get()), 0);
    // The graph now holds the spectrum block as it holds the logarithm blocks. Switching off has
    // to remove only the latter.
    Graph.AddSubObject(static_cast<IMIMO *>(spectrum));
    const TComPtr<ISource> output = spectrum->GetOutput(0);
    TSinkLine *line = NewLine(output.Get());
    TCoupledScale *scale = NewScale();
    ASSERT_TRUE(line->Connect(scale));

    // The order matters: the second pass takes out the block that the first one put in.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        scale->SetLogarithmic(on);
        EXPECT_EQ(scale->Logarithmic(), on);
        EXPECT_EQ(spectrum->GetSourceCount(), 1) << "the block still has its input";
        const TComPtr<ISource> shown = line->GetSource(0);
        EXPECT_EQ(Supports<ILog>(SourceBlock(shown.Get()).Get()), on);
    }
    EXPECT_EQ(line->GetSource(0).Get(), output.Get());
    (void)output->DisconnectSinks();
    (void)spectrum->DisconnectSources();
}

// When the block cannot be connected, the switch has to leave no trace: the graph holds no block
// and the line shows its own source.
TEST_F(TCoupledScaleTest, ALogBlockThatRefusesItsInputIsNotKept)
{
    testing::RegisterFakeLogBlocks<testing::TRefusingLogBlock>();
    const TComPtr<ISource> a = RangeSource(-1, 1);
    TSinkLine *line = NewLine(a.Get());
    TCoupledScale *scale = NewScale();
    ASSERT_TRUE(line->Connect(scale));

    scale->SetLogarithmic(true);
    EXPECT_TRUE(Graph.SubObjects.empty());
    EXPECT_EQ(Identity(line->GetSource(0).Get()).Get(), Identity(a.Get()).Get());
    (void)a->DisconnectSinks();
}

TEST_F(TCoupledScaleTest, SourcesLogarithmicByThemselves)
{
    UseFakeLogBlocks();
    const TComPtr<ISource> decibel = RangeSource(-60, 0, u"dBV");
    TCoupledScale *scale = NewScale();
    ASSERT_TRUE(NewLine(decibel.Get())->Connect(scale));
    EXPECT_TRUE(scale->Logarithmic()) << "a first logarithmic source needs no block";
    EXPECT_TRUE(Graph.SubObjects.empty());

    // Nothing to take out: the scale stays logarithmic.
    scale->SetLogarithmic(false);
    EXPECT_TRUE(scale->Logarithmic());

    // A later linear line gets a block; switching back moves the decibel line to a new
    // scale on the same side.
    const TComPtr<ISource> linear = RangeSource(-1, 1);
    TSinkLine *line = NewLine(linear.Get());
    ASSERT_TRUE(line->Connect(scale));
    EXPECT_EQ(Graph.SubObjects.size(), 1U);
    EXPECT_TRUE(Supports<ILog>(SourceBlock(line->GetSource(0).Get()).Get()));

    // Forgets the sides of scales made earlier, so that only the one made by the switch is
    // recorded.
    Graph.NewScaleSides.clear();
    // The decibel source cannot be turned linear by removing a block, so its line has to leave.
    // The linear line loses its block and stays as the only one.
    scale->SetLogarithmic(false);
    EXPECT_FALSE(scale->Logarithmic());
    EXPECT_EQ(Graph.NewScaleSides, std::vector<TObjectPosition>{TObjectPosition::opLeft});
    ASSERT_EQ(scale->GetLineCount(), 1);
    EXPECT_EQ(scale->GetLine(0), line);
    EXPECT_EQ(Identity(line->GetSource(0).Get()).Get(), Identity(linear.Get()).Get());
    (void)decibel->DisconnectSinks();
    (void)linear->DisconnectSinks();
}

// This test registers no logarithm blocks. A linear source then has no way to follow, and the
// scale stays linear instead of claiming a logarithm that its line does not show.
TEST_F(TCoupledScaleTest, WithoutBlocksOnlyLogarithmicSourcesFollow)
{
    const TComPtr<ISource> linear = RangeSource(-1, 1);
    TCoupledScale *scale = NewScale();
    ASSERT_TRUE(NewLine(linear.Get())->Connect(scale));
    scale->SetLogarithmic(true);
    EXPECT_FALSE(scale->Logarithmic());
    (void)linear->DisconnectSinks();
}

TEST_F(TCoupledScaleTest, DecouplingALineRenumbersTheOtherTriggerSymbols)
{
    // QPointers become null when a symbol is deleted. Entries are only appended, so made[1] and
    // made[2] keep naming the second and third symbol throughout.
    std::vector<QPointer<TFakeTriggerSymbol>> made;
    TCoupledScale::SetTriggerSymbolFactory([&made](TCoupledScale &, IChannelTrigger *trigger) {
        made.emplace_back(new TFakeTriggerSymbol(trigger));
        return made.back().data();
    });
    std::vector<TComPtr<ISource>> channels;
    TCoupledScale *scale = NewScale(TObjectPosition::opRight);
    std::vector<TSinkLine *> lines;
    for (int i = 0; i < 3; ++i) {
        auto *channel = CreateObject<TTriggerChannel>();
        channels.emplace_back(static_cast<ISource *>(channel));
        channel->SetDataTypeSI(0x80000);
        lines.push_back(NewLine(channels.back().Get()));
        ASSERT_TRUE(lines.back()->Connect(scale));
    }
    // A plain source between them gets no symbol.
    const TComPtr<ISource> plain = RangeSource(-1, 1);
    ASSERT_TRUE(NewLine(plain.Get())->Connect(scale));
    // The entries follow the order of the lines: each channel's line has the index of its symbol,
    // the plain line has -1.
    EXPECT_EQ(scale->TriggerControlIndex(), (std::vector<std::int32_t>{0, 1, 2, -1}));
    EXPECT_EQ(scale->TrigsSize(), 24) << "three symbols of width 8 side by side";

    // Parting the middle line deletes its symbol. The third symbol moves from index 2 to 1, hence
    // to x = 1 * 8, and the width falls from 24 to 2 * 8 = 16.
    ASSERT_TRUE(lines[1]->Connect(NewScale(TObjectPosition::opRight)));
    EXPECT_TRUE(made[1].isNull());
    EXPECT_EQ(scale->TriggerControlIndex(), (std::vector<std::int32_t>{0, 1, -1}));
    EXPECT_EQ(scale->TriggerSymbol(1), made[2].data());
    EXPECT_EQ(scale->TrigsSize(), 16);
    EXPECT_EQ(made[2]->x(), 8) << "the remaining symbols close up";

    for (const TComPtr<ISource> &channel : channels) {
        (void)channel->DisconnectSinks();
    }
    (void)plain->DisconnectSinks();
}

} // namespace
} // namespace kelvara
