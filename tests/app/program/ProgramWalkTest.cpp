// The whole program walked as a user would, in this process: the libraries started by the
// program's own start-up routine, the main window made and its deferred start-up run with
// the demonstration instruments, in a fresh folder with its own settings file. The walk goes
// over what the window really offers (its menus, toolbars, popups, the add-object menus'
// catalogue and the settings pages), never over a list of today's commands or classes, so
// whatever is added later is walked as well.

#include "app/program/ProgramWalk.h"

#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TPreviewForm.h"
#include "app/mainwindow/TVTObjectTree.h"
#include "app/mainwindow/logic/MainActionTable.h"
#include "app/mainwindow/logic/QuickFunctionRules.h"
#include "app/mainwindow/logic/TObjectTreeModel.h"
#include "app/program/ProgramRun.h"
#include "app/program/ProgramStartup.h"
#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/ui/TAvailableSignalsMenu.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/ui/IFFFileDialogs.h"
#include "common/AppIni.h"
#include "common/IUserPrompts.h"
#include "common/TAppFolders.h"
#include "common/TextTable.h"
#include "display/graph/TCursorWindow.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/graph/core/TValueCollection.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleSettings.h"
#include "display/lines/TSinkLine.h"
#include "display/meters/MeterWindowHook.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/output/TSinkAutoDisk.h"
#include "display/meters/ui/TCustomMeterDisplay.h"
#include "display/meters/ui/TMeterColumn.h"
#include "display/meters/ui/TMeterWindowForm.h"
#include "files/TCSVStreamFormat.h"
#include "files/TDataFileFormats.h"
#include "files/TSinkDiskWriter.h"
#include "foundation/IHide.h"
#include "foundation/ISignal.h"
#include "foundation/InterfaceRoutines.h"
#include "generator/model/GeneratorWindowHook.h"
#include "generator/model/TDemoFG.h"
#include "generator/ui/TAWGForm.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/gui/SystemColors.h"
#include "platform/gui/TPaintedControl.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/CategoryLog.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/TIOClipper.h"
#include "processing/blocks/TIOGainOffset.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/elements/TSinkDataGrid.h"
#include "protocols/elements/ui/TDataGridWindow.h"
#include "signals/IHelpServices.h"
#include "signals/IMIMO.h"
#include "signals/IObjectPicker.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedModalWindows.h"
#include "support/TemporaryFolder.h"
#include "support/TextFit.h"
#include "support/WhenModalOpens.h"
#include "ui/base/InstrumentToolbars.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TSettingsFrame.h"
#include "ui/base/TriggerWindowHook.h"
#include "ui/settings/ui/TSettingsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidgetAction>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <iterator>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

std::string EntryName(const QAction &action)
{
    const QString name = action.objectName().isEmpty() ? action.text() : action.objectName();
    return name.toStdString();
}

// What the walk found wrong, one line per entry.
class TWalkReport
{
public:
    void Problem(const std::string &where, const std::string &what)
    {
        FProblems.push_back(where + ": " + what);
    }
    int Entries = 0;
    const std::vector<std::string> &Problems() const noexcept { return FProblems; }
    std::string Text() const
    {
        std::string text;
        for (const std::string &line : FProblems) {
            text += line + "\n";
        }
        return text;
    }

private:
    std::vector<std::string> FProblems;
};

void WalkMenu(QMenu &menu, const std::string &path, TWalkReport &report, int depth = 0);

// Whether the text is an internal name ("ClockOutput", "ConditionTime2") where a caption
// belongs: two or more capitalised words run together, perhaps numbered.
bool IsInternalName(const QString &text)
{
    static const QRegularExpression internalName(QStringLiteral("^(?:[A-Z][a-z]+){2,}[0-9]*$"));
    return internalName.match(text.trimmed()).hasMatch();
}

// An entry's caption as the menu shows it: without its accelerator mark, its short cut and
// the three full stops of a command that asks for more.
QString EntryCaption(const QAction &action)
{
    QString caption = action.text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    if (caption.endsWith(QLatin1String("..."))) {
        caption.chop(3);
    }
    return caption.trimmed();
}

// One visible entry: enabled, it runs something (its own handler or a sub-menu with
// entries); disabled, the log said why.
void WalkEntry(QAction &action, const std::string &path, TWalkReport &report, int depth)
{
    if (action.isSeparator() || !action.isVisible()) {
        return;
    }
    ++report.Entries;
    const std::string where = path + " > " + EntryName(action);
    if (IsInternalName(EntryCaption(action))) {
        report.Problem(where,
                       "shows the internal name \"" + EntryCaption(action).toStdString() + "\"");
    }
    auto *own = dynamic_cast<TJXAction *>(&action);
    if (!action.isEnabled()) {
        if (own == nullptr) {
            // Entries of the program's own kind say why; plain entries copy their command.
            return;
        }
        if (own->DisabledReason().empty() || own->DisabledReason() == "no handler") {
            report.Problem(where, "disabled without a reason (" + own->DisabledReason() + ")");
        } else if (!Logged("[actions] disabled: " + EntryName(action) + ": "
                           + own->DisabledReason())) {
            report.Problem(where, "disabled, and the log does not say why");
        }
        return;
    }
    if (QMenu *sub = action.menu(); sub != nullptr && depth < 6) {
        emit sub->aboutToShow();
        const QList<QAction *> entries = sub->actions();
        const bool any = std::any_of(entries.begin(), entries.end(), [](const QAction *a) {
            return !a->isSeparator() && a->isVisible();
        });
        if (!any && (own == nullptr || !own->OnExecute)) {
            report.Problem(where, "enabled sub-menu without entries");
        }
        WalkMenu(*sub, where, report, depth + 1);
        return;
    }
    if (own != nullptr && !own->OnExecute && own->DisableIfNoHandler) {
        report.Problem(where, "enabled without a handler");
    }
}

void WalkMenu(QMenu &menu, const std::string &path, TWalkReport &report, int depth)
{
    emit menu.aboutToShow();
    for (const std::string &cut : testing::TTextFit::CutMenuTexts(menu)) {
        report.Problem(path, cut);
    }
    for (QAction *action : menu.actions()) {
        WalkEntry(*action, path, report, depth);
    }
}

void WalkActions(const QList<QAction *> &actions, const std::string &path, TWalkReport &report)
{
    for (QAction *action : actions) {
        if (dynamic_cast<QWidgetAction *>(action) != nullptr) {
            ++report.Entries;
            continue;
        }
        WalkEntry(*action, path, report, 0);
    }
}

// The program started as its main starts it, in a fresh folder, with its main window shown
// and its deferred start-up done. Boxes go to the standard error stream as without a screen;
// the modal windows are worked by the test's script.
TEST_F(ProgramWalkTest, EveryStepRanAndEveryHookOfTheStartUpIsInstalled)
{
    ASSERT_TRUE(Logged("[startup] deferred start-up done"));
    EXPECT_FALSE(Form().Initializing());
    for (const std::string &line : LogLines()) {
        EXPECT_EQ(line.find("(not built)"), std::string::npos) << line;
    }
    EXPECT_NE(GetObjectPicker(), nullptr);
    EXPECT_NE(GetHelpServices(), nullptr);
    EXPECT_NE(UserPrompts(), nullptr);
    EXPECT_TRUE(HasTriggerWindowOpener());
    EXPECT_TRUE(static_cast<bool>(GeneratorWindowFactory()));
    EXPECT_TRUE(static_cast<bool>(SweepExtensionFactory()));
    EXPECT_TRUE(static_cast<bool>(MeterWindowFactory()));
    EXPECT_TRUE(static_cast<bool>(TMinMaxScrollBar::MenuBuilders().BuildInstrumentSettingMenu));
    EXPECT_TRUE(static_cast<bool>(TMinMaxScrollBar::MenuBuilders().BuildTriggerSettingMenu));
}

// Every row of the object catalogue names a class of this build, and every row of the main
// window's command table is made (an array row with its indices, a dynamic one at least once
// the window knows its entries).
TEST_F(ProgramWalkTest, EveryCatalogueRowAndEveryCommandOfTheTableIsBuilt)
{
    std::set<std::string> registered;
    for (const TRegisterLocalSignalInfo &info : SignalRegistrationTable()) {
        registered.insert(GetAvailableSignals().GetSignalClassName(info.ClassType.ClassGUID));
    }
    const TObjectCatalogueBindings bindings = ProgramObjectCatalogueBindings();
    for (const TCatalogueRow &row : ObjectCatalogueRows()) {
        const std::string name(row.ClassName);
        // A row with a condition of the machine (a library beside the program) needs its
        // class bound; whether it registers depends on the machine.
        const bool built = registered.count(name) == 1
                           || (row.Condition != TCatalogueCondition::ccAlways
                               && bindings.Signals.count(name) == 1);
        EXPECT_TRUE(built) << name << " is in the catalogue but not in the build";
    }
    std::set<std::string> missing;
    for (const TMainActionRow &row : MainActionTable()) {
        const std::string name(row.Name);
        if (name.empty()) {
            continue;
        }
        const bool made =
            row.Index == kAnyIndex ? true : Form().Actions().Find(row.Name, row.Index) != nullptr;
        if (!made) {
            missing.insert(name + "[" + std::to_string(row.Index) + "]");
        }
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// Every entry of the menus the program builds runs something or says why not, and shows a
// caption, whole: the main menus, the toolbars' menus, the graphs' popups, the object tree's
// popup of every node (instruments, generators, channels, objects), the add-object menus and
// a meter's menus.
TEST_F(ProgramWalkTest, EveryEntryOfTheMenusToolbarsAndPopupsRunsSomethingOrSaysWhyNot)
{
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
    TWalkReport report;

    for (QAction *action : Form().MenuBarControl().actions()) {
        WalkEntry(*action, "menu bar", report, 0);
    }
    // The main toolbars and the instrument docks' toolbars.
    for (QToolBar *toolbar : Form().findChildren<QToolBar *>()) {
        if (toolbar->isVisible()) {
            WalkActions(
                toolbar->actions(), "toolbar " + toolbar->objectName().toStdString(), report);
        }
    }
    // The graph popups and the scale popup of every scale.
    TDXView &view = *Form().View();
    ASSERT_GT(view.GraphCount(), 0);
    for (std::int32_t i = 0; i < view.GraphCount(); ++i) {
        TDXGraph &graph = *view.GetGraph(i);
        const std::string name = "graph " + std::to_string(i + 1);
        // The scales' menus filled for their scales, then every menu of the graph: its own,
        // the scale, line and comment menus.
        for (const TObjectPosition side : {TObjectPosition::opLeft, TObjectPosition::opRight}) {
            for (TCoupledScale *scale : graph.ScalesOn(side)) {
                scale->PreparePopup();
            }
        }
        ASSERT_NE(graph.Popup(), nullptr);
        for (QMenu *menu : graph.findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
            WalkMenu(*menu, name + " " + menu->objectName().toStdString(), report);
        }
    }
    // The object tree's popup of each node, and the add-object popups.
    TVTObjectTree &tree = Form().SignalTree();
    // Every node: the groups, the instruments and generators, their channels, the objects.
    std::vector<TObjectTreeNode *> nodes;
    for (const auto &group : tree.Model().Groups()) {
        nodes.push_back(group.get());
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        for (const auto &child : nodes[i]->Children) {
            nodes.push_back(child.get());
        }
    }
    for (TObjectTreeNode *node : nodes) {
        tree.selectionModel()->clearSelection();
        tree.selectionModel()->select(tree.IndexOf(node), QItemSelectionModel::Select);
        tree.ContextPopup(std::nullopt);
        WalkMenu(tree.PopupMenu(),
                 "object tree " + tree.IndexOf(node).data().toString().toStdString(),
                 report);
        tree.PopupMenu().hide();
        if (QMenu *direct = Form().AvailableSignalsMenu().DirectPopup()) {
            WalkMenu(*direct, "add-object drop-down", report);
            direct->hide();
        }
    }
    WalkMenu(*Form().AvailableSignalsMenu().Popup(), "add-object popup", report);
    // A meter's column and display menus, the meter fed by the first channel.
    {
        TComPtr<ISignal> made = AddObject(TSinkMeter::ClassGUID());
        auto *meter = dynamic_cast<TSinkMeter *>(made.Get());
        ASSERT_NE(meter, nullptr);
        EXPECT_GE(meter->ConnectSource(ScopeChannel(0).Get()), 0);
        Measure(300);
        auto *window = dynamic_cast<TMeterWindowForm *>(meter->Window());
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(window->ColumnWidgets().empty());
        QMenu column;
        window->FillColumnMenu(column, 0);
        WalkMenu(column, "meter column", report);
        for (TCustomMeterDisplay *tile : window->ColumnWidgets().front()->Tiles()) {
            QMenu display;
            window->FillDisplayMenu(display, *tile);
            WalkMenu(display, "meter display", report);
        }
        const TComPtr<IHide> hide = Query<IHide>(made.Get());
        made = nullptr;
        hide->Hide();
        FLoop.ProcessMessages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GT(report.Entries, 50);
    EXPECT_TRUE(report.Problems().empty()) << report.Text();
}

// The entries of the add-object menus that make an object, in menu order.
std::size_t NodeCount(const TObjectTreeNode &node)
{
    std::size_t count = 1;
    for (const auto &child : node.Children) {
        count += NodeCount(*child);
    }
    return count;
}

std::size_t NodeCount(TVTObjectTree &tree)
{
    std::size_t count = 0;
    for (const auto &group : tree.Model().Groups()) {
        count += NodeCount(*group);
    }
    return count;
}

TEST_F(ProgramWalkTest, EveryRowOfTheAddObjectMenusMakesItsObjectAndRemovingItLeavesNothing)
{
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
    const TComPtr<ISource> channel = ScopeChannel(0);
    ASSERT_TRUE(channel);
    std::vector<TGUIDMenuItem *> entries;
    CollectAddEntries(*Form().AvailableSignalsMenu().Popup(), entries);
    ASSERT_FALSE(entries.empty());
    TActiveSignals &active = GetActiveSignals();
    TVTObjectTree &tree = Form().SignalTree();
    int connected = 0;
    int withWindow = 0;
    const std::int32_t sinksOfChannel = channel->GetSinkCount();
    for (TGUIDMenuItem *entry : entries) {
        const std::string name = entry->text().toStdString();
        SCOPED_TRACE(name);
        const std::int32_t before = active.GetCount();
        const std::set<QWidget *> windowsBefore = OtherWindows(Form());
        const std::size_t nodesBefore = NodeCount(tree);
        entry->trigger();
        FLoop.ProcessMessages();
        ASSERT_EQ(active.GetCount(), before + 1) << name << " made no object";
        TComPtr<ISignal> made = active.GetSignal(before);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetClassGUID(), entry->GUID());
        // Every class names its objects; the generic name of sinks is only a fallback.
        if (const TComPtr<IJXObject> named = Query<IJXObject>(made.Get())) {
            EXPECT_NE(named->GetName(0, {TNameFlag::nfNoNumber}), UITexts.GetItem(0x10001F))
                << name << " keeps the generic name";
        }
        EXPECT_NE(tree.FindNodeOf(made.Get()), nullptr) << name << " is not in the tree";
        // Where it takes a source, the demonstration scope's first channel feeds it; a sink
        // whose set-up window the user cancels gives its source back.
        if (const TComPtr<ISink> sink = Query<ISink>(made.Get())) {
            if (sink->GetSourceCount() == 0 && sink->Compatible(channel.Get())) {
                const std::size_t askedBefore = windows.Shown + Asked();
                EXPECT_GE(sink->ConnectSource(channel.Get()), 0);
                const bool cancelled = windows.Shown + Asked() != askedBefore;
                EXPECT_EQ(sink->GetSourceCount(), cancelled ? 0 : 1);
                ++connected;
            }
        }
        FLoop.AdvanceTime(100);
        FLoop.ProcessMessages();
        std::set<QWidget *> shown = OtherWindows(Form());
        const bool opened = std::any_of(
            shown.begin(), shown.end(), [&](QWidget *w) { return windowsBefore.count(w) == 0; });
        withWindow += opened ? 1 : 0;

        // Removed as the tree's command removes it; the walk keeps no reference.
        {
            const TComPtr<IHide> hide = Query<IHide>(made.Get());
            ASSERT_TRUE(hide) << name << " cannot be removed";
            made = nullptr;
            hide->Hide();
        }
        FLoop.ProcessMessages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(active.GetCount(), before) << name << " stays in use";
        EXPECT_EQ(NodeCount(tree), nodesBefore) << name << " stays in the tree";
        EXPECT_EQ(channel->GetSinkCount(), sinksOfChannel)
            << name << " stays connected to the channel";
        for (QWidget *window : OtherWindows(Form())) {
            EXPECT_EQ(windowsBefore.count(window), 1u)
                << name << " leaves a window: " << window->windowTitle().toStdString();
        }
    }
    // The scope's channels feed blocks and sinks of several kinds, and sinks with windows of
    // their own show them.
    EXPECT_GT(connected, 1);
    EXPECT_GT(withWindow, 0);
}

// Every item of the settings window's tree, depth first.
void CollectPages(QTreeWidgetItem &item, std::vector<QTreeWidgetItem *> &pages)
{
    pages.push_back(&item);
    for (int i = 0; i < item.childCount(); ++i) {
        CollectPages(*item.child(i), pages);
    }
}

// The sections of a settings file apart from the window places, as "section|key=value" lines.
std::set<std::string> IniValues(const std::string &text)
{
    std::set<std::string> values;
    std::string section;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (line.front() == '[') {
            section = line;
        } else if (section.find("window") == std::string::npos) {
            values.insert(section + "|" + line);
        }
    }
    return values;
}

TEST_F(ProgramWalkTest, EverySettingsPageOpensShowsTheStoredValuesAppliesAndCancels)
{
    TJXAction *settings = Form().Actions().Find("FAcSettings");
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->isEnabled());
    testing::TScriptedModalWindows windows;
    int pageCount = 0;
    windows.OnOtherWindow = [&](QDialog &dialog) {
        auto *window = dynamic_cast<TSettingsWindow *>(&dialog);
        EXPECT_NE(window, nullptr);
        if (window == nullptr) {
            return mrCancel;
        }
        window->show();
        std::vector<QTreeWidgetItem *> pages;
        for (int i = 0; i < window->Tree->topLevelItemCount(); ++i) {
            CollectPages(*window->Tree->topLevelItem(i), pages);
        }
        pageCount = static_cast<int>(pages.size());
        for (QTreeWidgetItem *page : pages) {
            const std::string name = page->text(0).toStdString();
            window->Tree->setCurrentItem(page);
            EXPECT_NE(window->ActiveFrame(), nullptr) << name << " shows no page";
            if (window->ActiveFrame() != nullptr) {
                EXPECT_TRUE(window->ActiveFrame()->isVisible()) << name;
            }
            window->btApply->click();
        }
        window->btCancel->click();
        return mrCancel;
    };
    const auto iniText = [this] { return TTemporaryFolder::ReadFile(FFolder / "Kelvara.ini"); };
    const std::set<std::string> stored = IniValues(iniText());
    settings->trigger();
    ASSERT_EQ(windows.Shown, 1);
    EXPECT_GT(pageCount, 5);
    // Every page showed what was stored: applying them unchanged kept every stored value...
    const std::set<std::string> first = IniValues(iniText());
    for (const std::string &value : stored) {
        EXPECT_EQ(first.count(value), 1u) << "applying the pages unchanged lost " << value;
    }
    // ...and a second round shows and keeps what the first stored.
    settings->trigger();
    ASSERT_EQ(windows.Shown, 2);
    const std::set<std::string> second = IniValues(iniText());
    std::vector<std::string> changed;
    std::set_symmetric_difference(
        first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(changed));
    EXPECT_TRUE(changed.empty()) << ::testing::PrintToString(changed);
}

// ---- The demonstration setup, saved and measured again in a new process ----

// The object's name without the numbers that tell instances apart, which a new process
// counts afresh.
std::string PlainName(IInterface *object)
{
    const TComPtr<IJXObject> named = Query<IJXObject>(object);
    const std::string name = named ? WideToUtf8(named->GetName(1, {})) : std::string("?");
    std::string plain;
    bool afterLetter = false;
    bool dropping = false;
    for (const char c : name) {
        const bool digit = std::isdigit(static_cast<unsigned char>(c)) != 0;
        dropping = digit && (dropping || afterLetter);
        if (!dropping) {
            plain += c;
        }
        afterLetter = std::isalpha(static_cast<unsigned char>(c)) != 0;
    }
    return plain;
}

// The objects in use and what feeds each, as sorted "<object>" and "<object> <- <source>"
// lines.
std::vector<std::string> SetupLines()
{
    std::vector<std::string> lines;
    TActiveSignals &active = GetActiveSignals();
    for (std::int32_t i = 0; i < active.GetCount(); ++i) {
        const TComPtr<ISignal> signal = active.GetSignal(i);
        const std::string name = PlainName(signal.Get());
        lines.push_back(name);
        if (const TComPtr<ISink> sink = Query<ISink>(signal.Get())) {
            for (std::int32_t k = 0; k < sink->GetSourceCount(); ++k) {
                lines.push_back(name + " <- " + PlainName(sink->GetSource(k).Get()));
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The first object in use of the class.
TComPtr<ISignal> InUse(const TGUID &classGUID)
{
    TActiveSignals &active = GetActiveSignals();
    for (std::int32_t i = 0; i < active.GetCount(); ++i) {
        if (const TComPtr<ISignal> signal = active.GetSignal(i);
            signal && signal->GetClassGUID() == classGUID) {
            return signal;
        }
    }
    return nullptr;
}

// Each file in the folder with its size and time of last write. A writer that replaces a
// file removes it before it makes the new one: a file gone between the listing and the look
// at it is left out.
using TFolderState =
    std::map<std::filesystem::path, std::pair<std::uintmax_t, std::filesystem::file_time_type>>;
TFolderState FolderState(const std::filesystem::path &folder)
{
    TFolderState state;
    for (const auto &file : std::filesystem::directory_iterator(folder)) {
        std::error_code sizeError;
        std::error_code timeError;
        const std::uintmax_t size = file.file_size(sizeError);
        const std::filesystem::file_time_type written = file.last_write_time(timeError);
        if (!sizeError && !timeError) {
            state[file.path()] = {size, written};
        }
    }
    return state;
}

// The bytes of the files in the folder.
std::uintmax_t BytesIn(const std::filesystem::path &folder)
{
    std::uintmax_t bytes = 0;
    for (const auto &[path, file] : FolderState(folder)) {
        bytes += file.first;
    }
    return bytes;
}

// The fields of a line of the disk writer's CSV files, counted at the separators outside
// double quotes.
std::size_t CSVFieldCount(std::string_view line, char separator)
{
    std::size_t fields = 1;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            ++fields;
        }
    }
    return fields;
}

// Whether a CSV file of the disk writer holds whole records: its header (seven lines of the
// creator and the date, then the names and the units of the columns), at least one record
// line with a field for every column, and nothing after the end of the last record's line.
bool HoldsWholeRecords(const std::filesystem::path &file, char separator)
{
    const std::string text = TTemporaryFolder::ReadFile(file);
    if (!text.ends_with("\r\n")) {
        return false;
    }
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(std::string_view(text).substr(at, end - at));
        at = end + 2;
    }
    constexpr std::size_t headerLines = 9;
    if (lines.size() <= headerLines) {
        return false;
    }
    const std::size_t columns = CSVFieldCount(lines[headerLines - 2], separator);
    return std::all_of(lines.begin() + headerLines, lines.end(), [&](std::string_view line) {
        return CSVFieldCount(line, separator) == columns;
    });
}

// Whether a file of the folder was written since `before` and holds whole records: one is
// new, or its size or time of last write changed. A writer that replaces its files may leave
// fewer bytes than before; a file that holds only its header shows no recording yet.
bool WrittenSince(const std::filesystem::path &folder, const TFolderState &before, char separator)
{
    for (const auto &[path, now] : FolderState(folder)) {
        const auto was = before.find(path);
        if (now.first > 0 && (was == before.end() || was->second != now)
            && HoldsWholeRecords(path, separator)) {
            return true;
        }
    }
    return false;
}

// The graph's value window's readings of its first line, as "<caption>=<value>" lines.
std::vector<std::string> Readings(TDXGraph &graph)
{
    std::vector<std::string> readings;
    TCursorWindow *window = graph.CursorWindow();
    if (window == nullptr || window->ValueCollection() == nullptr) {
        return readings;
    }
    IValueCollection &values = *static_cast<IValueCollection *>(window->ValueCollection());
    for (std::int32_t m = 0; m < values.GetMeasurementCount(); ++m) {
        TMeasurement measurement;
        values.GetMeasurement(m, measurement);
        readings.push_back(WideToUtf8(measurement.Caption) + "="
                           + WideToUtf8(values.GetValueStr(m, 0)));
    }
    return readings;
}

// Whether the reading of the caption is a number.
bool ReadsANumber(const std::vector<std::string> &readings, const std::string &caption)
{
    for (const std::string &reading : readings) {
        if (reading.rfind(caption + "=", 0) == 0) {
            const std::string value = reading.substr(caption.size() + 1);
            return !value.empty() && value.find_first_of("0123456789") != std::string::npos;
        }
    }
    return false;
}

TEST_F(ProgramWalkTest, ADemonstrationSetupMadeThroughTheMenusMeasuresIsSavedAndMeasuresAgain)
{
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
    const std::filesystem::path desktop = FFolder / "setup.jxs";
    const std::filesystem::path records = FFolder / "records";
    std::filesystem::create_directories(records);
    {
        const auto add = [this](const TGUID &classGUID) { return AddObject(classGUID); };
        const TComPtr<ISource> channel = ScopeChannel(0);
        ASSERT_TRUE(channel);
        const TComPtr<ISignal> fft = add(CLSID_TIOFFT);
        const TComPtr<ISignal> decoder = add(TIOCANDecoder::ClassGUID());
        const TComPtr<ISignal> grid = add(TSinkDataGrid::ClassGUID());
        const TComPtr<ISignal> writer = add(TSinkDiskWriter::ClassGUID());
        ASSERT_TRUE(fft && decoder && grid && writer);

        // The disk writer records CSV files, named as its window's file prompt takes them.
        auto *disk = dynamic_cast<TSinkDiskWriter *>(writer.Get());
        ASSERT_NE(disk, nullptr);
        for (std::size_t i = 0; i < disk->StreamFormats().size(); ++i) {
            if (disk->StreamFormats()[i].Format() == u"CSV") {
                disk->SetFormatIndex(static_cast<std::int32_t>(i));
            }
        }
        ASSERT_EQ(disk->StreamFormat()->Format(), u"CSV");
        ASSERT_TRUE(disk->SetBaseFileNameCheck(Utf8ToWide((records / "run").string()), false));
        // The connections the object picker of each makes when the user picks channel 1.
        for (const TComPtr<ISignal> &sink : {fft, decoder, writer}) {
            EXPECT_GE(Query<ISink>(sink.Get())->ConnectSource(channel.Get()), 0);
        }
        const TComPtr<IMIMO> decoding = Query<IMIMO>(decoder.Get());
        ASSERT_TRUE(decoding);
        ASSERT_GT(decoding->GetOutputCount(), 0);
        EXPECT_GE(Query<ISink>(grid.Get())->ConnectSource(decoding->GetOutput(0).Get()), 0);

        // The spectrum on a graph of its own, which becomes a frequency graph.
        const TComPtr<IMIMO> spectrum = Query<IMIMO>(fft.Get());
        ASSERT_TRUE(spectrum);
        ASSERT_GT(spectrum->GetOutputCount(), 0);
        TDXGraph *frequencyGraph = Form().View()->GetEmptyGraph();
        ASSERT_NE(frequencyGraph, nullptr);
        const std::vector<TComPtr<IInterface>> lines{
            TComPtr<IInterface>(spectrum->GetOutput(0).Get())};
        ASSERT_TRUE(frequencyGraph->CanAddRemoveMultiple(lines));
        frequencyGraph->AddRemoveMultiple(lines);

        // Cursors and the value window on the channel's graph, through its popup's commands
        // and the window's measurement buttons: frequency and RMS.
        TDXGraph *timeGraph = GraphShowing(*Form().View(), channel.Get());
        ASSERT_NE(timeGraph, nullptr);
        for (const char *command : {"acShowVCursors", "acShowValueWindow"}) {
            auto *action = timeGraph->findChild<TJXAction *>(QString::fromLatin1(command));
            ASSERT_NE(action, nullptr) << command;
            ASSERT_TRUE(action->isEnabled()) << command;
            action->trigger();
        }
        ASSERT_NE(timeGraph->CursorWindow(), nullptr);
        for (QAction *button : timeGraph->CursorWindow()->findChildren<QAction *>()) {
            const QVariant tag = button->data();
            if (button->isCheckable() && tag.isValid()
                && (tag.toInt() == static_cast<int>(TStdMeasurement::smFrequency)
                    || tag.toInt() == static_cast<int>(TStdMeasurement::smRMS))
                && !button->isChecked()) {
                button->trigger();
            }
        }
        // The demonstration signal has two periods in a record: the cursors are dragged
        // apart to take in both.
        timeGraph->SetVerticalCursorPositions(0.02, 0.98);
        Measure(10000);

        EXPECT_GT(BytesIn(records), 0u) << "the disk writer wrote nothing";
        EXPECT_EQ(frequencyGraph->LineCount(), 1);
        EXPECT_EQ(spectrum->GetOutput(0)->GetDomain(), TDomain::dmFrequency);
        const std::vector<std::string> readings = Readings(*timeGraph);
        EXPECT_TRUE(
            ReadsANumber(readings, WideToUtf8(StdMeasurementCaption(TStdMeasurement::smFrequency))))
            << ::testing::PrintToString(readings);
        EXPECT_TRUE(
            ReadsANumber(readings, WideToUtf8(StdMeasurementCaption(TStdMeasurement::smRMS))))
            << ::testing::PrintToString(readings);

        Form().SaveDesktopFile(Utf8ToWide(desktop.string()), u"", 0, false);
        ASSERT_TRUE(std::filesystem::is_regular_file(desktop));
        std::string expected;
        for (const std::string &line : SetupLines()) {
            expected += line + "\n";
        }
        TTemporaryFolder::WriteFile(FFolder / "setup.txt", expected);
    }

    // A new process of this program loads the desktop and measures again.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("KELVARA_WALK_DESKTOP", QString::fromStdString(desktop.string()));
    environment.insert("KELVARA_WALK_SETUP",
                       QString::fromStdString((FFolder / "setup.txt").string()));
    environment.insert("KELVARA_WALK_RECORDS", QString::fromStdString(records.string()));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=ProgramReloadTest.*")});
    ASSERT_TRUE(process.waitForFinished(100000)) << "the new process did not end";
    const QByteArray output = process.readAll();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_NE(output.indexOf("[  PASSED  ] 1 test"), -1) << output.toStdString();
}

// The second process of the scenario above: the program started on the saved desktop shows
// the same objects and connections and measures with them.
class ProgramReloadTest : public ProgramWalkTest
{
public:
    ProgramReloadTest(std::string desktop, std::string setup, std::string records)
        : FDesktop(std::move(desktop))
        , FSetup(std::move(setup))
        , FRecords(std::move(records))
    {
        FArguments = {u"kelvara", u"-d", Utf8ToWide(FDesktop)};
        // The disk writer's files are there from the first run: the user agrees to replace
        // them.
        FUnanswered = mrYes;
    }
    void TestBody() override
    {
        testing::TScriptedModalWindows windows;
        windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
        ASSERT_FALSE(Form().Initializing());
        std::vector<std::string> expected;
        {
            std::istringstream text(TTemporaryFolder::ReadFile(FSetup));
            for (std::string line; std::getline(text, line);) {
                expected.push_back(line);
            }
        }
        EXPECT_EQ(SetupLines(), expected);
        const TFolderState recorded = FolderState(FRecords);
        ASSERT_FALSE(recorded.empty()) << "the first run's records are missing";
        const TComPtr<ISignal> writer = InUse(TSinkDiskWriter::ClassGUID());
        auto *disk = dynamic_cast<TSinkDiskWriter *>(writer.Get());
        ASSERT_NE(disk, nullptr);
        auto *csv = dynamic_cast<TCSVStreamFormat *>(disk->StreamFormat());
        ASSERT_NE(csv, nullptr);
        const char separator = static_cast<char>(csv->Options().ColumnSep);
        Measure(10000);
        EXPECT_EQ(SetupLines(), expected);
        // The writer replaces the first run's files, so the folder may end up smaller than it
        // was; what shows that it records again is a file written since that holds whole
        // records. Its thread stores the blocks in its own time, later on a busy machine.
        for (int wait = 0; wait < 400 && !WrittenSince(FRecords, recorded, separator); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            FLoop.ProcessMessages();
        }
        EXPECT_TRUE(WrittenSince(FRecords, recorded, separator))
            << "the disk writer wrote no whole records";
        const TComPtr<ISignal> fft = InUse(CLSID_TIOFFT);
        ASSERT_TRUE(fft);
        const TComPtr<IMIMO> spectrum = Query<IMIMO>(fft.Get());
        ASSERT_TRUE(spectrum && spectrum->GetOutputCount() > 0);
        EXPECT_NE(GraphShowing(*Form().View(), spectrum->GetOutput(0).Get()), nullptr);
        const TComPtr<ISource> channel = ScopeChannel(0);
        ASSERT_TRUE(channel);
        TDXGraph *timeGraph = GraphShowing(*Form().View(), channel.Get());
        ASSERT_NE(timeGraph, nullptr);
        const std::vector<std::string> readings = Readings(*timeGraph);
        EXPECT_TRUE(
            ReadsANumber(readings, WideToUtf8(StdMeasurementCaption(TStdMeasurement::smFrequency))))
            << ::testing::PrintToString(readings);
        EXPECT_TRUE(
            ReadsANumber(readings, WideToUtf8(StdMeasurementCaption(TStdMeasurement::smRMS))))
            << ::testing::PrintToString(readings);
    }

private:
    std::string FDesktop;
    std::string FSetup;
    std::string FRecords;
};

// What the second process above takes for a recording: a new file with its header alone, or
// with a record cut short or of other columns, is none.
TEST(ReloadRecordsTest, OnlyAFileWrittenSinceWithWholeRecordsCounts)
{
    TTemporaryFolder folder;
    const std::string header = "ASCII data file created with Velmor Kelvara software.\r\n"
                               "\r\n\r\n\r\n\r\n\r\n\r\n"
                               "Relative time;\"Ch1;a\";Ch2\r\ns;V;V\r\n";
    TTemporaryFolder::WriteFile(folder / "old.csv", header + "0;1;2\r\n");
    const TFolderState before = FolderState(folder.Path());
    EXPECT_FALSE(WrittenSince(folder.Path(), before, ';'));
    const struct
    {
        std::string Content;
        bool Counts;
    } cases[] = {
        {header, false},
        {header + "0;1.5;2\r\n0.001;", false},
        {header + "0;1.5;2\r\n0.001;1.5\r\n", false},
        {header + "0;1.5;2\r\n", true},
        {header + "0;1.5;2\r\n0.001;-1;\"2,5\"\r\n", true},
    };
    for (const auto &c : cases) {
        TTemporaryFolder::WriteFile(folder / "new.csv", c.Content);
        EXPECT_EQ(WrittenSince(folder.Path(), before, ';'), c.Counts) << c.Content;
    }
}

// ---- Texts shown whole ----

// The texts of a window's shown labels, buttons, list, box and tree entries that are an
// internal name ("ClockOutput", "TriggerTimeOut") where a caption belongs.
std::vector<std::string> InternalNamesShown(const QWidget &window)
{
    QStringList texts;
    for (const QWidget *widget : window.findChildren<const QWidget *>()) {
        if (!widget->isVisible()) {
            continue;
        }
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            texts << label->text();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            texts << button->text();
        } else if (const auto *list = qobject_cast<const QListWidget *>(widget)) {
            for (int i = 0; i < list->count(); ++i) {
                texts << list->item(i)->text();
            }
        } else if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
            for (int i = 0; i < box->count(); ++i) {
                texts << box->itemText(i);
            }
        } else if (const auto *tree = qobject_cast<const QTreeWidget *>(widget)) {
            for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it != nullptr;
                 ++it) {
                texts << (*it)->text(0);
            }
        }
    }
    std::vector<std::string> shown;
    for (const QString &text : texts) {
        if (IsInternalName(text)) {
            shown.push_back(text.toStdString());
        }
    }
    return shown;
}

// Every page of the settings windows and every tool window, at the size it first opens
// with, shows its labels, buttons, tree items, column titles, tabs and group titles
// whole: the settings window of the main window and of the generator window, the
// generator and value windows, the trigger windows, and every window that an object of
// the add-object menus opens (meters, data grids, bus analysers, the compression test, ...)
// together with the set-up windows they ask with.
TEST_F(ProgramWalkTest, EverySettingsPageAndToolWindowShowsItsTextsWhole)
{
    // On the screen that main sets up, or the virtual X display's.
    ASSERT_GE(QGuiApplication::primaryScreen()->availableGeometry().width(), 1200);
    std::vector<std::string> cut;
    std::set<std::string> checked;
    const auto check = [&](const QWidget &window, const std::string &where) {
        checked.insert(where);
        // The layouts and first placements that the window's widgets wait for are done
        // first (only theirs: what other objects left waiting stays as it is).
        for (int round = 0; round < 2; ++round) {
            QCoreApplication::sendPostedEvents(const_cast<QWidget *>(&window), 0);
            for (QObject *child : window.findChildren<QObject *>()) {
                QCoreApplication::sendPostedEvents(child, 0);
            }
        }
        for (const std::string &line : testing::TTextFit::CutTexts(window)) {
            cut.push_back(where + ": " + line);
        }
        for (const std::string &name : InternalNamesShown(window)) {
            cut.push_back(where + ": the internal name \"" + name + "\" shown");
        }
        // The toolbar pages' lists of commands among them.
        for (const std::string &line : testing::TTextFit::LookAlikeRows(window)) {
            cut.push_back(where + ": " + line);
        }
    };
    const auto checkNewWindows = [&](const std::set<QWidget *> &before, const std::string &how) {
        for (QWidget *window : OtherWindows(Form())) {
            if (before.count(window) == 0) {
                check(*window, how + " > " + window->windowTitle().toStdString());
            }
        }
    };
    testing::TScriptedModalWindows windows;
    int settingsPages = 0;
    windows.OnOtherWindow = [&](QDialog &dialog) {
        auto *window = dynamic_cast<TSettingsWindow *>(&dialog);
        if (window == nullptr) {
            // A set-up window of a new object: checked, then taken as it stands.
            dialog.show();
            check(dialog, "window " + dialog.windowTitle().toStdString());
            dialog.hide();
            return mrOk;
        }
        window->show();
        const std::string title = window->windowTitle().toStdString();
        std::vector<QTreeWidgetItem *> pages;
        for (int i = 0; i < window->Tree->topLevelItemCount(); ++i) {
            CollectPages(*window->Tree->topLevelItem(i), pages);
        }
        for (QTreeWidgetItem *page : pages) {
            window->Tree->setCurrentItem(page);
            std::string path = page->text(0).toStdString();
            for (QTreeWidgetItem *up = page->parent(); up != nullptr; up = up->parent()) {
                path = up->text(0).toStdString() + " > " + path;
            }
            check(*window, title + " > " + path);
            ++settingsPages;
        }
        window->btCancel->click();
        return mrCancel;
    };

    // The instrument bar as the first start shows it: no two of its texts run together.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto instrumentBars =
        Form().findChildren<QToolBar *>(QRegularExpression(QStringLiteral("^InstrumentToolbar")));
    ASSERT_GT(instrumentBars.size(), 1);
    const std::vector<std::string> joined = testing::TTextFit::JoinedTexts(Form());
    EXPECT_TRUE(joined.empty()) << testing::TTextFit::Report(joined);

    TJXAction *settings = Form().Actions().Find("FAcSettings");
    ASSERT_NE(settings, nullptr);
    settings->trigger();
    const int mainPages = settingsPages;
    EXPECT_GT(mainPages, 20);
    TAWGForm *generator = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = dynamic_cast<TAWGForm *>(widget); form != nullptr && form->isVisible()) {
            generator = form;
        }
    }
    ASSERT_NE(generator, nullptr) << "the generator window is not open";
    check(*generator, "generator window");
    ASSERT_TRUE(generator->AcSettings().isEnabled());
    generator->AcSettings().trigger();
    EXPECT_GT(settingsPages, mainPages) << "the generator's settings window showed no page";

    // The value window of the channels' graph, and the trigger windows of the scope and its
    // first channel.
    const TComPtr<ISource> channel = ScopeChannel(0);
    ASSERT_TRUE(channel);
    TDXGraph *graph = GraphShowing(*Form().View(), channel.Get());
    ASSERT_NE(graph, nullptr);
    graph->findChild<TJXAction *>(QStringLiteral("acShowValueWindow"))->trigger();
    Measure(500);
    ASSERT_NE(graph->CursorWindow(), nullptr);
    check(*graph->CursorWindow(), "value window");
    {
        const std::set<QWidget *> before = OtherWindows(Form());
        const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
        ASSERT_FALSE(scopes.empty());
        OpenTriggerWindow(scopes.front().Get());
        OpenTriggerWindow(channel.Get());
        FLoop.ProcessMessages();
        checkNewWindows(before, "trigger windows");
    }

    // Every object of the add-object menus fed by the first channel, with the windows it
    // opens.
    std::vector<TGUIDMenuItem *> entries;
    CollectAddEntries(*Form().AvailableSignalsMenu().Popup(), entries);
    ASSERT_FALSE(entries.empty());
    TActiveSignals &active = GetActiveSignals();
    for (TGUIDMenuItem *entry : entries) {
        const std::string name = entry->text().toStdString();
        const std::int32_t count = active.GetCount();
        const std::set<QWidget *> before = OtherWindows(Form());
        entry->trigger();
        FLoop.ProcessMessages();
        if (active.GetCount() != count + 1) {
            continue;
        }
        TComPtr<ISignal> made = active.GetSignal(count);
        if (const TComPtr<ISink> sink = Query<ISink>(made.Get());
            sink && sink->GetSourceCount() == 0 && sink->Compatible(channel.Get())) {
            (void)sink->ConnectSource(channel.Get());
        }
        Measure(300);
        checkNewWindows(before, "object " + name);
        if (const TComPtr<IHide> hide = Query<IHide>(made.Get())) {
            made = nullptr;
            hide->Hide();
        }
        FLoop.ProcessMessages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_GT(checked.size(), 10u) << ::testing::PrintToString(checked);
    EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut:\n" << testing::TTextFit::Report(cut);
}

// In a main window of 800 x 600 pixels every item of the instrument's toolbars shows whole in
// its dock or stands in its toolbar's extension menu.
TEST_F(ProgramWalkTest, AtEightHundredBySixHundredEveryInstrumentToolbarItemCanBeReached)
{
    Form().showNormal();
    Form().resize(800, 600);
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    ASSERT_LE(Form().width(), 800);
    const auto bars =
        Form().findChildren<QToolBar *>(QRegularExpression(QStringLiteral("^InstrumentToolbar")));
    ASSERT_GT(bars.size(), 2) << "the instrument and two channel toolbars";
    int behindExtension = 0;
    for (const QToolBar *bar : bars) {
        const QWidget *dock = bar->parentWidget();
        ASSERT_NE(dock, nullptr);
        SCOPED_TRACE(bar->objectName().toStdString());
        const auto *extension =
            bar->findChild<const QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        const QList<QAction *> offered =
            extension != nullptr && extension->isVisible() && extension->menu() != nullptr
                ? extension->menu()->actions()
                : QList<QAction *>();
        for (QAction *action : bar->actions()) {
            if (!action->isVisible() || action->isSeparator()) {
                continue;
            }
            const QWidget *widget = bar->widgetForAction(action);
            const std::string name =
                action->objectName().toStdString() + " \"" + action->text().toStdString() + "\"";
            if (widget != nullptr && widget->isVisible()) {
                const QRect inDock(widget->mapTo(dock, QPoint(0, 0)), widget->size());
                EXPECT_TRUE(dock->rect().contains(inDock))
                    << name << " reaches " << inDock.right() << " of " << dock->width();
            } else {
                EXPECT_TRUE(offered.contains(action)) << name << " is neither shown nor offered";
                ++behindExtension;
            }
        }
    }
    EXPECT_GT(behindExtension, 0) << "800 pixels hold every item: the test shows nothing";
}

// File > Print preview opens fitted to its view on a whole page that shows the measured graph.
TEST_F(ProgramWalkTest, ThePrintPreviewOpensOnAWholePageShowingTheMeasuredGraph)
{
    Measure(500);
    // What the preview's view shows when it opens: the paper, the scales' background of the
    // print looks, and the ink of grid, texts and traces.
    struct TShown
    {
        std::int32_t Pages = 0;
        std::int64_t Area = 0;
        std::int64_t Paper = 0;
        std::int64_t Scales = 0;
        std::int64_t Ink = 0;
    } shown;
    const std::uint32_t scales =
        ColorToPixel(PrintLooks().ScaleSettings().BackGndColor()) & 0xFFFFFFu;
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [&](QDialog &dialog) {
        auto *preview = dynamic_cast<TPreviewForm *>(&dialog);
        if (preview == nullptr) {
            return mrCancel;
        }
        preview->show();
        QCoreApplication::processEvents();
        shown.Pages = preview->TotalPages();
        const QImage image = preview->findChild<QScrollArea *>()->viewport()->grab().toImage();
        shown.Area = static_cast<std::int64_t>(image.width()) * image.height();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                shown.Paper += pixel == qRgb(255, 255, 255);
                shown.Scales += (pixel & 0xFFFFFFu) == scales;
                shown.Ink += qGray(pixel) < 96;
            }
        }
        preview->hide();
        return mrCancel;
    };
    TJXAction *command = Form().Actions().Find("FAcPrintPreview");
    ASSERT_NE(command, nullptr);
    command->trigger();
    ASSERT_EQ(windows.Shown, 1);
    EXPECT_EQ(shown.Pages, Form().View()->GraphCount());
    EXPECT_GT(shown.Paper, shown.Area / 4) << "the page is not fitted to the view";
    EXPECT_GT(shown.Scales, 2000) << "no scales on the page";
    EXPECT_GT(shown.Ink, 2000) << "no graph on the page";
}

// The generator window opens on top of the main window at the first start, owned by it and
// not pinned above the whole desktop; the question of the Quick CAN decoder, a box of Qt's
// here, has nothing of the program pinned above it while it is open, and the generator window
// is still owned by the main window once the box is answered.
TEST_F(ProgramWalkTest, ABoxStandsAboveTheGeneratorWindowWhileItIsOpen)
{
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [](QDialog &dialog) {
        ADD_FAILURE() << "unexpected window " << dialog.windowTitle().toStdString();
        return mrCancel;
    };
    TAWGForm *generator = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = dynamic_cast<TAWGForm *>(widget); form != nullptr && form->isVisible()) {
            generator = form;
        }
    }
    ASSERT_NE(generator, nullptr) << "the generator window is not open";
    ASSERT_TRUE(generator->AlwaysOnTop());
    const auto ownedByTheMainWindow = [generator, this] {
        return generator->windowHandle() != nullptr
               && generator->windowHandle()->transientParent() == Form().windowHandle()
               && !testing::PinnedOnScreen(*generator);
    };
    ASSERT_TRUE(ownedByTheMainWindow());
    TJXAction *quick = QuickFunction(TQuickFunctionKind::qkCAN);
    ASSERT_NE(quick, nullptr);
    ASSERT_TRUE(quick->isEnabled()) << quick->DisabledReason();

    bool answered = false;
    testing::TWhenModalOpens whenOpen([&](QWidget &window) {
        auto *box = qobject_cast<QMessageBox *>(&window);
        if (box == nullptr) {
            ADD_FAILURE() << "unexpected window " << window.windowTitle().toStdString();
            if (auto *dialog = qobject_cast<QDialog *>(&window)) {
                dialog->reject();
            }
            return;
        }
        EXPECT_EQ(QApplication::activeModalWidget(), box);
        EXPECT_TRUE(generator->isVisible());
        EXPECT_TRUE(testing::PinnedAbove(*box).empty());
        answered = true;
        box->buttons().constFirst()->click();
    });
    // The user picks the command while the application's loop runs, as in the program (the
    // main window of an earlier test ended that loop as it closed, and no modal loop runs
    // before the application's runs again).
    TDialogProvider *scripted = SetDialogProvider(nullptr);
    QTimer::singleShot(0, &Form(), [quick] {
        quick->trigger();
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    SetDialogProvider(scripted);
    EXPECT_EQ(whenOpen.Opened, 1);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(generator->AlwaysOnTop());
    EXPECT_TRUE(ownedByTheMainWindow()) << "after the box";
}

// ---- The program ends with its main window ----

// The visible windows of the class.
template <class TWindow>
std::size_t Shown()
{
    std::size_t count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        count += widget->isVisible() && dynamic_cast<TWindow *>(widget) != nullptr ? 1 : 0;
    }
    return count;
}

class ProgramEndTest : public ProgramWalkTest
{
protected:
    // Beside the generator window of the demonstration start, a floating data grid (the Quick
    // CAN decoder) and the value window of the channels' graph, through the window's own
    // commands.
    void OpenFloatingWindows()
    {
        const std::size_t grids = Shown<TDataGridWindow>();
        testing::TScriptedModalWindows windows;
        windows.OnOtherWindow = [](QDialog &dialog) {
            ADD_FAILURE() << "unexpected window " << dialog.windowTitle().toStdString();
            return mrCancel;
        };
        TJXAction *quick = QuickFunction(TQuickFunctionKind::qkCAN);
        ASSERT_NE(quick, nullptr);
        ASSERT_TRUE(quick->isEnabled()) << quick->DisabledReason();
        quick->trigger();
        const TComPtr<ISource> channel = ScopeChannel(0);
        ASSERT_TRUE(channel);
        TDXGraph *graph = GraphShowing(*Form().View(), channel.Get());
        ASSERT_NE(graph, nullptr);
        auto *value = graph->findChild<TJXAction *>(QStringLiteral("acShowValueWindow"));
        ASSERT_NE(value, nullptr);
        value->trigger();
        Measure(500);
        ASSERT_EQ(Shown<TDataGridWindow>(), grids + 1);
        ASSERT_NE(graph->CursorWindow(), nullptr);
        ASSERT_TRUE(graph->CursorWindow()->isVisible());
        ASSERT_GE(OtherWindows(Form()).size(), 3u) << "the generator window is not open";
    }
};

TEST_F(ProgramEndTest, ClosingTheMainWindowEndsTheLoopWhileOtherWindowsAreOpen)
{
    OpenFloatingWindows();
    const std::size_t grids = Shown<TDataGridWindow>();
    QTimer::singleShot(0, &Form(), [this] { Form().close(); });
    // A loop that still runs this long after the close was not ended by it.
    QTimer late;
    late.setSingleShot(true);
    QObject::connect(&late, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    late.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the loop ran on after the main window closed";
    EXPECT_TRUE(Logged("[startup] main window closing"));
    // The floating windows stay as they were for the automatic desktop.
    EXPECT_EQ(Shown<TDataGridWindow>(), grids);
}

TEST_F(ProgramEndTest, TheProgramEndsWhenTheSystemAsksWhileOtherWindowsAreOpen)
{
    using namespace program_test;
    OpenFloatingWindows();
    TRunFolders folders;
    const fs::path desktop = folders.Path("cwd") / "floating.jxs";
    Form().SaveDesktopFile(Utf8ToWide(desktop.string()), u"", 0, false);
    TTemporaryFolder::WriteFile(folders.Path("cwd") / "Kelvara.ini",
                                "[CheckForUpdates]\nEnabled=0\n[UsageStatistics]\nEnabled=0\n"
                                "[AutoFiles]\nAutoSaveDesktop=1\n");
    // On the display the walk runs on, else offscreen.
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    const char *display = std::getenv("DISPLAY");
    const std::string onDisplay =
        platform != nullptr && std::string(platform) == "xcb" && display != nullptr
            ? std::string(display)
            : std::string();
    // A program of its own keeps the automatic desktop in this run's data folder.
    TProgram program(
        folders, {"-d", desktop.string()}, onDisplay, "cwd", folders.ProgramOfItsOwn().string());
    ASSERT_TRUE(program.WaitForLine("[startup] deferred start-up done", 60s)) << program.Text();
    ASSERT_TRUE(program.WaitForLine("[measure] ", 30s)) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(10s), 0) << program.Text();
    const std::string &output = program.Text();
    // The steps of the end, in order.
    std::size_t previous = 0;
    for (const char *step : {"[startup] end requested by the system",
                             "[startup] main window closing",
                             "[startup] application closing",
                             "[startup] automatic desktop saved: ",
                             "[startup] window settings saved",
                             "[startup] main window destroyed",
                             "[startup] shutting the libraries down",
                             "[startup] shut down"}) {
        const std::size_t at = output.find(step);
        ASSERT_NE(at, std::string::npos) << step << "\n" << output;
        EXPECT_GT(at, previous) << step << " out of order\n" << output;
        previous = at;
    }
    // The automatic desktop is there, in the run's own data folder.
    const std::string saved = LineStarting(output, "[startup] automatic desktop saved: ");
    ASSERT_FALSE(saved.empty()) << output;
    const fs::path autoSaved = saved.substr(saved.find(": ") + 2);
    EXPECT_TRUE(fs::is_regular_file(autoSaved)) << autoSaved;
    EXPECT_EQ(fs::weakly_canonical(autoSaved).parent_path(),
              fs::weakly_canonical(folders.Path("program/GlobalAppData/AutoSave")));
}

// A bench desktop whose disk writer (or automatic saving) finds its files there already,
// saved from the command line by the program in a process of its own: without a display
// nobody can agree to replacing them, and on a display the system asks the program to end
// while it waits for the answer.
class ProgramDiskWriterRunTest : public ProgramWalkTest
{
protected:
    static constexpr const char *OldRecords = "records of an earlier run\n";

    // Saves the setup with a disk writer that records channel 1 as CSV files named after
    // records/run in the run's working folder to bench.jxs there, and writes the file of the
    // writer's first record as an earlier run left it, alone in that folder. With
    // `automaticSaving` an automatic saving of the instrument takes the writer's place.
    void SaveBench(const program_test::TRunFolders &folders, bool automaticSaving = false)
    {
        testing::TScriptedModalWindows windows;
        windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
        std::filesystem::create_directories(Records(folders));
        const WideString base = Utf8ToWide(Base(folders));
        TComPtr<ISignal> recorder;
        if (automaticSaving) {
            recorder = AddObject(TSinkAutoDisk::ClassGUID());
            auto *autoDisk = dynamic_cast<TSinkAutoDisk *>(recorder.Get());
            ASSERT_NE(autoDisk, nullptr);
            ASSERT_TRUE(autoDisk->SetBaseFileNameCheck(base, false));
        } else {
            recorder = AddObject(TSinkDiskWriter::ClassGUID());
            auto *disk = dynamic_cast<TSinkDiskWriter *>(recorder.Get());
            ASSERT_NE(disk, nullptr);
            for (std::size_t i = 0; i < disk->StreamFormats().size(); ++i) {
                if (disk->StreamFormats()[i].Format() == u"CSV") {
                    disk->SetFormatIndex(static_cast<std::int32_t>(i));
                }
            }
            ASSERT_TRUE(disk->SetBaseFileNameCheck(base, false));
        }
        const TComPtr<ISource> channel = ScopeChannel(0);
        ASSERT_TRUE(channel);
        const TComPtr<ISink> sink = Query<ISink>(recorder.Get());
        ASSERT_EQ(sink->ConnectSource(channel.Get()), 0);
        Form().SaveDesktopFile(Utf8ToWide(Bench(folders).string()), u"", 0, false);
        ASSERT_TRUE(std::filesystem::is_regular_file(Bench(folders)));
        (void)sink->DisconnectSources();
        // Whatever this process saved meanwhile makes way for the earlier run's file.
        std::filesystem::remove_all(Records(folders));
        std::filesystem::create_directories(Records(folders));
        TTemporaryFolder::WriteFile(Records(folders) / OldFile(automaticSaving), OldRecords);
        std::filesystem::create_directories(folders.Path("cwd") / "out");
    }
    // The first file of the writer, or of the automatic saving.
    static std::string OldFile(bool automaticSaving)
    {
        return automaticSaving ? "run000000.jxs" : "run_01_000.csv";
    }
    static std::filesystem::path Records(const program_test::TRunFolders &folders)
    {
        return folders.Path("cwd") / "records";
    }
    static std::string Base(const program_test::TRunFolders &folders)
    {
        return (Records(folders) / "run").string();
    }
    static std::filesystem::path Bench(const program_test::TRunFolders &folders)
    {
        return folders.Path("cwd") / "bench.jxs";
    }
    // The records folder holds the earlier run's file alone, as it was.
    static void ExpectTheRecordsAsTheyWere(const program_test::TRunFolders &folders,
                                           bool automaticSaving = false)
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(Records(folders))) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{OldFile(automaticSaving)});
        EXPECT_EQ(TTemporaryFolder::ReadFile(Records(folders) / OldFile(automaticSaving)), OldRecords);
    }
    // The lines of `text` that begin with `start`.
    static std::vector<std::string> LinesStarting(const std::string &text, const std::string &start)
    {
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);) {
            if (line.rfind(start, 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }
};

TEST_F(ProgramDiskWriterRunTest, UnattendedTheWriterKeepsItsFilesSaysSoAndTheOtherSavesAreDone)
{
    using namespace program_test;
    TRunFolders folders;
    ASSERT_NO_FATAL_FAILURE(SaveBench(folders));
    TProgram program(folders,
                     {"-d",
                      Bench(folders).string(),
                      "-SaveAll",
                      "out/all.jxs",
                      "-SaveImg",
                      "out/g.png,Index=1"});
    ASSERT_TRUE(program.WaitForLine("[commandline] operations done", 60s)) << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 1) << program.Text();
    ExpectTheRecordsAsTheyWere(folders);
    const std::vector<std::string> errors = LinesStarting(program.Text(), "error: ");
    ASSERT_EQ(errors.size(), 1u) << program.Text();
    EXPECT_NE(errors.front().find("\"" + Base(folders) + "\""), std::string::npos)
        << errors.front();
    EXPECT_TRUE(std::filesystem::is_regular_file(folders.Path("cwd") / "out/g.png"));
    // The saved desktop keeps the writer's file name (UTF-16 in its chunk).
    const std::string saved = TTemporaryFolder::ReadFile(folders.Path("cwd") / "out/all.jxs");
    std::string base16;
    for (const char c : Base(folders)) {
        base16 += c;
        base16 += '\0';
    }
    EXPECT_NE(saved.find(base16), std::string::npos) << "the desktop lost the writer's name";
}

// An automatic saving of the desktop finds its first file there: it saves nothing, the file
// stays, one error line names the name, and the run ends with status 1. The desktop the run
// saves keeps the saving with its channel and name, so a run of that desktop fails the same
// way instead of recording nothing in silence.
TEST_F(ProgramDiskWriterRunTest, UnattendedAnAutomaticSavingKeepsItsFilesAndFailsTheRun)
{
    using namespace program_test;
    TRunFolders folders;
    ASSERT_NO_FATAL_FAILURE(SaveBench(folders, true));
    const std::filesystem::path resaved = folders.Path("cwd") / "out/all.jxs";
    struct TRun
    {
        const char *What;
        std::vector<std::string> Arguments;
    };
    const std::vector<TRun> runs{
        {"the bench, saved again",
         {"-d",
          Bench(folders).string(),
          "-SaveAll",
          "out/all.jxs",
          "-SaveImg",
          "out/g.png,Index=1"}},
        {"the desktop that run saved", {"-d", resaved.string(), "-SaveImg", "out/g2.png,Index=1"}},
    };
    for (const TRun &run : runs) {
        SCOPED_TRACE(run.What);
        TProgram program(folders, run.Arguments);
        ASSERT_TRUE(program.WaitForLine("[commandline] operations done", 60s)) << program.Text();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(20s), 1) << program.Text();
        ExpectTheRecordsAsTheyWere(folders, true);
        const std::vector<std::string> errors = LinesStarting(program.Text(), "error: ");
        ASSERT_EQ(errors.size(), 1u) << program.Text();
        EXPECT_NE(errors.front().find("\"" + Base(folders) + "\""), std::string::npos)
            << errors.front();
        EXPECT_TRUE(std::filesystem::is_regular_file(folders.Path("cwd") / "out/g.png"));
        ASSERT_TRUE(std::filesystem::is_regular_file(resaved));
    }
    // The saved desktop keeps the saving's file name (UTF-16 in its chunk).
    const std::string saved = TTemporaryFolder::ReadFile(resaved);
    std::string base16;
    for (const char c : Base(folders)) {
        base16 += c;
        base16 += '\0';
    }
    EXPECT_NE(saved.find(base16), std::string::npos) << "the desktop lost the saving's name";
}

TEST_F(ProgramDiskWriterRunTest, OnADisplayTheSystemsEndRequestEndsTheWaitWithoutAnotherBox)
{
    using namespace program_test;
    if (!TVirtualDisplay::Available()) {
        GTEST_SKIP() << "no virtual X server installed";
    }
    TRunFolders folders;
    ASSERT_NO_FATAL_FAILURE(SaveBench(folders));
    const TVirtualDisplay server;
    ASSERT_FALSE(server.Display().empty()) << "the virtual X server did not start";
    TProgram program(
        folders, {"-d", Bench(folders).string(), "-SaveAll", "out/all.jxs"}, server.Display());
    ASSERT_TRUE(program.WaitForLine("[prompts] window waits for an answer: ", 60s))
        << program.Text();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(20s), 1) << program.Text();
    const std::string &output = program.Text();
    EXPECT_TRUE(program.Contains("[startup] end requested by the system")) << output;
    EXPECT_EQ(LinesStarting(output, "[prompts] window waits for an answer: ").size(), 1u) << output;
    EXPECT_EQ(
        LinesStarting(output, "error: The program ended before the command-line saves were done.")
            .size(),
        1u)
        << output;
    EXPECT_FALSE(std::filesystem::exists(folders.Path("cwd") / "out/all.jxs"));
    ExpectTheRecordsAsTheyWere(folders);
}

// A disk writer whose folder takes no files (a folder of the system's process information,
// where nobody, not even the administrator, may create one) stops recording: the unattended
// run says so on an error line and fails, and the desktop saved in that run keeps the
// writer's source and name, so that it records once its folder takes files.
TEST_F(ProgramDiskWriterRunTest, AWriterThatCannotWriteFailsTheRunAndItsSavedDesktopRecordsLater)
{
    using namespace program_test;
    TRunFolders folders;
    ASSERT_NO_FATAL_FAILURE(SaveBench(folders));
    std::filesystem::remove_all(Records(folders));
    std::filesystem::create_directory_symlink("/proc/self", Records(folders));
    {
        TProgram program(folders, {"-d", Bench(folders).string(), "-SaveAll", "out/all.jxs"});
        ASSERT_TRUE(program.WaitForLine("[commandline] operations done", 60s)) << program.Text();
        ASSERT_TRUE(program.WaitForLine("stopped recording", 30s)) << program.Text();
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(20s), 1) << program.Text();
        const std::vector<std::string> errors = LinesStarting(program.Text(), "error: ");
        ASSERT_EQ(errors.size(), 1u) << program.Text();
        EXPECT_NE(errors.front().find("stopped recording"), std::string::npos) << errors.front();
        EXPECT_TRUE(LinesStarting(program.Text(), "information: ").empty()) << program.Text();
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(folders.Path("cwd") / "out/all.jxs"));
    std::filesystem::remove(Records(folders));
    std::filesystem::create_directory(Records(folders));
    TProgram again(folders, {"-d", "out/all.jxs", "-SaveImg", "out/g.png,Index=1"});
    ASSERT_TRUE(again.WaitForLine("[commandline] operations done", 60s)) << again.Text();
    const std::filesystem::path first = Records(folders) / OldFile(false);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::error_code error;
    while (std::filesystem::file_size(first, error) == 0 || error) {
        if (std::chrono::steady_clock::now() > deadline) {
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    again.Signal(SIGTERM);
    EXPECT_EQ(again.Wait(20s), 0) << again.Text();
    EXPECT_GT(std::filesystem::file_size(first, error), 0u) << "the writer recorded nothing";
    EXPECT_TRUE(LinesStarting(again.Text(), "error: ").empty()) << again.Text();
}

// At the first start the demonstration oscilloscope measures on channels 1 and 2: the
// object tree draws their nodes as usable, and one dragged from the tree onto a meter's
// node connects the meter to it.
TEST_F(ProgramWalkTest, TheMeasuringChannelsAreUsableInTheObjectTreeAtTheFirstStart)
{
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
    Measure(1000);
    // View > Object tree shows the side panel where it is hidden.
    TJXAction *view = Form().Actions().Find("FAcViewObjectTree");
    ASSERT_NE(view, nullptr);
    if (!view->isChecked()) {
        view->trigger();
        FLoop.ProcessMessages();
    }
    TVTObjectTree &tree = Form().SignalTree();
    ASSERT_TRUE(tree.isVisible());
    for (const std::int32_t c : {0, 1}) {
        SCOPED_TRACE(c);
        const TComPtr<IChannel> channel = Query<IChannel>(ScopeChannel(c).Get());
        ASSERT_TRUE(channel);
        ASSERT_TRUE(channel->GetCurrentChannelSettings()->GetEnabled()) << "it does not measure";
        TObjectTreeNode *node = tree.FindNodeOf(channel.Get());
        ASSERT_NE(node, nullptr);
        EXPECT_FALSE(node->Disabled);
        EXPECT_TRUE(tree.IndexOf(node).flags().testFlag(Qt::ItemIsEnabled));
    }

    const TComPtr<ISink> meter = Query<ISink>(AddObject(TSinkMeter::ClassGUID()).Get());
    ASSERT_TRUE(meter);
    ASSERT_EQ(meter->GetSourceCount(), 0);

    // The user presses on channel 1's node, moves away from it and lets go on the meter's.
    const TComPtr<ISource> channel = ScopeChannel(0);
    const QModelIndex from = tree.IndexOf(tree.FindNodeOf(channel.Get()));
    const QModelIndex onto = tree.IndexOf(tree.FindNodeOf(meter.Get()));
    ASSERT_TRUE(from.isValid() && onto.isValid());
    tree.scrollTo(onto);
    tree.scrollTo(from);
    const auto mouse = [&tree](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type,
                          QPointF(at),
                          tree.viewport()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &event);
    };
    const QPoint at = tree.visualRect(from).center();
    mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    ASSERT_EQ(tree.GetSelectedObjects().size(), 1U) << "the channel's node cannot be chosen";
    mouse(QEvent::MouseMove, at + QPoint(0, 8), Qt::LeftButton);
    TDragMachine &machine = TPaintedControl::DragMachine();
    ASSERT_EQ(machine.Source(), &tree);
    const QPoint target = tree.viewport()->mapToGlobal(tree.visualRect(onto).center());
    machine.MouseMove({target.x(), target.y()}, &tree);
    EXPECT_TRUE(machine.Accepted()) << "the meter refuses the channel";
    machine.MouseUp({target.x(), target.y()}, &tree);
    FLoop.ProcessMessages();
    ASSERT_EQ(meter->GetSourceCount(), 1);
    EXPECT_EQ(Identity(meter->GetSource(0).Get()), Identity(channel.Get()));
    // Removed again, as the tree's command removes it.
    const TComPtr<IHide> hide = Query<IHide>(meter.Get());
    ASSERT_TRUE(hide);
    hide->Hide();
    FLoop.ProcessMessages();
}

// File > Open of a desktop cut to half its size closes the dialog and names the file as
// damaged, as the command line does; the setup stays as it was.
TEST_F(ProgramWalkTest, FileOpenOfADesktopCutShortSaysItIsDamaged)
{
    const std::filesystem::path whole = FFolder / "whole.jxs";
    Form().SaveDesktopFile(Utf8ToWide(whole.string()), u"", 0, false);
    const std::string bytes = TTemporaryFolder::ReadFile(whole);
    ASSERT_FALSE(bytes.empty());
    const std::filesystem::path cut = FFolder / "cut.jxs";
    TTemporaryFolder::WriteFile(cut, bytes.substr(0, bytes.size() / 2));
    const WideString file = Utf8ToWide(cut.string());
    const std::int32_t inUse = GetActiveSignals().GetCount();

    bool closed = false;
    FDialogs->OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
        request.Dialog.Preview(file);
        closed = request.Dialog.CanClose(file);
        return closed;
    };
    const std::size_t shown = FDialogs->Messages.size();
    TJXAction *open = Form().Actions().Find("FAcLoad");
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isEnabled());
    open->trigger();
    FLoop.ProcessMessages();
    EXPECT_TRUE(closed) << "Open left the dialog open";
    ASSERT_EQ(FDialogs->Messages.size(), shown + 1);
    EXPECT_EQ(WideToUtf8(FDialogs->Messages.back().Text),
              "The file \"" + cut.string() + "\" is damaged or incomplete.");
    EXPECT_EQ(GetActiveSignals().GetCount(), inUse);
    EXPECT_EQ(Form().DesktopFileInfo().wsFileName, Utf8ToWide(whole.string()));
}

// Where the save dialog of the derivative walk below puts the data, as a MAT file.
std::filesystem::path &DerivativeWalkDataFile()
{
    static std::filesystem::path file;
    return file;
}

bool ChooseDerivativeWalkDataFile(TDataFileFormats &, TSaveDialogRequest &request)
{
    request.FileName = Utf8ToWide(DerivativeWalkDataFile().string());
    for (std::size_t i = 0; i < request.Filters.size(); ++i) {
        if (request.Filters[i].find(u"*.mat") != WideString::npos) {
            request.FilterIndex = static_cast<std::int32_t>(i) + 1;
        }
    }
    return true;
}

// Channel 1 into a derivative, shown on a graph of its own with the channel: the derivative
// the graph shows and saves is the plain difference of the channel's samples, each at the
// time of the later sample of its pair.
TEST_F(ProgramWalkTest, TheDerivativeOfChannelOneStandsAtTheTimesOfTheChannelsSamples)
{
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
    const TComPtr<ISource> channel = ScopeChannel(0);
    ASSERT_TRUE(channel);
    const TComPtr<IMIMO> derivative = Query<IMIMO>(AddObject(TIODifferentiate::ClassGUID()).Get());
    ASSERT_TRUE(derivative && derivative->GetOutputCount() == 1);
    ASSERT_GE(Query<ISink>(derivative.Get())->ConnectSource(channel.Get()), 0);
    const TComPtr<ISource> out = derivative->GetOutput(0);
    TDXGraph *graph = Form().View()->GetEmptyGraph();
    ASSERT_NE(graph, nullptr);
    const std::vector<TComPtr<IInterface>> lines{TComPtr<IInterface>(channel.Get()),
                                                 TComPtr<IInterface>(out.Get())};
    ASSERT_TRUE(graph->CanAddRemoveMultiple(lines));
    graph->AddRemoveMultiple(lines);
    Measure(1000);

    const std::int64_t n = channel->GetDataSize();
    ASSERT_GT(n, 2);
    ASSERT_EQ(out->GetDataSize(), n - 1);
    const auto *x = static_cast<const double *>(channel->GetDataPointer());
    const auto *d = static_cast<const double *>(out->GetDataPointer());
    ASSERT_TRUE(x != nullptr && d != nullptr);
    const double rate = channel->GetSampleFrequency();
    ASSERT_EQ(out->GetSampleFrequency(), rate);
    const auto time = [](ISource &source, std::int64_t j) {
        return source.GetStartVal()
               + static_cast<double>(j - source.GetPreSamples()) / source.GetSampleFrequency();
    };
    double peak = 0;
    for (std::int64_t i = 0; i + 1 < n; ++i) {
        peak = std::max(peak, std::abs((x[i + 1] - x[i]) * rate));
    }
    for (std::int64_t i = 0; i + 1 < n; ++i) {
        ASSERT_NEAR(d[i], (x[i + 1] - x[i]) * rate, peak * 1e-9) << "sample " << i;
        ASSERT_NEAR(time(*out, i), time(*channel, i + 1), 1e-3 / rate) << "sample " << i;
    }

    // The graph's Save data command writes both.
    DerivativeWalkDataFile() = FFolder / "derivative.mat";
    SetSaveDialogRunner(&ChooseDerivativeWalkDataFile);
    auto *save = graph->findChild<TJXAction *>(QStringLiteral("acSaveDataBetweenVCursors"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    save->trigger();
    FLoop.ProcessMessages();
    SetSaveDialogRunner(nullptr);
    EXPECT_GT(std::filesystem::file_size(DerivativeWalkDataFile()),
              static_cast<std::uintmax_t>(n) * 8);
}

// The readings of the value window of `graph` for the source in column `column`, one per
// measurement.
std::vector<std::string> ColumnReadings(TDXGraph &graph, std::int32_t column)
{
    std::vector<std::string> readings;
    IValueCollection *values = graph.ValueCollection();
    if (values == nullptr) {
        return readings;
    }
    for (std::int32_t m = 0; m < values->GetMeasurementCount(); ++m) {
        readings.push_back(WideToUtf8(values->GetValueStr(m, column)));
    }
    return readings;
}

// Pixels of the draw rect of `graph`, as it paints itself, in the colour of `line`.
std::int32_t LinePixels(TDXGraph &graph, const TSinkLine &line)
{
    const QImage image = graph.grab().toImage();
    const TColor color = line.Color();
    const QRgb rgb = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    const TRect &rect = graph.DrawRect();
    const std::int32_t border = graph.BorderWidth();
    std::int32_t count = 0;
    for (std::int32_t y = rect.Top; y < rect.Bottom; ++y) {
        for (std::int32_t x = rect.Left; x < rect.Right; ++x) {
            count += (image.pixel(border + x, border + y) & 0xFFFFFF) == (rgb & 0xFFFFFF) ? 1 : 0;
        }
    }
    return count;
}

// Channel 2 switched off in the object tree measures nothing: its graph draws no trace of it
// and the value window reads no value of it. The instrument toolbar's show-or-hide button then
// takes the channel out of the graph and out of the value window, and brings it back to both.
TEST_F(ProgramWalkTest, AChannelSwitchedOffDrawsNoTraceAndReadsNoValue)
{
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
    const TComPtr<ISource> channel = ScopeChannel(1);
    ASSERT_TRUE(channel);
    TDXGraph *graph = GraphShowing(*Form().View(), channel.Get());
    ASSERT_NE(graph, nullptr);
    const TSinkLine *line = nullptr;
    for (std::int32_t k = 0; k < graph->LineCount(); ++k) {
        if (graph->GetLine(k)->GetSource(0).Get() == channel.Get()) {
            line = graph->GetLine(k);
        }
    }
    ASSERT_NE(line, nullptr);
    graph->acShowValueWindow->trigger();
    IValueCollection *collection = graph->ValueCollection();
    ASSERT_NE(collection, nullptr);
    const TComPtr<ISink> values = Query<ISink>(collection);
    ASSERT_TRUE(values);
    std::int32_t column = -1;
    for (std::int32_t s = 0; s < values->GetSourceCount(); ++s) {
        if (SameInterfaceObject(values->GetSource(s).Get(), channel.Get())) {
            column = s;
        }
    }
    ASSERT_GE(column, 0);
    Measure(1000);
    ASSERT_GT(LinePixels(*graph, *line), graph->DrawRect().Width() / 2)
        << "channel 2 shows no trace";
    const std::vector<std::string> measured = ColumnReadings(*graph, column);
    ASSERT_TRUE(std::any_of(measured.begin(), measured.end(), [](const std::string &reading) {
        return reading.find_first_of("0123456789") != std::string::npos;
    })) << ::testing::PrintToString(measured);

    // Right-click channel 2 in the object tree, "On".
    TVTObjectTree &tree = Form().SignalTree();
    TObjectTreeNode *node = tree.FindNodeOf(channel.Get());
    ASSERT_NE(node, nullptr);
    tree.selectionModel()->clearSelection();
    tree.selectionModel()->select(tree.IndexOf(node), QItemSelectionModel::Select);
    tree.ContextPopup(std::nullopt);
    emit tree.PopupMenu().aboutToShow();
    QAction *on = nullptr;
    for (QAction *action : tree.PopupMenu().actions()) {
        if (EntryCaption(*action) == ToQString(UITexts.GetItem(0x10030E))) {
            on = action;
        }
    }
    ASSERT_NE(on, nullptr);
    ASSERT_TRUE(on->isChecked());
    on->trigger();
    tree.PopupMenu().hide();
    Measure(1000);
    const TComPtr<IChannel> measuring = Query<IChannel>(channel.Get());
    ASSERT_TRUE(measuring);
    ASSERT_FALSE(measuring->GetCurrentChannelSettings()->GetEnabled());
    ASSERT_EQ(graph->ValueCollection(), collection);
    EXPECT_EQ(LinePixels(*graph, *line), 0) << "a trace of values nothing measured";
    for (const std::string &reading : ColumnReadings(*graph, column)) {
        EXPECT_EQ(reading, "-") << "a reading of values nothing measured";
    }

    // A click on channel 2's name in its toolbar, which shows or hides it in the graph.
    auto *toolbar = Form().findChild<TDragToolBar *>(QStringLiteral("InstrumentToolbar2"));
    ASSERT_NE(toolbar, nullptr);
    QWidget *nameButton = nullptr;
    for (QAction *action : toolbar->actions()) {
        if (action->objectName().contains(QStringLiteral("TItemScopeName"))) {
            nameButton = toolbar->widgetForAction(action);
        }
    }
    ASSERT_NE(nameButton, nullptr);
    ASSERT_EQ(nameButton->toolTip(), ToQString(UITexts.GetItem(0x100347)));
    const auto clickName = [&] {
        const QPoint at = nameButton->rect().center();
        const QPoint screen = nameButton->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress,
                          QPointF(at),
                          QPointF(screen),
                          Qt::LeftButton,
                          Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(nameButton, &press);
        TDragMachine &machine = TPaintedControl::DragMachine();
        ASSERT_EQ(machine.Source(), static_cast<TDragClient *>(toolbar));
        machine.MouseUp({screen.x(), screen.y()}, toolbar);
        FLoop.ProcessMessages();
        Measure(500);
    };
    const auto measuredInValueWindow = [&] {
        for (std::int32_t s = 0; s < values->GetSourceCount(); ++s) {
            if (SameInterfaceObject(values->GetSource(s).Get(), channel.Get())) {
                return true;
            }
        }
        return false;
    };
    clickName();
    EXPECT_EQ(GraphShowing(*Form().View(), channel.Get()), nullptr);
    ASSERT_EQ(graph->ValueCollection(), collection);
    EXPECT_FALSE(measuredInValueWindow())
        << "the value window still reads the channel the graph no longer shows";
    EXPECT_EQ(channel->GetSinkCount(), 0);

    // A second click shows it again, measured again in the value window.
    clickName();
    EXPECT_EQ(GraphShowing(*Form().View(), channel.Get()), graph);
    ASSERT_EQ(graph->ValueCollection(), collection);
    EXPECT_TRUE(measuredInValueWindow()) << "the value window does not read the channel shown";
    EXPECT_TRUE(measuring->GetCurrentChannelSettings()->GetEnabled());
}

// Objects the program makes for itself (the generator window's preview blocks among them)
// take no number from the user's objects: a fresh program's first object of every kind the
// user adds is number 1, or follows the objects of its kind the start-up made for the user.
TEST_F(ProgramWalkTest, TheUsersFirstObjectOfEveryKindHasTheNextNumberOfItsKind)
{
    testing::TScriptedModalWindows windows;
    windows.OnOtherWindow = [](QDialog &) { return mrCancel; };
    TActiveSignals &active = GetActiveSignals();
    const auto remove = [this](TComPtr<ISignal> made) {
        const TComPtr<IHide> hide = Query<IHide>(made.Get());
        ASSERT_TRUE(hide);
        made = nullptr;
        hide->Hide();
        FLoop.ProcessMessages();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    {
        TComPtr<ISignal> gain = AddObject(TIOGainOffset::ClassGUID());
        const TComPtr<IJXObject> named = Query<IJXObject>(gain.Get());
        ASSERT_TRUE(named);
        EXPECT_EQ(WideToUtf8(named->GetName(0, {})), "Gain and offset1");
        remove(std::move(gain));
    }

    std::vector<TGUIDMenuItem *> entries;
    CollectAddEntries(*Form().AvailableSignalsMenu().Popup(), entries);
    ASSERT_FALSE(entries.empty());
    for (TGUIDMenuItem *entry : entries) {
        const std::string name = entry->text().toStdString();
        SCOPED_TRACE(name);
        std::uint32_t ofItsKind = 0;
        for (std::int32_t i = 0; i < active.GetCount(); ++i) {
            ofItsKind += active.GetSignal(i)->GetClassGUID() == entry->GUID() ? 1 : 0;
        }
        const std::int32_t before = active.GetCount();
        entry->trigger();
        FLoop.ProcessMessages();
        ASSERT_EQ(active.GetCount(), before + 1) << name << " made no object";
        TComPtr<ISignal> made = active.GetSignal(before);
        if (const TComPtr<IJXObject> named = Query<IJXObject>(made.Get())) {
            EXPECT_EQ(named->GetNumber(), ofItsKind + 1) << WideToUtf8(named->GetName(0, {}));
        }
        remove(std::move(made));
    }
}

// Registers the second process's test when the first process started this one for it.
void RegisterReloadTest()
{
    const char *desktop = std::getenv("KELVARA_WALK_DESKTOP");
    const char *setup = std::getenv("KELVARA_WALK_SETUP");
    const char *records = std::getenv("KELVARA_WALK_RECORDS");
    if (desktop == nullptr || setup == nullptr || records == nullptr) {
        return;
    }
    ::testing::RegisterTest("ProgramReloadTest",
                            "TheSavedDesktopMeasuresAgain",
                            nullptr,
                            nullptr,
                            __FILE__,
                            __LINE__,
                            [d = std::string(desktop),
                             s = std::string(setup),
                             r = std::string(records)]() -> ProgramWalkTest * {
                                return new ProgramReloadTest(d, s, r);
                            });
}

} // namespace
} // namespace kelvara

// The walk runs on the display the environment names (a virtual X display, say) and without
// one offscreen, on a screen as large as the virtual X display's (1280 x 1024 pixels at 96
// dots per inch) in place of the offscreen platform's 800 x 600.
int main(int argc, char **argv)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + KELVARA_WALK_SCREEN);
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    kelvara::RegisterReloadTest();
    return RUN_ALL_TESTS();
}
