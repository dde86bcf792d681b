/*
 * Drives a real main window through its object tree and checks what reaches the tree, the signal
 * graph, the device list, the files and the usage traces. The fixture registers the texts,
 * instruments and signal classes, points the program at a temporary folder and then builds the
 * form on a message loop that turns when a test asks it to. Tests open menus through the tree or
 * have the form build one for given objects, find an entry by its caption and click it. Dialogs
 * are answered by scripts, which must be in place before the click. Much of the state is global,
 * so whatever a test adds to it has to be taken out again.
 */
#include "app/desktop/MainWindowRoutines.h"
#include "app/mainwindow/MainFormTestFolders.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TVTObjectTree.h"
#include "app/mainwindow/logic/CombiInstrumentRules.h"
#include "app/mainwindow/logic/TRecentFiles.h"
#include "app/registrations/CatalogueFakes.h"
#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/ui/TAvailableSignalsMenu.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/ui/IFFFileDialogs.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TSinkLine.h"
#include "files/TDataFileFormats.h"
#include "generator/extensions/TGeneratorExtensionSweep.h"
#include "generator/model/TDemoFG.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"
#include "support/NoKeepAwake.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/TInfoForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TJxMenuItemEx.h"
#include "ui/base/TJxMenuView.h"
#include "ui/base/TObjectPickerDialog.h"
#include "ui/base/TObjectSelectFrm.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace kelvara {
namespace {

// A menu entry whose caption starts with `caption`; nil when none has.
TJxMenuItemEx *FindEntry(TJxMenuItemEx &menu, const WideString &caption)
{
    // Depth first, with an entry tested before its sub-entries: a parent whose caption fits wins
    // over its children and over later siblings. A separator skips the caption test but is still
    // searched for children. Visibility is not looked at, so hidden entries are found as well.
    for (std::int32_t i = 0; i < menu.Count(); ++i) {
        TJxMenuItemEx &item = menu.Items(i);
        if (!item.IsSeparator() && item.Caption().starts_with(caption)) {
            return &item;
        }
        if (TJxMenuItemEx *found = FindEntry(item, caption)) {
            return found;
        }
    }
    return nullptr;
}

// Tells whether a line of the usage statistics ends with "|" followed by the trace. The bar makes
// the whole name count: "x|ObjectTree.PopupMenu.Default" matches that name, but a search for
// "PopupMenu.Default" finds nothing in it. The lines collected so far are all searched, so a hit
// says that the trace was written, not that it was the last one.
bool EndsWithTrace(std::u16string_view trace)
{
    const std::vector<WideString> &traces = GlobalUsageStatistics().Traces();
    return std::any_of(traces.begin(), traces.end(), [trace](const WideString &line) {
        return line.ends_with(WideString(u"|") + WideString(trace));
    });
}

// Keeps one shown main window per test, together with the global services it needs. The accessors
// dereference FForm and therefore work only between SetUp and TearDown. Selecting through the
// tree, opening the add menus and reading their classes are shared here, because several tests
// repeat them.
class TKLVMainFormObjectsTest : public ::testing::Test
{
protected:
    // Registers the services first and builds the form last, so that the window finds texts,
    // images, catalogue and test folders in place. The final ProcessMessages handles what showing
    // the window has posted, and a test starts from a settled window.
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
        RegisterInstrumentsDemo();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        CreateAppUIItems();
        CreateUsageStatistics(u"test");
        SetObjectPicker(&ProgramObjectPicker());
        // One class for each of the three groups of the tree: a source, a block with inputs and
        // outputs, and a sink. The tests depend on this, as they expect exactly one entry in the
        // add menu of a group. A further class here would change those counts.
        TObjectCatalogueBindings bindings;
        bindings.Signals.emplace("TSourceSignalGenerator",
                                 SignalClassOf<catalogue_test::TSourceSignalGenerator>());
        bindings.Signals.emplace("TIOGainOffset", SignalClassOf<catalogue_test::TIOGainOffset>());
        bindings.Signals.emplace("TSinkMeter", SignalClassOf<catalogue_test::TSinkMeter>());
        RegisterObjectCatalogue(bindings);
        RegisterAvailableSignals();
        // Fills FHome and FDataHome before the form exists, so that what the window reads and
        // writes by these folders stays inside FFolder.
        testing::UseTestFolders(FFolder, FHome, FDataHome);
        FreeAppParamStrings();
        SetProcessArguments({u"kelvara"});
        FForm.emplace(FLoop);
        FForm->show();
        FLoop.ProcessMessages();
    }
    // The form goes first, while the signals, the device list and the statistics it worked with
    // still exist. The global lists follow, and the two environment overrides are handed back at
    // the very end.
    void TearDown() override
    {
        FForm.reset();
        FreeActiveSignals();
        FreeAppParamStrings();
        FreeDeviceList();
        FreeAvailableSignals();
        FreeElementTranslatorClasses();
        TWorkerResample::FreeAvailableMethods();
        SetObjectPicker(nullptr);
        FreeUsageStatistics();
        FreeAppUIItems();
        testing::EndProgramServices(FHome, FDataHome);
    }

    TKLVMainForm &Form() { return *FForm; }
    TVTObjectTree &Tree() { return Form().SignalTree(); }
    // Replaces the tree's selection by one node, or by nothing for null. It goes through the
    // view's selection model as a user's click would, whereas some tests set the selection on the
    // object tree model directly.
    void Select(TObjectTreeNode *node)
    {
        Tree().selectionModel()->clearSelection();
        if (node != nullptr) {
            Tree().selectionModel()->select(Tree().IndexOf(node), QItemSelectionModel::Select);
        }
    }
    // A point of the tree's viewport below every node.
    TPoint EmptySpace()
    {
        // Collapsing leaves the fewest rows, which frees the lower edge of the viewport. With a
        // viewport 400 pixels high the point is (5, 397). The check reports a tree that still has
        // a row there. The tree stays collapsed afterwards.
        Tree().collapseAll();
        const TPoint at{5, Tree().viewport()->height() - 3};
        EXPECT_FALSE(Tree().indexAt(QPoint(at.X, at.Y)).isValid());
        return at;
    }
    // The classes the entries of an add-object menu create.
    std::vector<TGUID> Classes(const QMenu &menu)
    {
        // Actions that are not class entries are passed over, so comparing the result with an
        // expected list says which classes are offered and in what order, but nothing about
        // separators or other commands in the menu.
        std::vector<TGUID> classes;
        for (QAction *action : menu.actions()) {
            if (const auto *item = dynamic_cast<TGUIDMenuItem *>(action)) {
                classes.push_back(item->GUID());
            }
        }
        return classes;
    }
    TAvailableSignalsMenu &AddMenu() { return Form().AvailableSignalsMenu(); }

    testing::TTemporaryFolder FFolder;
    // Declared before FForm, which is constructed with it, so the loop outlives the window even
    // when the members are destroyed without a TearDown.
    TManualMessageLoop FLoop;
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
    // Optional so that SetUp decides when the window is built and TearDown when it goes, instead
    // of the fixture's own construction and destruction.
    std::optional<TKLVMainForm> FForm;
};

TEST_F(TKLVMainFormObjectsTest, EmptyTreeSpaceOpensTheFullAddPopupAndAGroupNodeItsKindAlone)
{
    Select(nullptr);
    Tree().ContextPopup(EmptySpace());
    // The pointer is kept for the second opening below, which is expected to show the same menu
    // object again. The menu is hidden by hand between the two, so that isVisible proves a new
    // opening.
    QMenu *full = AddMenu().Popup();
    EXPECT_TRUE(full->isVisible());
    std::vector<std::string> groups;
    for (const QAction *action : full->actions()) {
        groups.push_back(action->objectName().toStdString());
    }
    // Compares names and order together; a missing, additional or moved group fails here.
    EXPECT_EQ(groups, (std::vector<std::string>{"AddSource", "AddMIMO", "AddSink"}));
    EXPECT_TRUE(Tree().PopupMenu().actions().isEmpty()) << "no second menu follows";
    EXPECT_TRUE(EndsWithTrace(u"ObjectTree.PopupMenu.Default"));
    full->hide();

    // The menu key without a selection opens it at (10, 10) of the tree.
    Tree().ContextPopup(std::nullopt);
    EXPECT_TRUE(full->isVisible());
    EXPECT_EQ(full->pos(), Tree().viewport()->mapToGlobal(QPoint(10, 10)));
    full->hide();

    // A right click on the sources group: the source entries alone.
    TObjectTreeModel &model = Tree().Model();
    const QPoint sources = Tree().visualRect(Tree().IndexOf(model.SourceNode())).center();
    QContextMenuEvent click(
        QContextMenuEvent::Mouse, sources, Tree().viewport()->mapToGlobal(sources));
    QMouseEvent press(QEvent::MouseButtonPress,
                      QPointF(sources),
                      QPointF(Tree().viewport()->mapToGlobal(sources)),
                      Qt::RightButton,
                      Qt::RightButton,
                      Qt::NoModifier);
    // A context menu event sent by hand brings no mouse press with it, so the press is sent first:
    // it is what selects the node under the pointer. sendEvent delivers at once, and the selection
    // can be checked without turning the loop.
    QApplication::sendEvent(Tree().viewport(), &press);
    QApplication::sendEvent(Tree().viewport(), &click);
    // The menu depends on the selection, so the test stops here if the press did not select the
    // sources group and nothing else.
    ASSERT_EQ(model.Selection(), std::vector<TObjectTreeNode *>{model.SourceNode()});
    QMenu *direct = AddMenu().DirectPopup();
    EXPECT_TRUE(direct->isVisible());
    EXPECT_EQ(Classes(*direct),
              std::vector<TGUID>{catalogue_test::TSourceSignalGenerator::ClassGUID()});
    EXPECT_TRUE(EndsWithTrace(u"ObjectTree.PopupMenu.Sources"));
    direct->hide();

    // The sinks group by key: the sink entries alone.
    Select(model.SinkNode());
    Tree().ContextPopup(std::nullopt);
    EXPECT_TRUE(direct->isVisible());
    // The same direct popup is read again after the selection moved to the sinks: its entries must
    // have been replaced, not added to those of the sources.
    EXPECT_EQ(Classes(*direct), std::vector<TGUID>{catalogue_test::TSinkMeter::ClassGUID()});
    direct->hide();
}

// Takes the add menu of the middle group to its end: the entry creates the object, the active
// signals hold it, and the tree gets a node for it under the group. Adding the same object a
// second time must not give a second node.
TEST_F(TKLVMainFormObjectsTest, AnAddMenuEntryPutsOneNewObjectInTheTree)
{
    Select(Tree().Model().MIMONode());
    Tree().ContextPopup(std::nullopt);
    QMenu *direct = AddMenu().DirectPopup();
    ASSERT_EQ(direct->actions().size(), 1);
    // trigger runs the command without a mouse and leaves the popup open, which is why it is
    // hidden in the next step.
    direct->actions().front()->trigger();
    direct->hide();

    ASSERT_EQ(GetActiveSignals().GetCount(), 1);
    // Holds a reference for the rest of the test, so the pointer used to look up the node stays
    // valid.
    const TComPtr<ISignal> block = GetActiveSignals().GetSignal(0);
    EXPECT_EQ(block->GetClassGUID(), catalogue_test::TIOGainOffset::ClassGUID());
    EXPECT_TRUE(EndsWithTrace(u"SignalsMenu.Create(IOGainOffset)"));
    TObjectTreeNode *node = Tree().FindNodeOf(block.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent, Tree().Model().MIMONode());
    // Announced again, it stays one node.
    GetActiveSignals().Add(block.Get());
    EXPECT_EQ(Tree().Model().MIMONode()->Children.size(), 1u);
}

// Creates demonstration devices by the number a sub-action would carry. Of the numbers used, 12
// gives an oscilloscope, 0x106 is 0x100 plus generator model 6, and 0x200 gives neither a device
// nor a trace.
TEST_F(TKLVMainFormObjectsTest, ADemonstrationModelArrivesInTheDeviceListAndTheTree)
{
    // The models come from the start-up's list of supported models, which this test leaves
    // unset; the command's Tag is what its sub-action would carry.
    ASSERT_NE(Form().Actions().Find("FAcCreateDemoInstrument"), nullptr);
    ASSERT_NE(Form().Actions().Find("FAcCreateDemoGenerator"), nullptr);
    // The scopes are counted before and after, so the test holds even if the list had some open at
    // the start.
    const std::size_t before = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope}).size();
    Form().CreateDemoDeviceExecute(12);
    // Lets the messages posted by the creation run before the list and the tree are looked at.
    FLoop.ProcessMessages();

    EXPECT_TRUE(EndsWithTrace(u"MainMenu.Instruments.CreateDemoOscilloscope(CS31)"));
    const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    ASSERT_EQ(scopes.size(), before + 1);
    // Relies on the device list putting a new device last; the name check below would show another
    // one.
    const TComPtr<IInstrument> added = Query<IInstrument>(scopes.back().Get());
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->GetName(0, {TNameFlag::nfShort}).find(u"CS31") != WideString::npos)
        << WideToUtf8(added->GetName(0, {TNameFlag::nfShort}));
    TObjectTreeNode *node = Tree().FindNodeOf(added.Get());
    ASSERT_NE(node, nullptr);
    // A click on its node makes it the active instrument.
    ASSERT_NE(Form().ActiveInstrument(), added.Get());
    // The selection and the click handler are driven directly, without mouse events. The check
    // just before makes sure that the instrument was not active already, so the change must come
    // from this click.
    Tree().Model().SetSelection({node});
    Tree().OnClick(Tree(), node);
    EXPECT_EQ(Form().ActiveInstrument(), added.Get());

    // A generator of generator model 6 is named after its instrument.
    Form().CreateDemoDeviceExecute(0x106);
    EXPECT_TRUE(EndsWithTrace(u"MainMenu.Instruments.CreateDemoGenerator(CS31)"));
    EXPECT_EQ(GetDeviceList().GetOpenDevices({TDeviceKind::dkGenerator}).size(), 2u);
    // The number of traces is remembered to prove that the unknown kind is ignored: a command that
    // did something would usually leave a line, and the count of scopes must stand still too.
    const std::size_t traces = GlobalUsageStatistics().Traces().size();
    Form().CreateDemoDeviceExecute(0x200);
    EXPECT_EQ(GlobalUsageStatistics().Traces().size(), traces);
    EXPECT_EQ(GetDeviceList().GetOpenDevices({TDeviceKind::dkScope}).size(), before + 1);

    // The instruments node offers the demonstration models in the tree's popup.
    Select(Tree().Model().InstrumentNode());
    Tree().ContextPopup(std::nullopt);
    QMenu &popup = Tree().PopupMenu();
    // Collects whether the command occurs anywhere in the popup; its position and the other
    // entries do not matter to the test.
    bool demo = false;
    for (const QAction *action : popup.actions()) {
        demo = demo || action->objectName() == QStringLiteral("FAcCreateDemoInstrument");
    }
    EXPECT_TRUE(demo);
    popup.hide();
}

// Auto setup has to open a line for channel 0 of an idle instrument, leave channel 1 alone, and do
// nothing when it is called again while channel 0 is already shown.
TEST_F(TKLVMainFormObjectsTest, AutoSetupShowsTheFirstChannelOfAnInstrumentThatFeedsNothing)
{
    TDemoHW *scope = CreateObject<TDemoHW>(u"CS31");
    // Takes a reference at once. CreateObject hands out a plain pointer here, and it is this
    // reference that keeps the instrument alive through the test.
    const TComPtr<IInterface> hold = scope->Self();
    const TComPtr<IInstrument> instrument = Query<IInstrument>(hold.Get());
    // Asks the channel anew on each call, so the same lambda gives the count before and after the
    // second auto setup.
    const auto sinks = [&](std::int32_t channel) {
        return Query<ISource>(instrument->GetChannel(channel).Get())->GetSinkCount();
    };
    Form().AutoSetupExecuted(instrument.Get());
    EXPECT_EQ(sinks(0), 1);
    EXPECT_EQ(sinks(1), 0);
    const TComPtr<ISink> line = Query<ISource>(instrument->GetChannel(0).Get())->GetSink(0);
    // The channel knows its sink as an interface only; the cast finds the display line behind it
    // and thereby proves that a graph line was connected, not some other sink.
    auto *sinkLine = dynamic_cast<TSinkLine *>(line.Get());
    ASSERT_NE(sinkLine, nullptr);
    // Searches the left side of each graph in the view for the very scale object the line uses.
    // Comparing pointers rules out a different scale that merely looks alike.
    bool onLeft = false;
    for (std::int32_t i = 0; i < Form().View()->GraphCount(); ++i) {
        for (TCoupledScale *scale : Form().View()->GetGraph(i)->ScalesOn(TObjectPosition::opLeft)) {
            onLeft = onLeft || scale == sinkLine->GetScale(0);
        }
    }
    EXPECT_TRUE(onLeft);
    // Once a channel feeds something, auto setup opens nothing more.
    Form().AutoSetupExecuted(instrument.Get());
    // The count goes 0, 1, 1: a second line on the same channel would make it 2.
    EXPECT_EQ(sinks(0), 1);
    (void)Query<ISink>(line.Get())->DisconnectSources();
}

// Wires a small net: source1 feeds both meters, source2 feeds the first meter only. The source1
// menu can then disconnect from two sinks, and the menu of the first meter from two sources. The
// second command is clicked and its picker answered by a script.
TEST_F(TKLVMainFormObjectsTest, DisconnectCommandsOfTheTreeMenuAskThePicker)
{
    const auto make = [](auto *object) { return TComPtr<IInterface>(object->Self()); };
    const TComPtr<IInterface> source1 =
        make(CreateObject<catalogue_test::TSourceSignalGenerator>());
    const TComPtr<IInterface> source2 =
        make(CreateObject<catalogue_test::TSourceSignalGenerator>());
    catalogue_test::TSinkMeter *twoInputs = CreateObject<catalogue_test::TSinkMeter>();
    const TComPtr<IInterface> sink = make(twoInputs);
    // Has to come before the connections, since the first meter is to take two sources at once.
    twoInputs->SetMaxSourceCount(2);
    const TComPtr<IInterface> sink2 = make(CreateObject<catalogue_test::TSinkMeter>());
    const TComPtr<ISink> meter = Query<ISink>(sink.Get());
    ASSERT_GE(meter->ConnectSource(Query<ISource>(source1.Get()).Get()), 0);
    ASSERT_GE(meter->ConnectSource(Query<ISource>(source2.Get()).Get()), 0);
    ASSERT_GE(Query<ISink>(sink2.Get())->ConnectSource(Query<ISource>(source1.Get()).Get()), 0);

    // The source's command is enabled with two sinks.
    TJxMenuItemEx sourceMenu;
    Form().BuildObjectMenu(sourceMenu, {source1}, u"ObjectTree.PopupMenu.");
    TJxMenuItemEx *sinks = FindEntry(sourceMenu, UITexts.GetItem(0x100023));
    ASSERT_NE(sinks, nullptr);
    EXPECT_TRUE(sinks->Enabled());

    TJxMenuItemEx menu;
    Form().BuildObjectMenu(menu, {sink}, u"ObjectTree.PopupMenu.");
    TJxMenuItemEx *disconnect = FindEntry(menu, UITexts.GetItem(0x100022));
    ASSERT_NE(disconnect, nullptr);
    EXPECT_TRUE(disconnect->Enabled());
    testing::TScriptedDialogs dialogs;
    std::vector<bool> shownTicks;
    // Stands in for the user in the picker. It notes the ticks as offered, {true, true}, then
    // clears row 1 and confirms. Row 0, source1, remains ticked and is the one to be disconnected,
    // which takes the meter from two sources to one.
    dialogs.OnObjectSelect = [&shownTicks](TObjectSelectFrm &form) {
        for (const TObjectSelectFrm::TRow &row : form.ListView()) {
            shownTicks.push_back(row.Checked);
        }
        form.SetChecked(1, false);
        return mrOk;
    };
    disconnect->Click();
    EXPECT_EQ(shownTicks, (std::vector<bool>{true, true}));
    ASSERT_EQ(meter->GetSourceCount(), 1);
    // One object can be reached through different interface pointers, so the identities are
    // compared and not the pointers at hand.
    EXPECT_EQ(Identity(meter->GetSource(0).Get()).Get(), Identity(source2.Get()).Get());
    (void)meter->DisconnectSources();
    (void)Query<ISink>(sink2.Get())->DisconnectSources();
}

// A format that accepts every list, writes how many objects it was given and notes each save.
class TRecordingDataFormat : public TCustomDataFileFormat
{
public:
    TRecordingDataFormat()
        : TCustomDataFileFormat(u"Recorded", u"rec", 0)
    {}
    // Writes the number of objects as the file's whole content. A test can then tell from the disk
    // which name was used and how many objects came in one call.
    bool SaveObjectData(const std::vector<TComPtr<IInterface>> &objects,
                        const WideString &wsFilename,
                        TMemIniFile *) override
    {
        std::ofstream(std::filesystem::path(WideToUtf8(wsFilename))) << objects.size();
        Saved.push_back(objects.size());
        return true;
    }
    // One element per call: {2} stands for a single file with two objects, whereas two files of
    // one object would give {1, 1}.
    std::vector<std::size_t> Saved;
};

// The file the scripted save dialog chooses, in the test's folder.
std::filesystem::path gChosenFile;

// Carries no state of its own, so the path comes from gChosenFile, which has to be set before the
// command is clicked. Returning true confirms the dialog.
bool ChooseRecordedFile(TDataFileFormats &, TSaveDialogRequest &request)
{
    request.FileName = Utf8ToWide(gChosenFile.string());
    return true;
}

TEST_F(TKLVMainFormObjectsTest, TheExportCommandSavesTheSelectedObjectsThroughTheSaveDialog)
{
    const auto make = [](auto *object) { return TComPtr<IInterface>(object->Self()); };
    const TComPtr<IInterface> source1 =
        make(CreateObject<catalogue_test::TSourceSignalGenerator>());
    const TComPtr<IInterface> source2 =
        make(CreateObject<catalogue_test::TSourceSignalGenerator>());
    // The format list takes the object over, and the reference serves to read Saved afterwards. It
    // must not be used once Remove has been called.
    auto &format = static_cast<TRecordingDataFormat &>(
        DataFileFormats().Add(std::make_unique<TRecordingDataFormat>()));
    // Chosen with a foreign extension on purpose: the export has to turn "measured.txt" into
    // "measured.rec", which is the file read back below.
    gChosenFile = FFolder / "measured.txt";
    SetSaveDialogRunner(&ChooseRecordedFile);
    TJxMenuItemEx menu;
    Form().BuildObjectMenu(menu, {source1, source2}, u"ObjectTree.PopupMenu.");
    TJxMenuItemEx *save = FindEntry(menu, UITexts.GetItem(0x1001C9));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->Enabled());
    save->Click();
    // Both objects in one file, named with the format's extension.
    EXPECT_EQ(format.Saved, std::vector<std::size_t>{2});
    std::string written;
    std::ifstream(FFolder / "measured.rec") >> written;
    EXPECT_EQ(written, "2");
    // The runner and the format list outlive this test, so both are put back. The last part of the
    // test also needs the format gone.
    SetSaveDialogRunner(nullptr);
    DataFileFormats().Remove(&format);

    // Without a format that takes them, the command is not offered.
    TJxMenuItemEx without;
    Form().BuildObjectMenu(without, {source1}, u"ObjectTree.PopupMenu.");
    // Missing altogether, not just greyed out.
    EXPECT_EQ(FindEntry(without, UITexts.GetItem(0x1001C9)), nullptr);
}

TEST_F(TKLVMainFormObjectsTest, ExportIsNotOfferedForProtectedData)
{
    auto *protectedSource = CreateObject<catalogue_test::TSourceSignalGenerator>();
    const TComPtr<IInterface> source(protectedSource->Self());
    auto &format = static_cast<TRecordingDataFormat &>(
        DataFileFormats().Add(std::make_unique<TRecordingDataFormat>()));
    // Builds a fresh menu for each question, so the answer follows the protection the source has
    // at that moment. Only a yes or no leaves the lambda, because the entry found dies with the
    // local menu.
    const auto offered = [this, &source] {
        TJxMenuItemEx menu;
        Form().BuildObjectMenu(menu, {source}, u"ObjectTree.PopupMenu.");
        return FindEntry(menu, UITexts.GetItem(0x1001C9)) != nullptr;
    };
    EXPECT_TRUE(offered());
    protectedSource->SetDataProtectionKind(1);
    EXPECT_FALSE(offered());
    DataFileFormats().Remove(&format);
}

// Saves two sources into one file, inspects its chunks, and then has the load command of a source
// preview that same file. The first half must succeed for the second to have something to show.
TEST_F(TKLVMainFormObjectsTest, SaveObjectsWritesTheSelectedObjectsAndLoadObjectsOffersTheirClass)
{
    const auto make = [](auto *object) { return TComPtr<IInterface>(object->Self()); };
    const TComPtr<IInterface> source1 =
        make(CreateObject<catalogue_test::TSourceSignalGenerator>());
    const TComPtr<IInterface> source2 =
        make(CreateObject<catalogue_test::TSourceSignalGenerator>());
    const std::filesystem::path path = FFolder / "pair.jxo";
    testing::TScriptedDialogs dialogs;
    // Runs inside the click on the save entry. It checks the dialog as it opens, then picks the
    // file and ticks the box without typing a description.
    dialogs.OnCheckSaveDialog = [&](TCheckSaveDialogRequest &request) {
        // The default text is the empty memo's hint, not its text.
        EXPECT_EQ(request.Dialog.Description(), u"");
        EXPECT_EQ(request.Dialog.DescriptionHint(), UITexts.GetItem(0x1001A3));
        EXPECT_FALSE(request.Dialog.Checked());
        request.Dialog.selectFile(QString::fromStdString(path.string()));
        request.Dialog.SetChecked(true);
        return true;
    };
    TJxMenuItemEx menu;
    Form().BuildObjectMenu(menu, {source1, source2}, u"ObjectTree.PopupMenu.");
    TJxMenuItemEx *save = FindEntry(menu, UITexts.GetItem(0x1001E3));
    ASSERT_NE(save, nullptr);
    save->Click();
    const TOwned<TIFFStream> iff = OpenIFFFileToRead(Utf8ToWide(path.string()));
    ASSERT_NE(iff, nullptr);
    // The first chunk below the root is the group that holds the saved objects. It must have no
    // description chunk, since the hint in the empty memo is not text the user entered.
    const PChunkItem group = iff->Root()->pDeeper;
    EXPECT_EQ(group->sTypeID, TFourChars::FromText("OBGP"));
    EXPECT_EQ(iff->FindChunkIn(group, TFourChars::FromText("DESC"), 1), nullptr);
    // Starts at zero, so a read that fails cannot leave the expected 0x1000 behind by chance.
    std::uint32_t options = 0;
    EXPECT_TRUE(iff->ReadChunkFrom(group, TFourChars::FromText("SAVO"), &options, 4));
    EXPECT_EQ(options, 0x1000U);
    EXPECT_EQ(Form().RecentFiles().Items().front(), Utf8ToWide(path.string()));

    // Loading settings into a source offers the forms of its class only.
    bool asked = false;
    dialogs.OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
        asked = true;
        request.Dialog.Preview(Utf8ToWide(path.string()));
        // Two sources were saved, so two nodes can be selected, and both must be source chunks.
        // The type is four characters long, hence the blank in "SRC ".
        const TNodeArray nodes = request.Dialog.IFFTree().GetSelectableNodes();
        EXPECT_EQ(nodes.size(), 2U);
        for (const TIFFTreeNode *node : nodes) {
            EXPECT_EQ(node->Chunk->sTypeID, TFourChars::FromText("SRC "));
        }
        // Cancels the dialog, so nothing is loaded into the source.
        return false;
    };
    TJxMenuItemEx loadMenu;
    Form().BuildObjectMenu(loadMenu, {source1}, u"ObjectTree.PopupMenu.");
    TJxMenuItemEx *load = FindEntry(loadMenu, UITexts.GetItem(0x1000B6));
    ASSERT_NE(load, nullptr);
    load->Click();
    EXPECT_TRUE(asked);
}

// Save as of an instrument: a user who clicks into the description and types saves what
// was typed, nothing of the hint the memo showed.
TEST_F(TKLVMainFormObjectsTest, TheDescriptionSavedIsWhatTheUserTyped)
{
    Form().CreateDemoDeviceExecute(12);
    FLoop.ProcessMessages();
    const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
    ASSERT_FALSE(scopes.empty());
    const TComPtr<IInterface> scope = scopes.back();
    struct TCase
    {
        const char *Typed;
        bool HasDescription;
    };
    // Typed text must arrive in the file as a description; a click alone, with no keys after it,
    // must leave the description chunk out.
    const TCase cases[] = {{"200 MHz settings", true}, {"", false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Typed);
        // Each case gets its own file, "scope200 MHz settings.jxs" and "scope.jxs", so the second
        // cannot be judged by what the first one wrote.
        const std::filesystem::path path = FFolder / (std::string("scope") + c.Typed + ".jxs");
        testing::TScriptedDialogs dialogs;
        dialogs.OnCheckSaveDialog = [&](TCheckSaveDialogRequest &request) {
            QPlainTextEdit &memo = request.Dialog.DescriptionMemo();
            // Shown before the click is computed, because the click position is taken from the
            // memo's laid-out width.
            request.Dialog.show();
            EXPECT_TRUE(memo.toPlainText().isEmpty());
            EXPECT_EQ(memo.placeholderText().toStdU16String(), UITexts.GetItem(0x1001A3));
            // A click behind the shown text, then the keys.
            QMouseEvent click(
                QEvent::MouseButtonPress,
                QPointF(memo.viewport()->width() - 4, 6),
                QPointF(memo.viewport()->mapToGlobal(QPoint(memo.viewport()->width() - 4, 6))),
                Qt::LeftButton,
                Qt::LeftButton,
                Qt::NoModifier);
            QApplication::sendEvent(memo.viewport(), &click);
            // Sends one key press per character. The key code is 0, so the memo has only the
            // event's text to insert. For the empty case the loop sends nothing.
            for (const QChar key : QString::fromUtf8(c.Typed)) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
                QApplication::sendEvent(&memo, &press);
            }
            request.Dialog.selectFile(QString::fromStdString(path.string()));
            request.Dialog.hide();
            return true;
        };
        TJxMenuItemEx menu;
        Form().BuildObjectMenu(menu, {scope}, u"ObjectTree.PopupMenu.");
        TJxMenuItemEx *save = FindEntry(menu, UITexts.GetItem(0x1001E3));
        ASSERT_NE(save, nullptr);
        save->Click();
        const TOwned<TIFFStream> iff = OpenIFFFileToRead(Utf8ToWide(path.string()));
        ASSERT_NE(iff, nullptr);
        const PChunkItem form = iff->Root()->pDeeper;
        const bool described = iff->FindChunkIn(form, TFourChars::FromText("DESC"), 1) != nullptr;
        EXPECT_EQ(described, c.HasDescription);
        // The text is compared only where a description is present; its absence has already been
        // judged by the check above.
        if (described) {
            TIFFHelper fields(iff.get(), form);
            EXPECT_EQ(WideToUtf8(fields.ReadWS(TFourChars::FromText("DESC"), WideString())),
                      c.Typed);
        }
    }
}

TEST_F(TKLVMainFormObjectsTest, TheInformationCommandOfADeviceShowsItsInformation)
{
    TDemoHW *scope = CreateObject<TDemoHW>(u"CS31");
    const TComPtr<IInterface> hold = scope->Self();
    TJxMenuItemEx menu;
    Form().BuildObjectMenu(menu, {hold}, u"ObjectTree.PopupMenu.");
    TJxMenuItemEx *info = FindEntry(menu, UITexts.GetItem(0x100148));
    ASSERT_NE(info, nullptr);
    testing::TScriptedDialogs dialogs;
    QString shown;
    // The text is copied while the form exists, since the form may be gone once the click returns.
    dialogs.OnInfoForm = [&shown](TInfoForm &form) {
        shown = form.mmInfo->toPlainText();
        return mrOk;
    };
    info->Click();
    EXPECT_EQ(shown.toStdU16String(), DevicesInformationText({hold}));
    // Without this the comparison above would also pass with two empty texts.
    EXPECT_FALSE(shown.isEmpty());
}

TEST_F(TKLVMainFormObjectsTest, AGeneratorsMenuOffersItsSweep)
{
    // Registered just for the creation of the generator, which picks up its extension then. It is
    // unregistered straight after, so later generators do not get one; this generator keeps its
    // own, as the count of 1 shows.
    RegisterGeneratorSweep({});
    TDemoFG *generator = CreateObject<TDemoFG>(u"CS31");
    const TComPtr<IInterface> hold = generator->Self();
    UnregisterGeneratorSweep();
    ASSERT_EQ(generator->Extensions().size(), 1u);
    // A cast to a reference throws for a different extension type, which ends the test as a
    // failure.
    auto &sweep = dynamic_cast<TGeneratorExtensionSweep &>(*generator->Extensions()[0]);
    TJxMenuItemEx menu;
    Form().BuildObjectMenu(menu, {hold}, u"ObjectTree.PopupMenu.");
    ASSERT_NE(FindEntry(menu, UITexts.GetItem(0x1002F9)), nullptr);
    TJxMenuItemEx *duration = FindEntry(menu, UITexts.GetItem(0x100307));
    ASSERT_NE(duration, nullptr);
    EXPECT_FALSE(duration->Visible()); // hidden while off
    TJxMenuItemEx *linear = FindEntry(menu, UITexts.GetItem(0x1000B0));
    ASSERT_NE(linear, nullptr);
    // Switching the sweep on must show the duration entry in the menu that already stands; the
    // menu is not built again before the check.
    linear->Click();
    EXPECT_EQ(sweep.GetSweepMode(), TSweepMode::smLinear);
    EXPECT_TRUE(duration->Visible());
    sweep.SetSweepMode(TSweepMode::smOff);
}

TEST_F(TKLVMainFormObjectsTest, TheGraphCommandFollowsTheSelectedGraph)
{
    TDemoHW *scope = CreateObject<TDemoHW>(u"CS31");
    const TComPtr<IInterface> hold = scope->Self();
    const TComPtr<IInterface> channel = Query<IInstrument>(hold.Get())->GetChannel(1);
    const auto lines = [&] { return Query<ISource>(channel.Get())->GetSinkCount(); };
    // The command acts on the selected graph, so the test has no meaning without one.
    ASSERT_NE(Form().View()->SelectedGraph(), nullptr);
    TJxMenuItemEx menu;
    Form().BuildObjectMenu(menu, {channel}, u"ObjectTree.PopupMenu.");
    TJxMenuItemEx *show = FindEntry(menu, UITexts.GetItem(0x100347));
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(menu.Items(0).IsSeparator());
    // The first half of a toggle: the channel goes from no line to one. The double click further
    // down takes it back to none.
    show->Click();
    EXPECT_EQ(lines(), 1);
    EXPECT_TRUE(EndsWithTrace(u"SourcesFromToActiveGraph"));

    // The double click on its node hides it again.
    Tree().Add(hold.Get());
    // A channel that never measured greys out; the model takes the selection all the same.
    Tree().Model().SetSelection({Tree().FindNodeOf(channel.Get())});
    ASSERT_EQ(Tree().GetSelectedObjects().size(), 1u);
    // Calls the handler directly; it works on the selected objects, which is why the selection is
    // verified one step earlier.
    Tree().OnDblClick(Tree());
    EXPECT_EQ(lines(), 0);
    Tree().Model().DeleteNode(Tree().FindNodeOf(hold.Get()));
}

TEST_F(TKLVMainFormObjectsTest, TheHintIsSetOncePerNode)
{
    // Emptied first, so that the text found next can only have been set by the mouse move.
    Tree().setToolTip(QString());
    Tree().OnMouseMove(Tree(), EmptySpace());
    EXPECT_EQ(Tree().toolTip().toStdU16String(), UITexts.GetItem(0x10027B));
    // A marker in place of the hint. The second move, two pixels to the right, is still over no
    // node; if the handler set the hint again, the marker would be overwritten.
    Tree().setToolTip(QStringLiteral("kept"));
    TPoint nearby = EmptySpace();
    nearby.X += 2;
    Tree().OnMouseMove(Tree(), nearby);
    EXPECT_EQ(Tree().toolTip(), QStringLiteral("kept"));
}

// The menu views shown in `menu`.
std::vector<QPointer<TJxMenuView>> MenuViewsOf(QMenu &menu)
{
    // Looks through the descendants at all depths and sorts the views out by cast. A QPointer
    // turns null when its object is destroyed, so a test can ask later whether a view is gone
    // without touching freed memory.
    std::vector<QPointer<TJxMenuView>> views;
    for (QObject *child : menu.findChildren<QObject *>()) {
        if (auto *view = dynamic_cast<TJxMenuView *>(child)) {
            views.emplace_back(view);
        }
    }
    return views;
}

// Opens the object menu of a block, then the add menu of the sinks, and checks that nothing of the
// first menu survives: no actions, no view, no sub-menus. At the end the block is connected and
// disconnected to provoke updates to entries that no longer exist.
TEST_F(TKLVMainFormObjectsTest, AnObjectMenuLeavesNoViewBehindWhenTheTreeOpensAnotherMenu)
{
    Select(Tree().Model().MIMONode());
    Tree().ContextPopup(std::nullopt);
    ASSERT_EQ(AddMenu().DirectPopup()->actions().size(), 1);
    AddMenu().DirectPopup()->actions().front()->trigger();
    AddMenu().DirectPopup()->hide();
    ASSERT_EQ(GetActiveSignals().GetCount(), 1);
    const TComPtr<ISignal> block = GetActiveSignals().GetSignal(0);

    Select(Tree().FindNodeOf(block.Get()));
    Tree().ContextPopup(std::nullopt);
    QMenu &popup = Tree().PopupMenu();
    ASSERT_FALSE(popup.actions().isEmpty());
    // Taken while the object menu is open, so that the same view can be checked after the next
    // menu has replaced it.
    const std::vector<QPointer<TJxMenuView>> views = MenuViewsOf(popup);
    ASSERT_EQ(views.size(), 1u);
    popup.hide();

    // The sinks' menu opens instead: the object menu's view went with the entries it showed.
    Select(Tree().Model().SinkNode());
    Tree().ContextPopup(std::nullopt);
    EXPECT_TRUE(AddMenu().DirectPopup()->isVisible());
    AddMenu().DirectPopup()->hide();
    EXPECT_TRUE(popup.actions().isEmpty());
    EXPECT_EQ(views.front(), nullptr) << "a view is left over entries that are gone";
    // Only the popup's own: other tests' windows may wait for the loop too.
    for (QMenu *sub : popup.findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        // Carries out the pending deletion of this one sub-menu, since the loop does not turn
        // here. The list holds direct children only, so deleting one of them cannot take another
        // listed menu along.
        QCoreApplication::sendPostedEvents(sub, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(popup.findChildren<QMenu *>().isEmpty()) << "sub-menus are left behind";

    // The objects change: nothing writes into the gone entries.
    const TComPtr<IInterface> source(
        CreateObject<catalogue_test::TSourceSignalGenerator>()->Self());
    ASSERT_GE(Query<ISink>(block.Get())->ConnectSource(Query<ISource>(source.Get()).Get()), 0);
    (void)Query<ISink>(block.Get())->DisconnectSources();
}

} // namespace
} // namespace kelvara
