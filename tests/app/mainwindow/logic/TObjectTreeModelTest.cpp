/*
 * Checks the model behind an object tree without a view on screen: the tests put signals,
 * instruments and generators into a TObjectTreeModel, then read its nodes, its selection and what
 * a recording listener was told. The fixture keeps the signals made for a test alive and cuts
 * their connections at the end. The drag tests share one path: DragOver says whether a node takes
 * the objects and remembers that answer for the node, Drop acts on the remembered answer, and
 * EndDrag forgets it. A test that asks the same node about other objects therefore calls EndDrag
 * in between.
 */
#include "app/mainwindow/logic/TObjectTreeModel.h"

#include "foundation/IJXObject.h"
#include "generator/model/IFGSettings.h"
#include "instruments/combi/TCombiHW.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/demo/TDemoHW.h"
#include "signals/ProcessingTestSupport.h"
#include "signals/SignalFlags.h"
#include "signals/SourceDataTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using signal_test::TDeviceSource;
using signal_test::TTestSink;
using signal_test::TTestSource;

// Records what a view of the tree would be told.
class TListenerLog final : public TObjectTreeListener
{
public:
    // The Begin calls alone write to Log, so an insert or a remove is one entry, and the log does
    // not show whether the matching End call followed.
    void BeginInsert(TObjectTreeNode *parent, std::int32_t row) override
    {
        Log.push_back("insert " + Name(parent) + " " + std::to_string(row));
    }
    void EndInsert() override {}
    void BeginRemove(TObjectTreeNode *parent, std::int32_t row) override
    {
        Log.push_back("remove " + Name(parent) + " " + std::to_string(row));
    }
    void EndRemove() override {}
    // Keeps the pointer instead of a name, so that a test can look for one certain node. Changes
    // stay out of Log, which some tests compare as a whole.
    void NodeChanged(TObjectTreeNode *node) override { Changed.push_back(node); }
    void ExpandNode(TObjectTreeNode *node) override { Log.push_back("expand " + Name(node)); }

    // Tells the kind of a node, not which one it is: "insert group 0" is a first child below some
    // group, and a null parent reads as "top".
    static std::string Name(const TObjectTreeNode *node)
    {
        return node == nullptr ? "top" : node->IsGroup() ? "group" : "object";
    }
    std::vector<std::string> Log;
    std::vector<TObjectTreeNode *> Changed;
};

// A sink that cannot be copied: it makes no instance of its own class.
class TUncopyableSink : public TTestSink
{
protected:
    // The caller gets a working sink and not null, so only the class of the new object shows that
    // it is no true copy.
    TCustomSignal *NewInstance() const override { return CreateObject<TTestSink>(); }
};

struct TObjectTreeModelTest : test::DemoScopeFixture
{
    TObjectTreeModelTest() { Model.SetListener(&Listener); }
    // Runs before the members are destroyed, so each source lets go of its sinks while the signals
    // still exist. Objects that are no ISource are passed over.
    ~TObjectTreeModelTest() override
    {
        for (const TComPtr<IInterface> &signal : Signals) {
            if (const TComPtr<ISource> source = Query<ISource>(signal.Get())) {
                (void)source->DisconnectSinks();
            }
        }
    }

    // Signals takes its reference before the raw pointer goes back, so the object lives at least
    // until that entry is erased or the fixture ends. The caller gets a pointer to use, not to
    // own.
    template <class T, class... A>
    T *Make(A &&...args)
    {
        T *signal = CreateObject<T>(std::forward<A>(args)...);
        Signals.emplace_back(signal->Self());
        return signal;
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // model goes while its listener and the signals it shows are still there.
    std::vector<TComPtr<IInterface>> Signals;
    TListenerLog Listener;
    TObjectTreeModel Model;
};

TEST_F(TObjectTreeModelTest, TheDemonstrationScopeStandsUnderTheInstrumentsWithItsChannels)
{
    MakeScope(u"CS31");
    TObjectTreeNode *node = Model.Add(Scope->Self());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent, Model.InstrumentNode());
    EXPECT_EQ(node->Caption, Scope->GetName(1, TNameFlags::FromBits(27)));
    ASSERT_EQ(node->Children.size(), static_cast<std::size_t>(Scope->GetChannelCount()));
    for (std::int32_t i = 0; i < Scope->GetChannelCount(); ++i) {
        // Child i must stand for channel i, so this checks the order of the children as well as
        // their presence.
        EXPECT_EQ(Model.FindNodeOf(Scope->GetChannel(i).Get()), node->Children[i].get());
        // A fresh demonstration scope has not measured: its channels are off and cannot be
        // switched on in the current settings, so they grey out.
        EXPECT_TRUE(node->Children[i]->Disabled) << i;
    }
    EXPECT_TRUE(Model.InstrumentNode()->Expanded);
    EXPECT_TRUE(node->Expanded);
    EXPECT_EQ(Model.FindNodeOf(Scope->Self()), node);
    EXPECT_EQ(Model.FindNodeOf(nullptr), nullptr);
    // The scope's own row is told before anything else. The groups leave no entry ahead of it,
    // which would read "insert top", so they stood in the tree before the listener was set.
    EXPECT_EQ(Listener.Log.front(), "insert group 0");
}

// The start-up switches channels on after the scope joined the tree; the measurement that
// follows brings the change into the current settings, which the tree follows whatever else
// changed with it.
TEST_F(TObjectTreeModelTest, AChannelThatMeasuresIsNoLongerGreyed)
{
    MakeScope(u"CS31");
    TObjectTreeNode *node = Model.Add(Scope->Self());
    ASSERT_GE(node->Children.size(), 2U);
    // Both node pointers are read again after the measurement, so the tree has to update these
    // nodes in place; building new ones would leave the pointers dangling.
    TObjectTreeNode *measuring = node->Children[0].get();
    TObjectTreeNode *off = node->Children[1].get();
    ASSERT_TRUE(measuring->Disabled);
    ChannelSettings(0).SetEnabled(true);
    ChannelSettings(1).SetEnabled(false);
    // Adding the scope may have reported changes already. Only those that come with the
    // measurement shall count below.
    Listener.Changed.clear();
    ASSERT_EQ(Instrument().Put(instrument_index::MeasureCount, 1), S_OK);
    Loop.AdvanceTime(1000);

    // Makes sure that the scope itself took over the new setting. Without this check a scope that
    // did not measure would look like a tree that failed to follow.
    const TComPtr<IChannelSettings> current = Scope->GetChannel(0)->GetCurrentChannelSettings();
    ASSERT_TRUE(current->GetEnabled());
    EXPECT_FALSE(measuring->Disabled);
    EXPECT_NE(std::find(Listener.Changed.begin(), Listener.Changed.end(), measuring),
              Listener.Changed.end())
        << "the view is told to draw the channel anew";
    // The channel switched off stays grey: the demonstration scope's current settings do not
    // let it be switched on.
    EXPECT_TRUE(off->Disabled);
}

// Follows two objects from joining to leaving. The source is selected before it goes, so the model
// has to take its node out of the selection too and not only out of the group.
TEST_F(TObjectTreeModelTest, ObjectsGoUnderTheGroupOfTheirKindAndLeaveWhenTheyHide)
{
    TTestSource *source = Make<TTestSource>();
    TTestSink *sink = Make<TTestSink>();
    TObjectTreeNode *sourceNode = Model.Add(source->Self());
    TObjectTreeNode *sinkNode = Model.Add(sink->Self());
    EXPECT_EQ(sourceNode->Parent, Model.SourceNode());
    EXPECT_EQ(sinkNode->Parent, Model.SinkNode());
    EXPECT_TRUE(Model.SinkNode()->Expanded) << "a node without children expands its parent";
    EXPECT_EQ(Model.Add(static_cast<IInterface *>(nullptr)), nullptr);

    Model.SetSelection({sourceNode});
    Listener.Log.clear();
    // The source was made first, so the front entry is its reference. It goes before Free, which
    // leaves the fixture's destructor nothing to ask of an object that is gone.
    Signals.erase(Signals.begin());
    source->Free();
    EXPECT_TRUE(Model.SourceNode()->Children.empty());
    EXPECT_TRUE(Model.Selection().empty());
    // Comparing the whole log shows that the view hears of one removal, at row 0 of the group, and
    // of no other insert, remove or expansion.
    EXPECT_EQ(Listener.Log, std::vector<std::string>{"remove group 0"});
}

TEST_F(TObjectTreeModelTest, AnOwningTreeHidesTheObjectOfANodeItDeletes)
{
    // A model of its own is used here, since the fixture's model is made without ownsObjects. The
    // sink never joins the tree, so it can lose its source only through what happens to the
    // source.
    TObjectTreeModel owning(/*ownsObjects=*/true);
    TTestSource *source = Make<TTestSource>();
    TTestSink *sink = Make<TTestSink>();
    (void)sink->ConnectSource(source);
    owning.DeleteNode(owning.Add(source->Self()));
    // The hidden source let go of its sink.
    EXPECT_EQ(sink->GetSourceCount(), 0);
}

// A sink with one free place takes the first source itself; for the second one the drop makes
// another sink of the same class. The order of the dragged objects thus decides which source gets
// the original.
TEST_F(TObjectTreeModelTest, TwoSourcesDroppedOnAOneSourceSinkConnectItAndACopy)
{
    TTestSource *first = Make<TTestSource>();
    TTestSource *second = Make<TTestSource>();
    TTestSink *meter = Make<TTestSink>();
    TObjectTreeNode *meterNode = Model.Add(meter->Self());
    Model.SetSelection({Model.SourceNode(), Model.Add(first->Self()), Model.Add(second->Self())});
    const std::vector<TComPtr<IInterface>> dragged = Model.DragObjects();
    ASSERT_EQ(dragged.size(), 2U) << "group nodes are not dragged";

    // Neither a group node nor the node of a source takes sources, even though the same objects
    // are welcome on the meter.
    EXPECT_FALSE(Model.DragOver(Model.SinkNode(), dragged));
    EXPECT_FALSE(Model.DragOver(Model.FindNodeOf(first->Self()), dragged));
    EXPECT_TRUE(Model.DragOver(meterNode, dragged));
    EXPECT_TRUE(Model.Drop(dragged));

    ASSERT_EQ(meter->GetSourceCount(), 1);
    // One object can be reached through different interface pointers, so the two sides are
    // compared by Identity and not by their raw addresses.
    EXPECT_EQ(Identity(meter->GetSource(0).Get()), Identity(first->Self()));
    ASSERT_EQ(second->GetSinkCount(), 1);
    const TComPtr<ISink> copy = second->GetSink(0);
    EXPECT_NE(Identity(copy.Get()), Identity(meter->Self()));
    EXPECT_NE(dynamic_cast<TTestSink *>(copy.Get()), nullptr);

    // The meter is full now; the remembered answer holds until the node changes.
    EXPECT_FALSE(Model.Drop(dragged)) << "a drop clears the remembered test";
    // This answer is worked out afresh after the drop. One source alone was no problem before, but
    // the meter's single place is now taken.
    EXPECT_FALSE(Model.DragOver(meterNode, {dragged.front()}));
}

// The drag is accepted all the same, as the failure shows only when the copy is made. Drop still
// returns true because the first source did connect; the second is left without a sink and not
// tied to the wrong one.
TEST_F(TObjectTreeModelTest, ACopyThatCannotBeMadeLeavesItsSourceUnconnected)
{
    TTestSource *first = Make<TTestSource>();
    TTestSource *second = Make<TTestSource>();
    TUncopyableSink *meter = Make<TUncopyableSink>();
    TObjectTreeNode *meterNode = Model.Add(meter->Self());
    const std::vector<TComPtr<IInterface>> dragged{TComPtr<IInterface>(first->Self()),
                                                   TComPtr<IInterface>(second->Self())};
    ASSERT_TRUE(Model.DragOver(meterNode, dragged));
    EXPECT_TRUE(Model.Drop(dragged));
    EXPECT_EQ(meter->GetSourceCount(), 1);
    EXPECT_EQ(second->GetSinkCount(), 0);
}

TEST_F(TObjectTreeModelTest, ASinkTakesOnlySourcesThatFitBothWays)
{
    TTestSource *source = Make<TTestSource>();
    TTestSink *sink = Make<TTestSink>();
    // With room for three sources a refusal below cannot come from a full sink.
    sink->SetMaxSourceCount(3);
    TObjectTreeNode *sinkNode = Model.Add(sink->Self());
    // A second node is needed to leave the first one and come back, which is how the remembered
    // answer is renewed without EndDrag.
    TObjectTreeNode *other = Model.Add(Make<TTestSink>()->Self());
    const std::vector<TComPtr<IInterface>> dragged{TComPtr<IInterface>(source->Self())};

    // The steps from here: the source refuses, so sinkNode answers no. The source then agrees, but
    // sinkNode repeats its old no. Moving over the other node asks anew and gives yes, and going
    // back to sinkNode asks once more and now gives yes as well.
    source->Refuse = true;
    EXPECT_FALSE(Model.DragOver(sinkNode, dragged));
    source->Refuse = false;
    EXPECT_FALSE(Model.DragOver(sinkNode, dragged)) << "the same node keeps its answer";
    EXPECT_TRUE(Model.DragOver(other, dragged));
    EXPECT_TRUE(Model.DragOver(sinkNode, dragged));
    EXPECT_FALSE(Model.DragOver(other, {TComPtr<IInterface>(sink->Self())})) << "no source";
    EXPECT_FALSE(Model.DragOver(sinkNode, {}));
    Model.EndDrag();
    EXPECT_FALSE(Model.Drop(dragged));
}

TEST_F(TObjectTreeModelTest, OscilloscopesDroppedOnACombinedInstrumentJoinIt)
{
    std::vector<TComPtr<IInterface>> scopes;
    for (int i = 0; i < 3; ++i) {
        scopes.emplace_back(CreateObject<TDemoHW>(WideString(u"CS31"))->Self());
    }
    auto *combi = CreateObject<TCombiHW>();
    const TComPtr<IInterface> combiHold(combi->Self());
    // Two scopes join directly and the third is kept back for the drop, which takes the count from
    // 2 to 3.
    std::vector<TComPtr<IInterface>> pair{scopes[0], scopes[1]};
    ASSERT_TRUE(combi->AddMultiple(pair));
    TObjectTreeNode *node = Model.Add(combi->Self());
    ASSERT_NE(node, nullptr);

    const TComPtr<IInterface> notAScope(Make<TTestSource>()->Self());
    // One unfit object spoils the whole drag: scopes[2] is refused here in company and accepted
    // alone two steps later.
    EXPECT_FALSE(Model.DragOver(node, {scopes[2], notAScope}));
    Model.EndDrag();
    ASSERT_TRUE(Model.DragOver(node, {scopes[2]}));
    EXPECT_TRUE(Model.Drop({scopes[2]}));
    EXPECT_EQ(combi->GetInstrumentCount(), 3);
}

TEST_F(TObjectTreeModelTest, ARecordingDroppedOnAGeneratorBecomesItsArbitraryWaveform)
{
    signal_test::TUnitTextsScope units;
    TDemoFG *generator = CreateObject<TDemoFG>(u"CS31");
    const TComPtr<IInterface> generatorHold = generator->Self();
    TObjectTreeNode *node = Model.Add(generator->Self());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent, Model.GeneratorNode());
    // These settings are fetched before the drop and read again after it, so the drop has to
    // change this very object. The check that the type is not arbitrary yet keeps the last line of
    // the test from passing by itself.
    TComPtr<IFGSettings> settings;
    generator->GetCurrent(settings);
    ASSERT_NE(settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);

    // One full period of a triangle in eight samples, which lasts 8 microseconds at the sample
    // frequency of 1e6 set below.
    const std::vector<double> samples{0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5};
    // The recordings made here differ in their domain alone, so nothing but the domain can explain
    // why the spectrum is refused.
    auto recording = [&](TDomain domain) {
        TDeviceSource *source = Make<TDeviceSource>();
        source->SetSampleFrequency(1e6);
        source->SetSamples<double>(dtFloat64, samples);
        source->SetDomain(domain);
        return TComPtr<IInterface>(source->Self());
    };
    const TComPtr<IInterface> spectrum = recording(TDomain::dmFrequency);
    const TComPtr<IInterface> empty(Make<TDeviceSource>()->Self());
    const TComPtr<IInterface> wave = recording(TDomain::dmTime);
    struct Case
    {
        const char *name;
        std::vector<TComPtr<IInterface>> dragged;
        bool accepted;
    };
    const Case cases[] = {
        {"frequency domain", {spectrum}, false},
        {"no data", {empty}, false},
        {"two recordings", {wave, wave}, false},
        {"one time-domain recording", {wave}, true},
    };
    // The accepted case has to stay last. The loop ends without EndDrag, so its remembered yes is
    // what lets the Drop below go through.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model.EndDrag();
        EXPECT_EQ(Model.DragOver(node, c.dragged), c.accepted);
    }
    EXPECT_TRUE(Model.Drop({wave}));
    EXPECT_EQ(settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);
}

// The alias is set on the object and the model is not called, so the new caption can only come
// from the model listening to its objects.
TEST_F(TObjectTreeModelTest, ANodeFollowsTheNameOfItsObject)
{
    TTestSource *source = Make<TTestSource>();
    TObjectTreeNode *node = Model.Add(source->Self());
    const TComPtr<IJXObject> jx = Query<IJXObject>(source->Self());
    jx->SetAlias(u"Probe B");
    EXPECT_EQ(node->Caption, jx->GetName(1, TNameFlags::FromBits(27)));
    // The comparison above would also hold if neither side knew the alias; this line shows that it
    // really is in the caption.
    EXPECT_NE(node->Caption.find(u"Probe B"), WideString::npos);
}

TEST_F(TObjectTreeModelTest, ABlocksOutputsStandBelowItInOutputOrder)
{
    using signal_test::TTestMIMO;
    TTestMIMO *block = Make<TTestMIMO>(2, TMimoMode::mmAllToAll, /*variable=*/true);
    TObjectTreeNode *node = Model.Add(block->Self());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent, Model.MIMONode());
    // Gives one flag for each child, true where child i is the object of output i. Comparing the
    // list with {true, true} therefore checks the number of children and their order in one go.
    const auto outputsShown = [&] {
        std::vector<bool> same;
        for (std::size_t i = 0; i < node->Children.size(); ++i) {
            same.push_back(Identity(node->Children[i]->Object.Get())
                           == Identity(block->GetOutput(static_cast<std::int32_t>(i)).Get()));
        }
        return same;
    };
    EXPECT_EQ(outputsShown(), (std::vector<bool>{true, true}));

    // New outputs at the front and in the middle go to their places; removed ones go.
    block->Add({}, 0);
    block->Add({}, 2);
    EXPECT_EQ(outputsShown(), (std::vector<bool>{true, true, true, true}));
    // With A and B as the first two outputs, the order is now new, A, new, B. Removing index 1
    // takes out A, so a node from the middle has to go and the ones after it move up.
    block->Remove(1);
    EXPECT_EQ(outputsShown(), (std::vector<bool>{true, true, true}));

    // A block with one fixed output stands for it: no child.
    TObjectTreeNode *single = Model.Add(Make<TTestMIMO>(1)->Self());
    EXPECT_TRUE(single->Children.empty());
}

// A block of one fixed output shows no node for it, so its own node stands for the output
// wherever it drops: on sinks and on other blocks, with their tests, but never onto itself or
// onto what feeds it. A block whose outputs have nodes of their own is no source.
TEST_F(TObjectTreeModelTest, ABlockOfOneFixedOutputDragsAsThatOutput)
{
    using signal_test::TTestMIMO;
    TTestSource *channel = Make<TTestSource>();
    TTestMIMO *gain = Make<TTestMIMO>(1);
    TTestMIMO *average = Make<TTestMIMO>(1);
    TTestMIMO *resample = Make<TTestMIMO>(1);
    TTestMIMO *twoOutputs = Make<TTestMIMO>(2);
    // It has one output just as gain has, so the difference between the two cases lies in the
    // variable count and not in the number.
    TTestMIMO *variable = Make<TTestMIMO>(1, TMimoMode::mmAllToAll, /*variable=*/true);
    TTestMIMO *noOutput = Make<TTestMIMO>(0);
    TTestSink *meter = Make<TTestSink>();
    TTestSink *full = Make<TTestSink>();
    // The wiring is channel to gain, gain to average, and channel to full. It gives the cases
    // below a block that feeds another one and a sink whose only place is taken.
    ASSERT_EQ(gain->ConnectSource(channel), ConnectDone);
    ASSERT_EQ(average->ConnectSource(gain->GetOutput(0).Get()), ConnectDone);
    ASSERT_EQ(full->ConnectSource(channel), ConnectDone);
    TObjectTreeNode *gainNode = Model.Add(gain->Self());
    TObjectTreeNode *averageNode = Model.Add(average->Self());
    TObjectTreeNode *resampleNode = Model.Add(resample->Self());
    TObjectTreeNode *meterNode = Model.Add(meter->Self());
    TObjectTreeNode *fullNode = Model.Add(full->Self());
    ASSERT_TRUE(gainNode->Children.empty() && averageNode->Children.empty());
    const auto drag = [](auto *signal) { return TComPtr<IInterface>(signal->Self()); };
    // The output is dragged here in its own right. Its block is refused, as it could not say which
    // of the two outputs is meant.
    const TComPtr<IInterface> firstOfTwo(twoOutputs->GetOutput(0).Get());

    struct Case
    {
        const char *name;
        std::vector<TComPtr<IInterface>> dragged;
        TObjectTreeNode *onto;
        bool accepted;
    };
    // Two of the refusals on blocks have different reasons. Average onto gain would close a loop,
    // since gain feeds average; gain onto average would only repeat a connection that exists.
    const Case cases[] = {
        {"gain onto the meter", {drag(gain)}, meterNode, true},
        {"average onto another block", {drag(average)}, resampleNode, true},
        {"gain and channel onto the meter", {drag(gain), drag(channel)}, meterNode, true},
        {"gain onto a full sink", {drag(gain)}, fullNode, false},
        {"gain onto itself", {drag(gain)}, gainNode, false},
        {"average onto the gain that feeds it", {drag(average)}, gainNode, false},
        {"gain onto the average it feeds already", {drag(gain)}, averageNode, false},
        {"a block of two outputs", {drag(twoOutputs)}, meterNode, false},
        {"one of its outputs", {firstOfTwo}, meterNode, true},
        {"a block of a variable output count", {drag(variable)}, meterNode, false},
        {"a block without an output", {drag(noOutput)}, meterNode, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model.EndDrag();
        EXPECT_EQ(Model.DragOver(c.onto, c.dragged), c.accepted);
    }

    // gain -> meter and average -> resample, dropped in the tree alone.
    Model.EndDrag();
    ASSERT_TRUE(Model.DragOver(meterNode, {drag(gain)}));
    EXPECT_TRUE(Model.Drop({drag(gain)}));
    ASSERT_EQ(meter->GetSourceCount(), 1);
    // The meter must be connected to the output and not to the block, whose node was the one
    // dragged.
    EXPECT_EQ(meter->GetSource(0).Get(), gain->GetOutput(0).Get());
    ASSERT_TRUE(Model.DragOver(resampleNode, {drag(average)}));
    EXPECT_TRUE(Model.Drop({drag(average)}));
    ASSERT_EQ(resample->GetSourceCount(), 1);
    EXPECT_EQ(resample->GetSource(0).Get(), average->GetOutput(0).Get());

    // The outputs of the blocks are not in Signals, so the fixture's destructor does not reach
    // their connections, and they are cut from the side of the sinks. The raw pointers outlive the
    // Query results because Signals still holds the objects.
    for (ISink *sink : {Query<ISink>(gain->Self()).Get(),
                        Query<ISink>(average->Self()).Get(),
                        Query<ISink>(resample->Self()).Get(),
                        static_cast<ISink *>(meter),
                        static_cast<ISink *>(full)}) {
        (void)sink->DisconnectSources();
    }
}

// A press starts a drag only on an object node that it left selected: a greyed node cannot
// be selected, and the drag would carry what was selected before.
TEST_F(TObjectTreeModelTest, ADragStartsOnlyFromASelectedObjectNode)
{
    TObjectTreeNode *source = Model.Add(Make<TTestSource>()->Self());
    TObjectTreeNode *greyed = Model.Add(Make<TTestSource>()->Self());
    // Greyed by hand, so that the node differs from the first source in this flag alone.
    greyed->Disabled = true;
    TObjectTreeNode *other = Model.Add(Make<TTestSink>()->Self());
    struct Case
    {
        const char *name;
        std::vector<TObjectTreeNode *> selection;
        const TObjectTreeNode *pressed;
        bool starts;
    };
    // Being in the selection is not enough: a greyed node and a group node are refused even when
    // the selection was set to just them.
    const Case cases[] = {
        {"selected object node", {source}, source, true},
        {"one of several selected", {other, source}, source, true},
        {"greyed node, another selected", {source}, greyed, false},
        {"greyed node in the selection", {greyed}, greyed, false},
        {"node not selected", {other}, source, false},
        {"group node", {Model.SourceNode()}, Model.SourceNode(), false},
        {"no node", {source}, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model.SetSelection(c.selection);
        EXPECT_EQ(Model.CanStartDrag(c.pressed), c.starts);
    }
}

// Editing works in the other direction from a change of alias: the new caption is written to the
// node and reaches the object as its alias. The node of a sink and the group of the sources stay
// fixed.
TEST_F(TObjectTreeModelTest, OnlySourceCaptionsAreEditedAndBecomeTheAlias)
{
    TTestSource *source = Make<TTestSource>();
    TObjectTreeNode *sourceNode = Model.Add(source->Self());
    TObjectTreeNode *sinkNode = Model.Add(Make<TTestSink>()->Self());
    EXPECT_TRUE(Model.CanEdit(sourceNode));
    EXPECT_FALSE(Model.CanEdit(sinkNode));
    EXPECT_FALSE(Model.CanEdit(Model.SourceNode()));

    Model.SetNewCaption(sourceNode, u"Probe A");
    EXPECT_EQ(sourceNode->Caption, u"Probe A");
    EXPECT_EQ(Query<IJXObject>(source->Self())->GetAlias(), u"Probe A");

    // This switch is for the whole model, so a node that could be edited a moment ago no longer
    // can.
    Model.SetEditable(false);
    EXPECT_FALSE(Model.CanEdit(sourceNode));
}

TEST_F(TObjectTreeModelTest, AClickGivesTheHelpContextOfWhatIsSelected)
{
    TObjectTreeNode *source = Model.Add(Make<TTestSource>()->Self());
    TObjectTreeNode *sink = Model.Add(Make<TTestSink>()->Self());
    struct Case
    {
        const char *name;
        std::vector<TObjectTreeNode *> selection;
        std::int32_t helpContext;
    };
    // A group selected alone has its own help context. The value 40 is the answer both for several
    // nodes and for an empty selection.
    const Case cases[] = {
        {"sinks group", {Model.SinkNode()}, 656},
        {"instruments group", {Model.InstrumentNode()}, 39},
        {"two nodes", {source, sink}, 40},
        {"nothing", {}, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model.SetSelection(c.selection);
        EXPECT_EQ(Model.ClickHelpContext(), c.helpContext);
    }
}

TEST_F(TObjectTreeModelTest, ColoursAndCaptionsOfTheGroups)
{
    TObjectTreeNode *source = Model.Add(Make<TTestSource>()->Self());
    // The value -1 means that no colour was set, and a null node gives the same.
    EXPECT_EQ(Model.GetColor(source), -1);
    Model.SetColor(source, 0xFF);
    EXPECT_EQ(Model.GetColor(source), 0xFF);
    EXPECT_EQ(Model.GetColor(nullptr), -1);
    // The images are listed in the order of Groups(), so a change to that order needs the same
    // change here.
    const std::array<std::int32_t, 5> images{8, 6, 10, 7, 9};
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(Model.Groups()[i]->ImageIndex, images[i]);
        EXPECT_FALSE(Model.Groups()[i]->Caption.empty());
    }
}

} // namespace
} // namespace kelvara
