/*
 * Builds the top area of the main window and keeps its toolbars, their menu check marks and their
 * saved places in step. One vertical layout stacks the main panel, the instrument docks and the
 * hook dock, and the toolbars in them are filled by looking actions up by name, so the actions
 * have to be created before the docks and toolbars are built. Places and visibility of the
 * standard toolbars travel between the main dock and the ini file under keys made from the toolbar
 * names. The instrument docks share one popup menu, which works on the dock that opened it last.
 */
#include "app/desktop/MainWindowRoutines.h"
#include "app/mainwindow/FlatLayout_p.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/logic/InstrumentDockRules.h"
#include "app/mainwindow/logic/MainActionTable.h"
#include "common/AppIni.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "foundation/TObjectReferences.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/base/THidePanel.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TToolbarDock.h"
#include "ui/settings/SettingsReaders.h"

#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::u16string_view MainToolbarsSection = u"Main toolbars";
// Both arrays below take their size from this count. A key added to MainToolbarKeys without an
// entry in them still compiles and gives the new toolbar an empty trace name and position 0.
constexpr std::size_t MainToolbarCount = MainToolbarKeys.size();
// The names of the standard toolbars in usage traces, by index.
constexpr std::array<std::u16string_view, MainToolbarCount> MainToolbarTraceNames{
    u"MainMenu", u"File", u"View", u"QuickFunctions", u"Tools", u"Generators"};
// Dock positions of the standard toolbars before the saved ones apply.
constexpr std::array<std::int32_t, MainToolbarCount> MainToolbarInitialPositions{0, 0, 0, 1, 1, 1};
// The row used when the ini file holds none. It differs from row 0, where BuildDocksAndToolbars
// first puts the standard toolbars.
constexpr std::int32_t MainToolbarDefaultRow = 1;
constexpr std::int32_t MainDockMinimumHeight = 4;
constexpr std::int32_t LogoPanelWidth = 10;
constexpr std::int32_t SeriesIndexRow = 2;
// Serves both as the label's Tag property and as the argument its click passes to
// SeriesIndexNavigate.
constexpr std::int32_t SeriesIndexLabelTag = -8;
// There is no line at the bottom. The logo's tool window is sized to match: 2 less than the dock
// in width for the left and right lines, 1 less in height for the top line.
constexpr TDockBoundLines TopBoundLines = dblTop | dblLeft | dblRight;

// The instrument docks' popup: keep (Tag 0) and reset (Tag 1) the toolbar positions.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 2> InstrumentDockCommands{
    {{0x10029D, 0}, {0x100184, 1}}};
constexpr std::int32_t MathFunctionsTextID = 0x10040E;
constexpr std::int32_t ColorSchemesTextID = 0x100410;
constexpr std::int32_t InstrumentToolbarSchemesTextID = 0x100411;
constexpr std::int32_t ColorSchemesImage = 3;
constexpr std::int32_t InstrumentToolbarSchemesImage = 12;

// Fills a toolbar with the actions that exist: a separator stands only between two items.
class TToolbarFiller
{
public:
    // Only references are kept, so the toolbar and the actions must outlive the filler.
    TToolbarFiller(QToolBar &bar, const TMainActions &actions)
        : FBar(bar)
        , FActions(actions)
    {}

    // An action that was not made is passed over in Add, so callers can list every command without
    // testing for it. The index -1 stands for an action that is not part of an array.
    void Action(std::string_view name, std::int32_t index = -1) { Add(FActions.Find(name, index)); }
    // The made actions of an array from `first` to `last`.
    void Actions(std::string_view name, std::int32_t first, std::int32_t last)
    {
        for (QAction *action : Made(name, first, last)) {
            Add(action);
        }
    }
    // Only notes the wish; the line is drawn when the next item arrives. A separator asked for
    // after the last item therefore never shows, and two requests in a row give one line.
    void Separator() noexcept { FSeparatorDue = true; }
    // A button that opens a menu of `items`; it runs `root` when given, else shows `text`
    // and picture `imageIndex`. Nothing when there is neither a root nor an item.
    void SubMenu(QAction *root,
                 const WideString &text,
                 std::int32_t imageIndex,
                 const std::vector<QAction *> &items)
    {
        if (root == nullptr && items.empty()) {
            return;
        }
        // The button belongs to the toolbar, and the menu and the holder action belong to the
        // button, so they all go when the toolbar goes. The items stay with their owner, because
        // QMenu::addAction takes no ownership.
        auto *button = new QToolButton(&FBar);
        auto *menu = new QMenu(button);
        for (QAction *item : items) {
            menu->addAction(item);
        }
        if (root != nullptr) {
            // With a root the button has two parts: a click on its face runs the root, and the
            // arrow beside it opens the menu.
            button->setDefaultAction(root);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        } else {
            // Without a root the button still needs an action to carry its text and picture. That
            // action has no handler, since a click just opens the menu, hence the call that lifts
            // the disabling of actions without one.
            auto *holder = new TJXAction(button);
            holder->setText(QString::fromStdU16String(text));
            holder->ImageIndex = imageIndex;
            holder->SetDisableIfNoHandler(false);
            button->setDefaultAction(holder);
            button->setPopupMode(QToolButton::InstantPopup);
        }
        button->setMenu(menu);
        PlaceSeparator();
        FBar.addWidget(button);
        FAny = true;
    }
    // Both ends of the range count, and indices without an action leave no gap. If the array holds
    // 0 to 10, asking for 9 to 14 gives the actions 9 and 10.
    std::vector<QAction *> Made(std::string_view name, std::int32_t first, std::int32_t last) const
    {
        std::vector<QAction *> made;
        for (const std::int32_t index : FActions.Indices(name)) {
            if (index >= first && index <= last) {
                made.push_back(FActions.Find(name, index));
            }
        }
        return made;
    }

private:
    void PlaceSeparator()
    {
        // The request is cleared even when nothing is drawn, so a separator asked for before the
        // first item is dropped instead of turning up later. If the actions 0 to 4 are all
        // missing, the group 5 to 8 starts without a line.
        if (FSeparatorDue && FAny) {
            FBar.addSeparator();
        }
        FSeparatorDue = false;
    }
    void Add(QAction *action)
    {
        // Returns before PlaceSeparator, so a missing action leaves a waiting separator for the
        // next item that exists.
        if (action == nullptr) {
            return;
        }
        PlaceSeparator();
        FBar.addAction(action);
        FAny = true;
    }

    QToolBar &FBar;
    const TMainActions &FActions;
    bool FSeparatorDue = false;
    bool FAny = false;
};

} // namespace

// The index of each FAcViewToolbars action is also the index of its toolbar in FStdToolbars;
// ViewToolbarExecute and SetMainToolbarVisible rely on that match.
void TKLVMainForm::CreateViewActions()
{
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(MainToolbarCount); ++i) {
        FActions->Create(
            "FAcViewToolbars", i, [this](TJXAction &sender) { ViewToolbarExecute(sender); });
    }
    FActions->Create(
        "FAcViewObjectTree", -1, [this](TJXAction &sender) { ViewObjectTreeExecute(sender); });
}

QToolBar *TKLVMainForm::NewStandardToolbar(std::size_t index)
{
    auto *bar = new QToolBar(QString::fromStdU16String(std::u16string(MainToolbarKeys[index])));
    bar->setObjectName(QStringLiteral("FStdToolbars%1").arg(index));
    // Qt's own dragging and floating are switched off because TToolbarDock decides where the bar
    // stands.
    bar->setFloatable(false);
    bar->setMovable(false);
    return bar;
}

// The order of the steps matters. The popup and the docks must exist before toolbars are added,
// and FJXIDXToolbar before BuildSeriesIndexToolbar uses it. Toolbars are added and filled between
// BeginUpdate and EndUpdate of the main dock.
void TKLVMainForm::BuildDocksAndToolbars()
{
    // 1. The picture lists.
    CreateImageLists();

    // The top of the window: the main panel, then the instrument docks, then the hook dock.
    FTopArea = new QWidget(this);
    FTopArea->setObjectName(QStringLiteral("FTopArea"));
    auto *topLayout = NewFlatLayout<QVBoxLayout>(FTopArea);
    FTopLayout = topLayout;

    // 2. The main panel: the main dock at the left and the logo's place at the right. The
    // layout gives the dock the panel's width and the panel the dock's height.
    FMainPanel = new QWidget(FTopArea);
    FMainPanel->setObjectName(QStringLiteral("FMainPanel"));
    auto *panelLayout = NewFlatLayout<QHBoxLayout>(FMainPanel);
    topLayout->addWidget(FMainPanel);

    // 3.-4. The main dock and its popup, which shows and hides each standard toolbar.
    FMainDockPopup = new QMenu(this);
    FMainDockPopup->setObjectName(QStringLiteral("FMainDockPopup"));
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(MainToolbarCount); ++i) {
        if (TJXAction *action = FActions->Find("FAcViewToolbars", i)) {
            FMainDockPopup->addAction(action);
        }
    }
    FMainDock = new TToolbarDock(FMainPanel);
    FMainDock->setObjectName(QStringLiteral("FMainDock"));
    FMainDock->SetBoundLines(TopBoundLines);
    FMainDock->SetPopup(FMainDockPopup);
    // The height is passed in and out: the dock proposes it and this handler may raise it. A
    // proposed 2 becomes 4, while 52 stays 52. The result is stored before the logo dock is
    // arranged again, because that dock's own handler reads FMainDockHeight.
    FMainDock->OnCanResize = [this](TToolbarDock &, std::int32_t &height) {
        height = std::max(height, MainDockMinimumHeight);
        FMainDockHeight = height;
        // The main dock is made before the logo dock, so this handler must cope with a resize that
        // comes in between.
        if (FLogoDock != nullptr) {
            FLogoDock->ArrangeToolbars();
        }
    };
    FMainDock->SetMinimumDockHeight(MainDockMinimumHeight);
    // The stretch of 1 gives the dock all the width that the fixed logo panel leaves.
    panelLayout->addWidget(FMainDock, 1, Qt::AlignTop);

    // 5. The logo's place: a narrow dock at the right holding a tool window as high as the
    // dock, where the logo stands.
    auto *logoPanel = new QWidget(FMainPanel);
    logoPanel->setObjectName(QStringLiteral("FLogoPanel"));
    logoPanel->setFixedWidth(LogoPanelWidth);
    auto *logoLayout = new QVBoxLayout(logoPanel);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    FLogoDock = new TToolbarDock(logoPanel);
    FLogoDock->setObjectName(QStringLiteral("FLogoDock"));
    FLogoDock->SetBoundLines(TopBoundLines);
    logoLayout->addWidget(FLogoDock, 0, Qt::AlignTop);
    FLogoToolWindow = new QWidget;
    FLogoToolWindow->setObjectName(QStringLiteral("FLogoToolWindow"));
    FLogoDock->AddToolbar(*FLogoToolWindow, 0, 0, /*handle=*/false);
    // The height the logo dock proposes is ignored, which keeps both docks equally high.
    FLogoDock->OnCanResize = [this](TToolbarDock &, std::int32_t &height) {
        height = FMainDockHeight;
    };
    // The tool window fills the dock inside its bound lines.
    FLogoDock->OnResize = [this](TToolbarDock &dock) {
        // A dock 10 wide and 52 high gives a tool window of at least 8 by 51. The lower limit of 0
        // keeps a very small dock from asking for a negative size.
        FLogoToolWindow->setMinimumSize(std::max(dock.width() - 2, 0),
                                        std::max(dock.height() - 1, 0));
        dock.ArrangeToolbars();
    };
    panelLayout->addWidget(logoPanel, 0, Qt::AlignTop);
    CreateMainLogo();

    // 6. The standard toolbars, the menu bar first, and the series navigation toolbar.
    FMainDock->BeginUpdate();
    FMenuBarControl = new QMenuBar;
    FMenuBarControl->setObjectName(QStringLiteral("FStdToolbars0"));
    // Keeps the menu bar a widget inside the dock on platforms where Qt would otherwise hand it to
    // the system's own menu bar.
    FMenuBarControl->setNativeMenuBar(false);
    // Slot 0 holds a QMenuBar and the others hold a QToolBar, so the array can only be used as
    // plain widgets unless the index is known to be 1 or more.
    FStdToolbars[0] = FMenuBarControl;
    for (std::size_t i = 1; i < MainToolbarCount; ++i) {
        FStdToolbars[i] = NewStandardToolbar(i);
    }
    for (std::size_t i = 0; i < MainToolbarCount; ++i) {
        FMainDock->AddToolbar(*FStdToolbars[i], 0, MainToolbarInitialPositions[i]);
    }
    // This toolbar stays outside FStdToolbars, so the main dock's popup does not list it and its
    // place and visibility are not saved with the others.
    FJXIDXToolbar = new QToolBar;
    FJXIDXToolbar->setObjectName(QStringLiteral("FJXIDXToolbar"));
    FJXIDXToolbar->setFloatable(false);
    FJXIDXToolbar->setMovable(false);
    FMainDock->AddToolbar(*FJXIDXToolbar, SeriesIndexRow, 0);
    FMainDock->SetToolbarVisible(*FJXIDXToolbar, false);

    // 8. The popup of the instrument docks.
    FInstrumentDockPopup = new QMenu(this);
    FInstrumentDockPopup->setObjectName(QStringLiteral("FInstrumentDockPopup"));
    for (const auto &[textID, tag] : InstrumentDockCommands) {
        QAction *item =
            FInstrumentDockPopup->addAction(QString::fromStdU16String(UITexts.GetItem(textID)));
        item->setProperty("Tag", tag);
        connect(item, &QAction::triggered, this, [this, tag] { InstrumentDockPopupClick(tag); });
    }
    CreateInstrumentToolbarPopup();

    // 9. The menus in the menu bar.
    BuildMenuBar();

    // 10. The toolbars' commands.
    for (std::size_t i = 1; i < MainToolbarCount; ++i) {
        FillStandardToolbar(i);
    }

    // 11. The quick windows' references, which the quick functions fill.
    CreateQuickWindowReferences();

    // 12.
    BuildSeriesIndexToolbar();
    ShowActionImages();
    FMainDock->EndUpdate();

    // 13. The hook dock, where other windows dock a toolbar along the top of this one.
    FHookDock = new TToolbarDock(FTopArea);
    FHookDock->setObjectName(QStringLiteral("FHookDock"));
    FHookDock->SetBoundLines(TopBoundLines);
    FHookDock->SetMinimumDockHeight(1);
    // The hook dock goes in last. AddInstrumentDock later inserts its docks between the main panel
    // at index 0 and this one.
    topLayout->addWidget(FHookDock);
    SetHookDock(FHookDock);

    // QMainWindow keeps one place above its contents for a menu widget, and the whole top area
    // takes it, not just the menu bar.
    setMenuWidget(NewWindowTop(FTopArea));
}

void TKLVMainForm::FillStandardToolbar(std::size_t index)
{
    // The cast is unchecked, so the index must be from 1 to 5.
    auto &bar = static_cast<QToolBar &>(*FStdToolbars[index]);
    TToolbarFiller filler(bar, *FActions);
    switch (index) {
    case 1:
        filler.Action("FAcLoad");
        filler.Action("FAcLoadMeasurementTemplate");
        filler.Action("FAcSaveDesktop");
        filler.Action("FAcPrintDirect");
        break;
    case 2:
        filler.Action("FAcViewObjectTree");
        break;
    case 3:
        // The quick functions are split by index: 0 to 8 stand here in two groups, and 9 to 14 go
        // into the mathematics menu of the next toolbar.
        filler.Actions("FAcQuickFunctions", 0, 4);
        filler.Separator();
        filler.Actions("FAcQuickFunctions", 5, 8);
        break;
    case 4: {
        // If the root action was not made, SubMenu falls back to the text and picture given here,
        // and -1 is passed as the picture index.
        filler.SubMenu(FActions->Find("FAcMathFunctionRoot"),
                       UITexts.GetItem(MathFunctionsTextID),
                       -1,
                       filler.Made("FAcQuickFunctions", 9, 14));
        filler.Separator();
        filler.SubMenu(nullptr,
                       UITexts.GetItem(ColorSchemesTextID),
                       ColorSchemesImage,
                       filler.Made("FAcColorSchemes", 0, 5));
        // The upper limit INT32_MAX takes in every scheme from index 0 on, however many there are.
        filler.SubMenu(nullptr,
                       UITexts.GetItem(InstrumentToolbarSchemesTextID),
                       InstrumentToolbarSchemesImage,
                       filler.Made("FAcInstrumentToolbarSchemes", 0, INT32_MAX));
        break;
    }
    default:
        // The Generators toolbar gets one button per open generator as they open.
        break;
    }
}

void TKLVMainForm::BuildSeriesIndexToolbar()
{
    TToolbarFiller filler(*FJXIDXToolbar, *FActions);
    filler.Action("FAcJXIDXFirst");
    filler.Action("FAcJXIDXPreviousBlock");
    filler.Action("FAcJXIDXPrevious");
    FJXIDXLabel = new QToolButton(FJXIDXToolbar);
    FJXIDXLabel->setObjectName(QStringLiteral("FJXIDXLabel"));
    FJXIDXLabel->setProperty("Tag", SeriesIndexLabelTag);
    FJXIDXLabel->setAutoRaise(true);
    FJXIDXLabel->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(FJXIDXLabel, &QToolButton::clicked, this, [this] {
        SeriesIndexNavigate(SeriesIndexLabelTag);
    });
    // The label is added straight to the toolbar, past the filler, so it lands between the
    // backward and the forward commands. The filler does not notice it, which is harmless as no
    // separator is asked for here.
    FJXIDXToolbar->addWidget(FJXIDXLabel);
    filler.Action("FAcJXIDXNext");
    filler.Action("FAcJXIDXNextBlock");
    filler.Action("FAcJXIDXLast");
    filler.Action("FAcJXIDXClose");
}

void TKLVMainForm::ReadMainToolbars(TMemIniFile &ini)
{
    FMainDock->BeginUpdate();
    for (std::size_t i = 0; i < MainToolbarCount; ++i) {
        QWidget &bar = *FStdToolbars[i];
        const WideString key(MainToolbarKeys[i]);
        // Without a saved value the toolbar keeps its present position, while a missing row falls
        // back to row 1. The place is set before the visibility, all within one update of the
        // dock.
        const std::int32_t position = ini.ReadInteger(
            MainToolbarsSection, key + u" position", FMainDock->ToolbarPosition(bar));
        const std::int32_t row =
            ini.ReadInteger(MainToolbarsSection, key + u" row", MainToolbarDefaultRow);
        FMainDock->SetToolbarPlace(bar, row, position);
        SetMainToolbarVisible(i, ini.ReadBool(MainToolbarsSection, key, true));
    }
    FMainDock->EndUpdate();
}

// Writes the same three keys per toolbar that ReadMainToolbars reads: the bare name for
// visibility, and the name with " position" and " row". A change to a key has to be made in both
// methods.
void TKLVMainForm::WriteMainToolbars(TMemIniFile &ini) const
{
    for (std::size_t i = 0; i < MainToolbarCount; ++i) {
        const QWidget &bar = *FStdToolbars[i];
        const WideString key(MainToolbarKeys[i]);
        ini.WriteBool(MainToolbarsSection, key, FMainDock->ToolbarVisible(bar));
        ini.WriteInteger(MainToolbarsSection, key + u" position", FMainDock->ToolbarPosition(bar));
        ini.WriteInteger(MainToolbarsSection, key + u" row", FMainDock->ToolbarRow(bar));
    }
}

bool TKLVMainForm::GetMainToolbarVisible(std::size_t index) const
{
    return index < MainToolbarCount && FMainDock->ToolbarVisible(*FStdToolbars[index]);
}

void TKLVMainForm::SetMainToolbarVisible(std::size_t index, bool visible)
{
    if (index >= MainToolbarCount) {
        return;
    }
    // The check mark must be set before the test below, which counts the marks in the popup and
    // does not ask the dock.
    if (TJXAction *action = FActions->Find("FAcViewToolbars", static_cast<std::int32_t>(index))) {
        action->setChecked(visible);
    }
    FMainDock->SetToolbarVisible(*FStdToolbars[index], visible);
    const QList<QAction *> items = FMainDockPopup->actions();
    const bool anyShown = std::any_of(
        items.begin(), items.end(), [](const QAction *item) { return item->isChecked(); });
    // The bound lines go only when the last toolbar is hidden. Hiding one while another is still
    // checked keeps them, and showing any toolbar brings them back.
    FMainDock->SetBoundLines(!visible && !anyShown ? 0 : TopBoundLines);
}

void TKLVMainForm::ViewToolbarExecute(const TJXAction &sender)
{
    // The sign is tested before the conversion to an unsigned type, since a negative Tag would
    // turn into a huge index.
    if (sender.Tag < 0 || static_cast<std::size_t>(sender.Tag) >= MainToolbarCount) {
        return;
    }
    const auto index = static_cast<std::size_t>(sender.Tag);
    GlobalUsageStatistics().TraceAction(
        u"MainMenu.View.Toolbars." + WideString(MainToolbarTraceNames[index]), sender.isChecked());
    SetMainToolbarVisible(index, sender.isChecked());
}

// Checked means shown, the reverse of minimized. ObjectTreePanelChanged carries a change of the
// panel back to the check mark.
void TKLVMainForm::ViewObjectTreeExecute(const TJXAction &sender)
{
    GlobalUsageStatistics().TraceAction(u"MainMenu.View.ShowObjectTree", sender.isChecked());
    FHidePanel->SetMinimized(!sender.isChecked());
}

// FInstrumentDocks takes ownership of the dock, and the layout gets a plain pointer. The insertion
// comes before the move, because it needs both the pointer and the old size: the first dock goes
// to index 1, the second to index 2.
void TKLVMainForm::AddInstrumentDock(std::unique_ptr<TToolbarDock> dock)
{
    dock->SetPopup(FInstrumentDockPopup);
    // All instrument docks share one menu, so the dock that opens it is noted here for
    // InstrumentDockPopupClick.
    dock->OnPopup = [this](TToolbarDock &opened) { FPopupDock = &opened; };
    // Below the main panel and the docks before it, above the hook dock.
    FTopLayout->insertWidget(static_cast<int>(1 + FInstrumentDocks.size()), dock.get());
    FInstrumentDocks.push_back(std::move(dock));
}

TToolbarDock *TKLVMainForm::InstrumentDock(std::size_t index) const noexcept
{
    return index < FInstrumentDocks.size() ? FInstrumentDocks[index].get() : nullptr;
}

void TKLVMainForm::InstrumentDockPopupClick(std::int32_t tag)
{
    // The noted pointer is only compared with the docks in the list and not followed, so one whose
    // dock has since left the list ends the command quietly.
    const auto found = std::find_if(FInstrumentDocks.begin(),
                                    FInstrumentDocks.end(),
                                    [this](const auto &dock) { return dock.get() == FPopupDock; });
    if (FPopupDock == nullptr || found == FInstrumentDocks.end()) {
        return;
    }
    // The dock belongs to the instrument at the same index of the instrument list, which is
    // kept parallel to the docks (not to the order of the device list).
    const auto index = static_cast<std::int32_t>(found - FInstrumentDocks.begin());
    if (index >= FInstrumentReferences->Count()) {
        return;
    }
    const TComPtr<IInstrument> instrument =
        Query<IInstrument>(FInstrumentReferences->Objects(index));
    if (!instrument) {
        return;
    }
    TToolbarDock &dock = **found;
    // The section depends on the channel count alone, so instruments with the same number of
    // channels share one set of saved places.
    const WideString section = InstrumentDockSection(instrument->GetChannelCount());
    TAppIniUse use;
    TMemIniFile &ini = use.Ini();
    try {
        if (tag == 0) {
            for (QWidget *bar : dock.Toolbars()) {
                // A toolbar with Tag 3 is stored under "Toolbar3 position" and "Toolbar3 row".
                const WideString key = u"Toolbar" + IntToStr(bar->property("Tag").toInt());
                ini.WriteInteger(section, key + u" position", dock.ToolbarPosition(*bar));
                ini.WriteInteger(section, key + u" row", dock.ToolbarRow(*bar));
            }
        } else {
            // The reset drops the saved places and also lays the open dock out anew: all toolbars
            // go to row 0, ordered by their Tag. Every tag other than 0 comes here.
            ini.EraseSection(section);
            dock.BeginUpdate();
            for (QWidget *bar : dock.Toolbars()) {
                dock.SetToolbarPlace(*bar, 0, bar->property("Tag").toInt());
            }
            dock.EndUpdate();
        }
    } catch (...) {
        // What was changed before the failure is still written to the file, and the exception then
        // goes on to the caller.
        ini.UpdateFile();
        throw;
    }
    ini.UpdateFile();
}

void TKLVMainForm::ObjectTreePanelChanged()
{
    const bool shown = !FHidePanel->Minimized();
    if (TJXAction *action = FActions->Find("FAcViewObjectTree")) {
        action->setChecked(shown);
    }
    const TShowObjectTree stored = ReadShowObjectTree();
    // The new setting depends on the stored one as well as on the panel, so it has to be read
    // first. An unchanged result ends the method without a write.
    const TShowObjectTree wanted = ShowObjectTreeFollowingPanel(stored, shown);
    if (wanted == stored) {
        return;
    }
    try {
        WriteShowObjectTree(wanted);
    } catch (const std::exception &e) {
        // The panel stays as the user set it; the setting follows at the next change.
        LogLine("startup", std::string("object-tree setting not saved: ") + e.what());
    }
}

} // namespace kelvara
