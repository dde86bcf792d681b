/*
 * Checks how the object tree reacts to the mouse and keyboard: which popup it opens, which node a
 * click acts on and which hint is shown. All three are asked through free functions that take the
 * tree model and the node under the pointer, null meaning empty space. Popup and click also depend
 * on the model's selection, so those tests set it before each question. The fixture fills the
 * model with one scope, one generator, one source and one sink.
 */
#include "app/mainwindow/logic/ObjectTreePopup.h"

#include "app/mainwindow/logic/TObjectTreeModel.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "signals/SignalTestSupport.h"

#include <array>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TTestSink;
using signal_test::TTestSource;

// Built anew for each test, so a selection set in one test can't reach another. The node pointers
// come from Model and are used only while it exists.
struct ObjectTreePopupTest : test::DemoScopeFixture
{
    ObjectTreePopupTest()
    {
        // Comes first, because ScopeHold is added to the model below.
        MakeScope(u"CS31");
        Generator = CreateObject<TDemoFG>(u"CS31")->Self();
        Source = CreateObject<TTestSource>()->Self();
        Sink = CreateObject<TTestSink>()->Self();
        ScopeNode = Model.Add(ScopeHold.Get());
        GeneratorNode = Model.Add(Generator.Get());
        SourceNode = Model.Add(Source.Get());
        SinkNode = Model.Add(Sink.Get());
    }
    // Joins two texts through LetteredList, so the hint test checks which texts are chosen and in
    // which order, not how the list is lettered.
    static WideString Lettered(std::uint32_t a, std::uint32_t b)
    {
        const std::array<WideString, 2> items{UITexts.GetItem(a), UITexts.GetItem(b)};
        return LetteredList(items);
    }

    TComPtr<IInterface> Generator;
    TComPtr<IInterface> Source;
    TComPtr<IInterface> Sink;
    // Declared after the objects it shows, so it is destroyed before their references are
    // released.
    TObjectTreeModel Model;
    TObjectTreeNode *ScopeNode = nullptr;
    TObjectTreeNode *GeneratorNode = nullptr;
    TObjectTreeNode *SourceNode = nullptr;
    TObjectTreeNode *SinkNode = nullptr;
};

// A single selected group chooses its own popup, even when no node was clicked, as with the
// processing group opened by key. Several selected groups give the object menu although the
// clicked node is a group. With nothing selected the clicked node decides, and empty space offers
// everything that can be added.
TEST_F(ObjectTreePopupTest, TheClickedNodeAndTheSelectionChooseThePopup)
{
    struct TCase
    {
        const char *Name;
        std::vector<TObjectTreeNode *> Selection;
        TObjectTreeNode *Clicked;
        TTreePopupKind Kind;
        std::u16string_view Trace;
        // -1 goes with the popup that adds all kinds. Sources, sinks and processing have 1, 2 and
        // 3, and the popups that aren't add menus have 0.
        std::int32_t AddKind;
    };
    const TCase cases[] = {
        {"empty space, nothing selected", {}, nullptr, TTreePopupKind::tpAddAll, u"Default", -1},
        {"instruments group",
         {Model.InstrumentNode()},
         Model.InstrumentNode(),
         TTreePopupKind::tpInstruments,
         u"Instruments",
         0},
        {"generators group",
         {Model.GeneratorNode()},
         Model.GeneratorNode(),
         TTreePopupKind::tpGenerators,
         u"Generators",
         0},
        {"sources group",
         {Model.SourceNode()},
         Model.SourceNode(),
         TTreePopupKind::tpAddSources,
         u"Sources",
         1},
        {"processing group by key",
         {Model.MIMONode()},
         nullptr,
         TTreePopupKind::tpAddProcessing,
         u"IOs",
         3},
        {"sinks group",
         {Model.SinkNode()},
         Model.SinkNode(),
         TTreePopupKind::tpAddSinks,
         u"Sinks",
         2},
        {"one object", {SourceNode}, SourceNode, TTreePopupKind::tpObjectMenu, u"", 0},
        {"two groups",
         {Model.SourceNode(), Model.SinkNode()},
         Model.SinkNode(),
         TTreePopupKind::tpObjectMenu,
         u"",
         0},
        {"a node clicked without selection", {}, SinkNode, TTreePopupKind::tpObjectMenu, u"", 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases share one model, so each replaces the selection the last one left.
        Model.SetSelection(c.Selection);
        const TTreePopupChoice choice = ChooseTreePopup(Model, c.Clicked);
        EXPECT_EQ(choice.Kind, c.Kind);
        EXPECT_EQ(choice.Trace, c.Trace);
        EXPECT_EQ(choice.AddKind, c.AddKind);
    }
}

// A left click acts on the node under the pointer: only when the click left that node the one
// selected does it act, and only a group of the add menus opens its popup.
TEST_F(ObjectTreePopupTest, AClickActsOnTheNodeUnderThePointer)
{
    struct TCase
    {
        const char *Name;
        // The selection as it stands after the press, not before it.
        std::vector<TObjectTreeNode *> Selection;
        TObjectTreeNode *Clicked;
        bool Acts;
        bool OpensPopup;
    };
    const TCase cases[] = {
        {"the sinks group", {Model.SinkNode()}, Model.SinkNode(), true, true},
        {"the sources group", {Model.SourceNode()}, Model.SourceNode(), true, true},
        {"the processing group", {Model.MIMONode()}, Model.MIMONode(), true, true},
        {"the instruments group", {Model.InstrumentNode()}, Model.InstrumentNode(), true, false},
        {"an object", {ScopeNode}, ScopeNode, true, false},
        // The press on a node that cannot be selected leaves the last selection.
        {"a greyed node after the sinks group", {Model.SinkNode()}, SinkNode, false, false},
        {"empty space after the sinks group", {Model.SinkNode()}, nullptr, false, false},
        {"the sinks group among several",
         {Model.SinkNode(), SinkNode},
         Model.SinkNode(),
         false,
         false},
        {"nothing selected", {}, Model.SinkNode(), false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Model.SetSelection(c.Selection);
        // Acting and opening a popup are separate answers: the instruments group and an object are
        // click targets, yet neither opens a popup.
        EXPECT_EQ(ClickTarget(Model, c.Clicked), c.Acts ? c.Clicked : nullptr);
        EXPECT_EQ(ClickOpensPopup(Model, c.Clicked), c.OpensPopup);
    }
}

// Empty space and the three groups that can be added to share one text. Scope and source get the
// same two lettered hints, while the generator differs in the first. The sink has just one hint,
// which is therefore not lettered.
TEST_F(ObjectTreePopupTest, TheHintExplainsWhatTheNodeUnderTheMouseOffers)
{
    const WideString add = UITexts.GetItem(0x10027B);
    EXPECT_EQ(ObjectTreeHint(Model, nullptr), add);
    EXPECT_EQ(ObjectTreeHint(Model, Model.SourceNode()), add);
    EXPECT_EQ(ObjectTreeHint(Model, Model.MIMONode()), add);
    EXPECT_EQ(ObjectTreeHint(Model, Model.SinkNode()), add);
    EXPECT_EQ(ObjectTreeHint(Model, Model.InstrumentNode()), WideString());
    EXPECT_EQ(ObjectTreeHint(Model, GeneratorNode), Lettered(0x10027F, 0x100279));
    EXPECT_EQ(ObjectTreeHint(Model, SourceNode), Lettered(0x10027A, 0x100279));
    EXPECT_EQ(ObjectTreeHint(Model, ScopeNode), Lettered(0x10027A, 0x100279));
    EXPECT_EQ(ObjectTreeHint(Model, SinkNode), UITexts.GetItem(0x100279));
    // The comparison above would also hold if both sides were empty, so this makes sure that there
    // is a text.
    EXPECT_NE(*ObjectTreeHint(Model, SinkNode), WideString());
}

} // namespace
} // namespace kelvara
