#pragma once

// The whole program started in the test's own process: the libraries started by the
// program's own start-up routine, the main window made and its deferred start-up run with the
// demonstration instruments, in a fresh folder with its own settings file, the log collected.
// The offscreen walk and the walk driven through the X server share it.

#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/logic/QuickFunctionRules.h"
#include "app/program/ProgramStartup.h"
#include "app/registrations/ui/TAvailableSignalsMenu.h"
#include "app/startup/TParamStrings.h"
#include "common/AppIni.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/lines/TSinkLine.h"
#include "foundation/ISignal.h"
#include "foundation/InterfaceRoutines.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/CategoryLog.h"
#include "protocols/elements/ui/TDataGridWindow.h"
#include "signals/ISource.h"
#include "signals/TActiveSignals.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/TJXAction.h"

#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// The lines the program logged since the test began.
inline std::vector<std::string> &LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void CollectLine(std::string_view line)
{
    LogLines().emplace_back(line);
}

inline bool Logged(const std::string &start)
{
    return std::any_of(LogLines().begin(), LogLines().end(), [&](const std::string &line) {
        return line.rfind(start, 0) == 0;
    });
}

// The entries of an add-object menu and its sub-menus, each filled as it would open.
inline void CollectAddEntries(QMenu &menu, std::vector<TGUIDMenuItem *> &entries)
{
    emit menu.aboutToShow();
    for (QAction *action : menu.actions()) {
        if (auto *entry = dynamic_cast<TGUIDMenuItem *>(action)) {
            entries.push_back(entry);
        } else if (action->menu() != nullptr) {
            CollectAddEntries(*action->menu(), entries);
        }
    }
}

// The graph whose lines show the source.
inline TDXGraph *GraphShowing(TDXView &view, ISource *source)
{
    for (std::int32_t i = 0; i < view.GraphCount(); ++i) {
        TDXGraph *graph = view.GetGraph(i);
        for (std::int32_t k = 0; k < graph->LineCount(); ++k) {
            if (graph->GetLine(k) != nullptr && graph->GetLine(k)->GetSource(0).Get() == source) {
                return graph;
            }
        }
    }
    return nullptr;
}

// The program started for one test and ended after it.
class ProgramWalkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        for (const char *name : {"home", "data", "config", "runtime"}) {
            fs::create_directories(FFolder / name);
        }
        fs::permissions(FFolder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        FEnvironment.emplace_back("HOME", (FFolder / "home").string());
        FEnvironment.emplace_back("XDG_DATA_HOME", (FFolder / "data").string());
        FEnvironment.emplace_back("XDG_CONFIG_HOME", (FFolder / "config").string());
        FEnvironment.emplace_back("XDG_RUNTIME_DIR", (FFolder / "runtime").string());
        testing::TTemporaryFolder::WriteFile(FFolder / "Kelvara.ini",
                                             "[CheckForUpdates]\nEnabled=0\n"
                                             "[UsageStatistics]\nEnabled=0\n");
        LogLines().clear();
        SetLogSink(&CollectLine);
        SetLogCategories("all");
        SetCurrentMessageLoop(&FLoop);
        FDialogs.emplace();
        FDialogs->Unanswered = FUnanswered;
        Start(FArguments);
    }
    void TearDown() override
    {
        Stop();
        // The setup ends with the program: no data grid is left with its window.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            EXPECT_EQ(dynamic_cast<TDataGridWindow *>(widget), nullptr)
                << "a data grid's window outlived the program";
        }
        FDialogs.reset();
        SetCurrentMessageLoop(nullptr);
        SetLogSink(nullptr);
        SetLogCategories("");
        FEnvironment.clear();
    }

    // Starts the libraries and the main window with the command line `arguments`, and runs
    // its deferred start-up.
    void Start(std::vector<WideString> arguments)
    {
        SetAppIniFileName(Utf8ToWide((FFolder / "Kelvara.ini").string()));
        SetProcessArguments(std::move(arguments));
        StartUpLibraries(Utf8ToWide(KELVARA_PROGRAM_FOLDER), FLoop);
        FForm.emplace(FLoop);
        FForm->show();
        FLoop.ProcessMessages();
    }
    // Closes the main window and shuts the libraries down, as the program ends.
    void Stop()
    {
        if (FForm) {
            FForm->close();
            FForm->ApplicationClosing();
            FForm.reset();
        }
        // What the window left for deletion goes while the loop its timers use is there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShutDownLibraries();
    }
    TKLVMainForm &Form() { return *FForm; }
    // The boxes and file prompts shown so far.
    std::size_t Asked() const { return FDialogs->Messages.size() + FDialogs->FilePrompts.size(); }
    // The first demonstration oscilloscope's channel `index` as a source.
    TComPtr<ISource> ScopeChannel(std::int32_t index)
    {
        const auto scopes = GetDeviceList().GetOpenDevices({TDeviceKind::dkScope});
        if (scopes.empty()) {
            return nullptr;
        }
        const TComPtr<IInstrument> scope = Query<IInstrument>(scopes.front().Get());
        return scope ? Query<ISource>(scope->GetChannel(index).Get()) : nullptr;
    }
    // Chooses the add-object entry of the class in the menu of the objects one can add, and
    // answers the object it made; nil when there is no such entry or it made nothing.
    TComPtr<ISignal> AddObject(const TGUID &classGUID)
    {
        std::vector<TGUIDMenuItem *> entries;
        CollectAddEntries(*Form().AvailableSignalsMenu().Popup(), entries);
        for (TGUIDMenuItem *entry : entries) {
            if (entry->GUID() == classGUID) {
                const std::int32_t before = GetActiveSignals().GetCount();
                entry->trigger();
                FLoop.ProcessMessages();
                return GetActiveSignals().GetCount() == before + 1
                           ? GetActiveSignals().GetSignal(before)
                           : nullptr;
            }
        }
        return nullptr;
    }
    // The visible windows apart from the main window.
    static std::set<QWidget *> OtherWindows(const QWidget &main)
    {
        std::set<QWidget *> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget != &main && widget->isVisible() && widget->isWindow()
                && dynamic_cast<QMenu *>(widget) == nullptr) {
                windows.insert(widget);
            }
        }
        return windows;
    }

    // The main window's command for the quick function of `kind`; nullptr when it has none.
    TJXAction *QuickFunction(TQuickFunctionKind kind)
    {
        const auto &rows = QuickFunctionTable();
        const auto row = std::find_if(rows.begin(), rows.end(), [kind](const TQuickFunctionRow &r) {
            return r.Kind == kind;
        });
        if (row == rows.end()) {
            return nullptr;
        }
        return Form().Actions().Find("FAcQuickFunctions",
                                     static_cast<std::int32_t>(row - rows.begin()));
    }

    // Measures for `ms` milliseconds of the program's clock, in steps of its timers.
    void Measure(std::int64_t ms)
    {
        for (std::int64_t done = 0; done < ms; done += 50) {
            FLoop.AdvanceTime(50);
            FLoop.ProcessMessages();
        }
    }

    // The command line the program starts with and the answer to boxes without a script.
    std::vector<WideString> FArguments{u"kelvara"};
    TModalResult FUnanswered = mrOk;
    testing::TTemporaryFolder FFolder;
    std::list<testing::TScopedEnvironment> FEnvironment;
    TManualMessageLoop FLoop;
    // Boxes are answered OK and file prompts cancelled, each counted.
    std::optional<testing::TScriptedDialogs> FDialogs;
    std::optional<TKLVMainForm> FForm;
};

} // namespace kelvara
