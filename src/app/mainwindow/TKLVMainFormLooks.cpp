// The colour-scheme and instrument-toolbar-scheme commands of the Tools menu.

#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/logic/LookSchemes.h"
#include "common/AppIni.h"
#include "common/StringRoutines.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/core/TColorPool.h"
#include "display/meters/TMeterSettings.h"
#include "display/meters/TSinkMeter.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TTBOwnMenuItem.h"
#include "ui/base/TToolbarDock.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/schemes/ToolbarLayouts.h"
#include "ui/schemes/ui/ToolbarSchemes.h"
#include "ui/settings/ColorListSchemes.h"
#include "ui/settings/GeneratorDisplayScheme.h"
#include "ui/settings/MeterLook.h"
#include "ui/settings/ui/GraphLooks.h"

#include <QMenu>
#include <QToolBar>

#include <vector>

namespace kelvara {

namespace {

// With an index, this name identifies one action of the group; Create and Find must be given the
// same pair.
constexpr std::string_view ColorSchemesName = "FAcColorSchemes";
constexpr std::string_view InstrumentToolbarSchemesName = "FAcInstrumentToolbarSchemes";
// Both kinds of toolbar store their layouts under the same scheme names, each below its own key.
constexpr std::u16string_view InstrumentToolbar = u"Instrument";
constexpr std::u16string_view ChannelToolbar = u"Channel";
constexpr std::u16string_view ColorSchemeTrace = u"MainMenu.Tools.ColorScheme";
constexpr std::u16string_view InstrumentToolbarSchemeTrace =
    u"MainMenu.Tools.InstrumentToolbarScheme";

// Asks anew on every call. The names come from the instrument toolbar alone, and a position in the
// result is what the actions carry as their Tag.
std::vector<WideString> InstrumentToolbarSchemes()
{
    std::vector<WideString> schemes;
    (void)GetToolbarSchemes(InstrumentToolbar, schemes);
    return schemes;
}

// Runs `popup` whenever a menu showing `action` is about to open: the submenu of the menu
// bar's item `itemName` and every menu the action stands in directly (the toolbar's).
void ConnectPopup(QObject &receiver,
                  TMainMenuBar *menuBar,
                  std::string_view itemName,
                  QAction *action,
                  const std::function<void()> &popup)
{
    // Menus are collected once, at the time of the call. A menu the action joins later is not
    // connected, so the menus have to be filled first. A missing menu bar, item or action just
    // adds no menu.
    std::vector<QMenu *> menus;
    if (menuBar != nullptr) {
        if (TTBOwnMenuItem *item = menuBar->Item(itemName); item && item->SubItems()) {
            menus.push_back(item->SubItems());
        }
    }
    if (action != nullptr) {
        for (QObject *object : action->associatedObjects()) {
            if (auto *menu = qobject_cast<QMenu *>(object)) {
                menus.push_back(menu);
            }
        }
    }
    for (QMenu *menu : menus) {
        // With `receiver` as context Qt drops the connection when the window is destroyed, so
        // `popup` cannot run on a dead window.
        QObject::connect(menu, &QMenu::aboutToShow, &receiver, popup);
    }
}

} // namespace

// Creates one checkable action for each colour scheme and each toolbar scheme. The check marks are
// not set here but when a menu opens.
void TKLVMainForm::CreateLookSchemeActions()
{
    const std::array<TColorSchemeRow, 6> &table = ColorSchemeTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        TJXAction &action = FActions->Create(ColorSchemesName,
                                             static_cast<std::int32_t>(i),
                                             UITexts.GetItem(table[i].CaptionTextID),
                                             table[i].ImageIndex,
                                             [this](TJXAction &sender) {
                                                 ColorSchemeExecute(sender);
                                             });
        // The Tag is the row in ColorSchemeTable, which ColorSchemeExecute uses to find the scheme
        // again.
        action.Tag = static_cast<std::int32_t>(i);
        action.setCheckable(true);
    }
    // The schemes known now; schemes registered later are not offered.
    const std::vector<WideString> schemes = InstrumentToolbarSchemes();
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        TJXAction &action = FActions->Create(InstrumentToolbarSchemesName,
                                             static_cast<std::int32_t>(i),
                                             schemes[i],
                                             -1,
                                             [this](TJXAction &sender) {
                                                 InstrumentToolbarSchemeExecute(sender);
                                             });
        // InstrumentToolbarSchemeExecute looks this Tag up in a freshly read list, so the known
        // schemes must keep their order while the window lives.
        action.Tag = static_cast<std::int32_t>(i);
        action.setCheckable(true);
    }
}

// Action 0 stands for its whole group: the menus it is in are taken as the group's menus. Call
// this after CreateLookSchemeActions and after the actions have been placed. Without toolbar
// schemes there may be no action 0, which ConnectPopup accepts.
void TKLVMainForm::ConnectLookSchemePopups()
{
    ConnectPopup(*this,
                 FMainMenu,
                 "tbiColorSchemes",
                 FActions->Find(ColorSchemesName, 0),
                 [this] { ColorSchemesPopup(); });
    ConnectPopup(*this,
                 FMainMenu,
                 "tbiInstrumentToolbarSchemes",
                 FActions->Find(InstrumentToolbarSchemesName, 0),
                 [this] { InstrumentToolbarSchemesPopup(); });
}

// Applies one table row to graphs, channel and source colours, meters and generator display. Each
// part is first written as the stored choice and, where something open has to follow, then applied
// from there.
void TKLVMainForm::ColorSchemeExecute(const TJXAction &sender)
{
    const std::array<TColorSchemeRow, 6> &table = ColorSchemeTable();
    // The table has six rows, so Tags 0 to 5 pass; -1 or 6 returns before anything is traced or
    // written.
    if (sender.Tag < 0 || static_cast<std::size_t>(sender.Tag) >= table.size()) {
        return;
    }
    const TColorSchemeRow &scheme = table[static_cast<std::size_t>(sender.Tag)];
    GlobalUsageStatistics().TraceAction(ColorSchemeTrace, scheme.TraceValue);

    // Stored before the loop, so that DisplayLooks() is asked for after the new look is in place.
    WriteDisplayLookName(scheme.DisplayLook);
    if (FView != nullptr) {
        for (std::int32_t i = 0; i < FView->GraphCount(); ++i) {
            FView->GetGraph(i)->SetSettings(DisplayLooks());
        }
    }
    // ApplyStoredColors is given just the list and not the scheme, so the name must be stored
    // first; the other way round it would apply the previous colours.
    WriteColorSchemeName(ChannelColorList(), scheme.ChannelColors);
    ApplyStoredColors(ChannelColorList());
    WriteColorSchemeName(SourceColorList(), scheme.SourceColors);
    ApplyStoredColors(SourceColorList());
    // The open graphs draw their lines in the new colours too, as after the colour page.
    if (FView != nullptr) {
        // Read after both colour lists have been applied, and once for all graphs.
        const WideString colors = GraphColorPool().ColorsString();
        for (std::int32_t i = 0; i < FView->GraphCount(); ++i) {
            FView->GetGraph(i)->LineColors().SetColorsString(colors);
        }
    }
    WriteMeterLookName(scheme.MeterLook);
    // Without current meter settings the open meters keep their look, though the new name is
    // already stored.
    if (const TMeterSettings *meterLook = CurrentMeterSettings()) {
        SetMeterSettingsForAll(*meterLook);
    }
    WriteGeneratorDisplayScheme(scheme.GeneratorDisplay);
}

// Works out the check marks from the five stored choices instead of from the last click. Clicking
// a checkable action flips its mark by itself, and the choices can also be changed one by one
// elsewhere, so the marks are set afresh before the menu shows.
void TKLVMainForm::ColorSchemesPopup()
{
    const TLookChoices choices{ReadDisplayLookName(),
                               ReadColorSchemeName(ChannelColorList()),
                               ReadColorSchemeName(SourceColorList()),
                               ReadMeterLookName(),
                               ReadGeneratorDisplayScheme()};
    const std::array<TColorSchemeRow, 6> &table = ColorSchemeTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (TJXAction *action = FActions->Find(ColorSchemesName, static_cast<std::int32_t>(i))) {
            action->setChecked(ColorSchemeChecked(table[i], choices));
        }
    }
}

// Stores the chosen scheme for instrument and channel toolbars, then lays out the toolbars of the
// open instruments again. The layouts are read once and used for each dock.
void TKLVMainForm::InstrumentToolbarSchemeExecute(const TJXAction &sender)
{
    const std::vector<WideString> schemes = InstrumentToolbarSchemes();
    if (sender.Tag < 0 || static_cast<std::size_t>(sender.Tag) >= schemes.size()) {
        return;
    }
    const WideString &name = schemes[static_cast<std::size_t>(sender.Tag)];
    GlobalUsageStatistics().TraceAction(InstrumentToolbarSchemeTrace, std::u16string_view(name));

    WideString instrumentLayout;
    WideString channelLayout;
    {
        // The block ends the use of the settings file before the toolbars are rebuilt; the layouts
        // live on in the two strings outside it.
        TAppIniUse use;
        TMemIniFile &ini = use.Ini();
        instrumentLayout = ReadToolbarLayout(ini, InstrumentToolbar, name);
        channelLayout = ReadToolbarLayout(ini, ChannelToolbar, name);
        WriteToolbarScheme(ini, InstrumentToolbar, name);
        WriteToolbarScheme(ini, ChannelToolbar, name);
        ini.UpdateFile();
    }

    // Dock i and item store i belong to the same instrument. The stores may be fewer or empty, and
    // a dock without one is skipped because there are no items to lay out.
    for (std::size_t i = 0; i < FInstrumentDocks.size(); ++i) {
        TToolbarItemStore *holder =
            i < FInstrumentUserItems.size() ? FInstrumentUserItems[i].get() : nullptr;
        if (holder == nullptr) {
            continue;
        }
        TToolbarDock &dock = *FInstrumentDocks[i];
        // Must be matched by EndUpdate on every way out, so the catch block ends the update too
        // before it passes the exception on.
        dock.BeginUpdate();
        try {
            for (QWidget *bar : dock.Toolbars()) {
                auto *toolbar = qobject_cast<QToolBar *>(bar);
                // Tag 0 is the instrument's toolbar and Tag n the one of channel n - 1: Tag 3
                // takes the channel layout with the prefix for channel index 2. A toolbar without
                // the property reads as 0 and so counts as the instrument's.
                const std::int32_t tag = bar->property("Tag").toInt();
                if (toolbar == nullptr || tag < 0) {
                    // The quick-setup toolbar keeps its button.
                    continue;
                }
                if (tag == 0) {
                    ApplyToolbarLayout(toolbar, holder, instrumentLayout, u"");
                } else {
                    ApplyToolbarLayout(
                        toolbar, holder, channelLayout, ChannelPrefixedName(u"", tag - 1));
                }
            }
        } catch (...) {
            dock.EndUpdate();
            throw;
        }
        dock.EndUpdate();
    }
}

// Sets the marks from the stored scheme names of both toolbar kinds, so a scheme is judged against
// the instrument and the channel choice together.
void TKLVMainForm::InstrumentToolbarSchemesPopup()
{
    WideString instrumentScheme;
    WideString channelScheme;
    {
        TAppIniUse use;
        instrumentScheme = ReadToolbarScheme(use.Ini(), InstrumentToolbar);
        channelScheme = ReadToolbarScheme(use.Ini(), ChannelToolbar);
    }
    const std::vector<WideString> schemes = InstrumentToolbarSchemes();
    for (const std::int32_t index : FActions->Indices(InstrumentToolbarSchemesName)) {
        TJXAction *action = FActions->Find(InstrumentToolbarSchemesName, index);
        if (action == nullptr) {
            continue;
        }
        // The actions date from start-up while the list is read now, so an index can lie beyond
        // its end; that action is unchecked. A negative index turns into a huge unsigned number
        // and fails the same test. `known` has to stand first in the condition below, as it guards
        // the element access.
        const bool known = static_cast<std::size_t>(index) < schemes.size();
        action->setChecked(known && InstrumentToolbarSchemeChecked(schemes[static_cast<std::size_t>(index)],
                                                                  instrumentScheme,
                                                                  channelScheme));
    }
}

} // namespace kelvara
