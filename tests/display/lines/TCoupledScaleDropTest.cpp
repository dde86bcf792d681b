/*
 * Exercises what a scale accepts when something is dragged onto it and what the drop then changes.
 * A drag carries signal objects, or no object at all when the control it comes from is itself the
 * thing dragged, such as a scale container or a trigger symbol. Each test first asks through a
 * drag enter and then, where a drop matters, drops and looks at the lines, their sources and what
 * the fixture's graph recorded. The fixture keeps the sources alive for the whole test and
 * detaches their sinks at the end.
 */
#include "CoupledScaleFixture.h"
#include "display/lines/TScaleContainer.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/TObjectDragObject.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using testing::DeleteEndedScales;
using testing::RangeSource;
using testing::TCoupledScaleFixture;
using testing::TFakeTriggerSymbol;
using testing::TTriggerChannel;

// A drag of signal objects from some control, answered by a scale headless.
class TCoupledScaleDropTest : public TCoupledScaleFixture
{
protected:
    // A time graph unless a derived fixture asks for another kind; the XY tests need lines with
    // room for a second source.
    explicit TCoupledScaleDropTest(TGraphType type = gtTime)
        : TCoupledScaleFixture(type)
    {}
    // Runs before the source list and the base fixture are torn down, so the sinks are detached
    // while the sources still exist.
    ~TCoupledScaleDropTest() override
    {
        for (const TComPtr<ISource> &source : Sources) {
            (void)source->DisconnectSinks();
        }
    }

    // A source kept until the end of the test.
    ISource *Source(double frequency = 1000, std::int64_t size = 100)
    {
        // The list holds the reference. The raw pointer returned stays valid when the list grows,
        // since it points to the source and not to a slot of the list.
        Sources.push_back(RangeSource(-1, 1, u"V", frequency, size));
        return Sources.back().Get();
    }
    static TObjectDragObject Drag(std::initializer_list<ISource *> sources)
    {
        // Objects keep the order given, and a drop makes its lines in that order.
        TObjectDragObject drag;
        for (ISource *source : sources) {
            drag.Drag().AddObject(source);
        }
        return drag;
    }
    bool Enter(TCoupledScale &scale, TDragClient &from, TDragObject *object)
    {
        // The enter is the moment the scale decides; the result tells whether it would take the
        // drop.
        return scale.DragOver(from, object, {2, 2}, TDragState::dsDragEnter);
    }
    // A line coupled to `scale`, fed by a new source.
    TSinkLine *LineOn(TCoupledScale &scale)
    {
        TSinkLine *line = NewLine(Source());
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(line->Connect(&scale));
        return line;
    }

    // Neither a container nor a trigger symbol, so a drag from here is judged by its signals
    // alone.
    TPaintedControl Origin;
    std::vector<TComPtr<ISource>> Sources;
};

class TCoupledScaleDropXYTest : public TCoupledScaleDropTest
{
protected:
    TCoupledScaleDropXYTest()
        : TCoupledScaleDropTest(gtXY)
    {}
};

TEST_F(TCoupledScaleDropTest, SignalsAreTakenWhenEveryOneSuitsAndTheAnswerHoldsForTheDrag)
{
    TCoupledScale *vertical = NewScale();
    TCoupledScale *horizontal = NewScale(TObjectPosition::opBottom);
    LineOn(*vertical);
    LineOn(*horizontal);
    TObjectDragObject two = Drag({Source(), Source()});
    TObjectDragObject one = Drag({Source()});
    TObjectDragObject none;

    EXPECT_TRUE(Enter(*vertical, Origin, &two));
    EXPECT_FALSE(Enter(*vertical, Origin, &none));
    EXPECT_FALSE(Enter(*horizontal, Origin, &two)) << "one signal at a time on X";
    EXPECT_TRUE(Enter(*horizontal, Origin, &one));
    EXPECT_FALSE(Enter(*vertical, Origin, nullptr)) << "a drag of no signals";
    // Moves and the leave repeat the answer of the enter.
    Graph.Accepts = false;
    EXPECT_FALSE(Enter(*vertical, Origin, &one));
    Graph.Accepts = true;
    // The graph would accept again by now, so a fresh decision would give true. False shows that
    // the answer of the refused enter is kept.
    EXPECT_FALSE(vertical->DragOver(Origin, &one, {3, 3}, TDragState::dsDragMove));
    EXPECT_FALSE(vertical->DragOver(Origin, &one, {3, 3}, TDragState::dsDragLeave));
}

TEST_F(TCoupledScaleDropTest, DroppedSignalsBecomeNewLinesThroughLogarithmBlocksOnALogScale)
{
    // The logarithm blocks have to be in place before the scale turns logarithmic, because the
    // line already on it is then put through one. That is the single sub-object counted below.
    UseFakeLogBlocks();
    TCoupledScale *scale = NewScale();
    LineOn(*scale);
    scale->SetLogarithmic(true);
    ASSERT_EQ(Graph.SubObjects.size(), 1U);
    ISource *a = Source();
    // Already in decibels, so it must not get a logarithm block of its own.
    Sources.push_back(RangeSource(-60, 0, u"dBV"));
    ISource *decibel = Sources.back().Get();
    TObjectDragObject drag = Drag({a, decibel});

    scale->DragDrop(Origin, &drag, {2, 2});
    ASSERT_EQ(scale->GetLineCount(), 3);
    const TComPtr<ISource> shown = scale->GetLine(1)->GetSource(0);
    EXPECT_TRUE(Supports<ILog>(SourceBlock(shown.Get()).Get())) << "a linear signal";
    // Identity on both sides compares the objects themselves, since two interface pointers to one
    // object may differ.
    EXPECT_EQ(Identity(scale->GetLine(2)->GetSource(0).Get()).Get(), Identity(decibel).Get())
        << "a logarithmic signal is shown as it is";
    // One block from switching the scale and one for `a`; the decibel signal added none.
    EXPECT_EQ(Graph.SubObjects.size(), 2U);
    EXPECT_EQ(Graph.Lines.size(), 3U);
    // Whatever holds the drop placed on the scale have been released again.
    EXPECT_EQ(scale->HoldCount(), 0);
}

TEST_F(TCoupledScaleDropXYTest, DroppingOneSignalOnALineWithRoomAsksFirst)
{
    // Both answers run against the same graph, so each round makes its own scale and line and
    // clears what the graph recorded.
    for (const TModalResult answer : {mrYes, mrNo}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        TCoupledScale *scale = NewScale();
        TSinkLine *line = LineOn(*scale);
        ISource *dropped = Source();
        TObjectDragObject drag = Drag({dropped});
        testing::TScriptedDialogs dialogs;
        dialogs.Answers.push_back({answer});
        Graph.NewScaleSides.clear();

        ASSERT_TRUE(Enter(*scale, Origin, &drag));
        scale->DragDrop(Origin, &drag, {2, 2});
        EXPECT_EQ(dialogs.Messages.size(), 1U);
        // Yes puts the signal into the free place of the existing line. No makes a second line on
        // this scale, and its other coordinate gets a new scale at the bottom that still waits for
        // a source.
        if (answer == mrYes) {
            EXPECT_EQ(line->GetSourceCount(), 2);
            EXPECT_EQ(scale->GetLineCount(), 1);
        } else {
            EXPECT_EQ(line->GetSourceCount(), 1);
            ASSERT_EQ(scale->GetLineCount(), 2);
            TSinkLine *made = scale->GetLine(1);
            EXPECT_EQ(Identity(made->GetSource(0).Get()).Get(), Identity(dropped).Get());
            EXPECT_EQ(Graph.NewScaleSides, std::vector{TObjectPosition::opBottom});
            ASSERT_NE(made->CoupledScale(1), nullptr);
            EXPECT_TRUE(made->CoupledScale(1)->IsWaitingForSource());
        }
        for (const TComPtr<ISource> &source : Sources) {
            (void)source->DisconnectSinks();
        }
        // Removes this round's scales, which end once their lines have lost their sources, before
        // the next round starts.
        DeleteEndedScales();
    }
}

TEST_F(TCoupledScaleDropXYTest, AWaitingScaleTakesOnlyAMatchingSignalForItsLine)
{
    TCoupledScale *y = NewScale();
    TCoupledScale *x = NewScale(TObjectPosition::opBottom);
    TSinkLine *line = LineOn(*y);
    ASSERT_TRUE(line->Connect(x));
    // The line has a source for Y only, so its X scale has nothing to show yet.
    ASSERT_TRUE(x->IsWaitingForSource());
    // The line's own source has 100 samples at 1000 Hz. One candidate differs in the rate, one in
    // the length, and the third in neither.
    TObjectDragObject slower = Drag({Source(500)});
    TObjectDragObject longer = Drag({Source(1000, 200)});
    TObjectDragObject matching = Drag({Source()});

    EXPECT_FALSE(Enter(*x, Origin, &slower));
    EXPECT_FALSE(Enter(*x, Origin, &longer));
    EXPECT_TRUE(Enter(*x, Origin, &matching));
    // No answer is scripted, since no question is expected.
    testing::TScriptedDialogs dialogs;
    x->DragDrop(Origin, &matching, {2, 2});
    EXPECT_TRUE(dialogs.Messages.empty()) << "the waiting line takes it without asking";
    EXPECT_EQ(line->GetSourceCount(), 2);
    EXPECT_FALSE(x->IsWaitingForSource());
    EXPECT_EQ(x->SourceCount(), 1);
}

TEST_F(TCoupledScaleDropTest, AScaleDroppedFromAContainerOfTheGraphHandsOverItsLinesAndEnds)
{
    QWidget window, otherWindow;
    // Position and orientation are set together, because an inserted scale takes its container's
    // side and a drop between orientations is refused.
    const auto container = [](QWidget &parent, TObjectPosition side) {
        auto *made = new TScaleContainer(&parent);
        made->SetPosition(side);
        made->SetOrientation(side == TObjectPosition::opBottom ? TObjectOrientation::ooHorizontal
                                                               : TObjectOrientation::ooVertical);
        return made;
    };
    TScaleContainer *left = container(window, TObjectPosition::opLeft);
    TScaleContainer *right = container(window, TObjectPosition::opRight);
    TScaleContainer *bottom = container(window, TObjectPosition::opBottom);
    TScaleContainer *elsewhere = container(otherWindow, TObjectPosition::opLeft);
    TCoupledScale *dragged = NewScale();
    TCoupledScale *target = NewScale();
    left->InsertScale(dragged);
    right->InsertScale(target);
    bottom->InsertScale(NewScale(TObjectPosition::opBottom));
    EXPECT_EQ(target->Position(), TObjectPosition::opRight) << "a scale takes its container's side";
    const std::vector<TSinkLine *> lines{LineOn(*dragged), LineOn(*dragged)};
    LineOn(*target);
    TCoupledScale *foreign = NewScale();
    elsewhere->InsertScale(foreign);
    // Gives the scale in the other window a line as well, so that the refusal below cannot come
    // from an empty scale.
    LineOn(*foreign);

    EXPECT_FALSE(Enter(*target, *elsewhere, nullptr)) << "another graph's container";
    EXPECT_FALSE(Enter(*target, *bottom, nullptr)) << "another orientation";
    EXPECT_FALSE(Enter(*target, *right, nullptr)) << "the scale itself";
    // The container passes for the scale in it: no drag object is given, and the scale is found
    // through the control the drag comes from.
    ASSERT_TRUE(Enter(*target, *left, nullptr));

    // Follows the scale being given up and turns null once it is deleted.
    const QPointer<TCoupledScale> watch(dragged);
    target->DragDrop(*left, nullptr, {2, 2});
    // Its own line plus the two handed over.
    EXPECT_EQ(target->GetLineCount(), 3);
    for (TSinkLine *line : lines) {
        EXPECT_EQ(line->CoupledScale(0), target);
    }
    // A scale without lines is not deleted within the drop itself, so the ended ones are cleared
    // here before the pointer is checked.
    DeleteEndedScales();
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(left->ScaleCount(), 0);
}

TEST_F(TCoupledScaleDropTest, ATriggerSymbolOfAnotherChannelIsTaken)
{
    std::vector<QPointer<TFakeTriggerSymbol>> made;
    // Stands in for the real symbols and records each one made, so that the test can reach the
    // symbol the scale created for its own line.
    TCoupledScale::SetTriggerSymbolFactory([&made](TCoupledScale &, IChannelTrigger *trigger) {
        made.emplace_back(new TFakeTriggerSymbol(trigger));
        return made.back().data();
    });
    const auto channel = [this] {
        auto *created = CreateObject<TTriggerChannel>();
        Sources.emplace_back(static_cast<ISource *>(created));
        created->SetDataTypeSI(0x80000);
        return created;
    };
    TTriggerChannel *shown = channel();
    TTriggerChannel *other = channel();
    TCoupledScale *scale = NewScale();
    ASSERT_TRUE(NewLine(shown)->Connect(scale));
    // A line without a trigger: it adds no symbol and leaves the trigger line as the only target.
    LineOn(*scale);
    ASSERT_EQ(made.size(), 1U);
    TFakeTriggerSymbol foreign(other);

    EXPECT_FALSE(Enter(*scale, *made.front(), nullptr)) << "its own symbol";
    EXPECT_TRUE(Enter(*scale, foreign, nullptr));
    // The symbols keep to the scale's edge that faces the graph (its right edge on the left).
    Parent.show();
    const std::int32_t x = made.front()->x();
    scale->resize(scale->width() + 10, scale->height());
    // Ten pixels wider moves the right edge by ten, and the symbol with it.
    EXPECT_EQ(made.front()->x(), x + 10);
    // A second line with a trigger leaves no single target.
    ASSERT_TRUE(NewLine(other)->Connect(scale));
    // The same drag was taken above; only the second trigger line has been added since.
    EXPECT_FALSE(Enter(*scale, foreign, nullptr));
}

} // namespace
} // namespace kelvara
