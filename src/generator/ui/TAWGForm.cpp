/*
 * Runs the window of one function generator: a display frame between two toolbars.
 * CreateGeneratorWindow binds the generator before showing the window; SetGenerator reads the
 * stored place, and BuildToolbars puts items and actions into a store from which the stored
 * layouts fill both bars. Letter keys open property editors, and dropped signals or files are
 * loaded into the generator. These paths share FGenerator, and SaveState takes its section name
 * from it, so the place has to be saved before the generator is unbound. The wrapper at the end
 * gives the generator model a handle that may outlive the window.
 */
#include "generator/ui/TAWGForm.h"

#include "common/AppIni.h"
#include "common/CommaText.h"
#include "common/RectRoutines.h"
#include "common/TextTable.h"
#include "files/objects/ObjectFiles.h"
#include "foundation/AttributeAccess.h"
#include "foundation/IJXObject.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/IJxProperty.h"
#include "foundation/TObjectRef.h"
#include "generator/display/TGeneratorDisplaySettings.h"
#include "generator/model/IAWG.h"
#include "generator/model/TCustomFG.h"
#include "generator/model/TValidFGJXData.h"
#include "generator/ui/GeneratorActions.h"
#include "generator/ui/GeneratorImageLists.h"
#include "generator/ui/GeneratorItems.h"
#include "generator/ui/GeneratorUITexts_p.h"
#include "generator/ui/TGeneratorDisplayFrame.h"
#include "platform/gui/QtRects.h"
#include "platform/gui/TPaintedControl.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/ISource.h"
#include "signals/TSourceDataBaseCache.h"
#include "ui/base/ActionImages.h"
#include "ui/base/InstrumentToolbars.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/PropertyValueEditing.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TDropFiles.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TObjectDragObject.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/base/TToolbarOverflow.h"
#include "ui/base/UserCommands.h"
#include "ui/schemes/ToolbarLayouts.h"
#include "ui/schemes/ui/ToolbarSchemes.h"
#include "ui/settings/GeneratorDisplayScheme.h"
#include "ui/settings/SettingsReaders.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

namespace kelvara {

namespace {

namespace idx = fg_index;

constexpr std::int32_t GeneratorHelpContext = 1103;
constexpr std::uint32_t JXID_Generator = 1048634;

// One command serves all generator windows. As a function-local static it exists from the first
// call on, whichever of the setter, the getter or a window comes first.
TGeneratorSettingsCommand &SettingsCommand()
{
    static TGeneratorSettingsCommand command;
    return command;
}
constexpr std::u16string_view TopToolbar = u"GeneratorTop";
constexpr std::u16string_view BottomToolbar = u"GeneratorBottom";

// Name is both the menu caption and the text stored as the chosen scheme, so changing it also
// changes what ColorSchemeExecute compares with the stored value.
struct TSchemeAction
{
    std::u16string_view Name;
    std::int32_t ImageIndex;
};
constexpr std::array<TSchemeAction, 7> SchemeActions{{{u"Night", 9},
                                                      {u"Ocean", 10},
                                                      {u"Forest", 7},
                                                      {u"Bordeaux", 5},
                                                      {u"Fog", 6},
                                                      {u"Arctic", 4},
                                                      {u"LCD", 8}}};

// Property has to equal the item name the generator's interface item list reports, since
// FormShortCut compares the two exactly.
struct TLetterKey
{
    int Key;
    std::string_view Property;
};
constexpr std::array<TLetterKey, 9> LetterKeys{{{Qt::Key_B, "BurstCount"},
                                                {Qt::Key_F, "Frequency"},
                                                {Qt::Key_T, "Period"},
                                                {Qt::Key_A, "Amplitude"},
                                                {Qt::Key_O, "Offset"},
                                                {Qt::Key_S, "Symmetry"},
                                                {Qt::Key_P, "Phase"},
                                                {Qt::Key_D, "SweepDuration"},
                                                {Qt::Key_W, "Width"}}};

// The main window's rectangle; the primary screen's work area when there is none.
TRect MainWindowBounds()
{
    if (const QWidget *main = TOwnForm::MainWindow()) {
        return RectOfQRect(main->geometry());
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        return RectOfQRect(screen->availableGeometry());
    }
    return {0, 0, 1024, 768};
}

// A dock holds one row of toolbar pictures of the given size.
std::int32_t DockHeight(std::int32_t iconSize) noexcept
{
    // This comes to the picture size plus 12: 28 for pictures of 16, 36 for 24.
    return 28 + (iconSize - 16);
}

// Returns the dock and hands out the toolbar inside it through `toolbar`. The dock's height is
// fixed for the current picture size, so a later change of size has to set both the height and the
// toolbar's icon size, as ToolbarPicturesResized does.
QWidget *NewDock(QWidget *parent, QToolBar *&toolbar, std::u16string_view name)
{
    // The pictures take the program-wide generator icon size, read at start-up.
    const std::int32_t iconSize = GeneratorToolbarImageLists().Width();
    auto *dock = new QWidget(parent);
    dock->setFixedHeight(DockHeight(iconSize));
    auto *layout = new QVBoxLayout(dock);
    layout->setContentsMargins(0, 0, 0, 0);
    toolbar = new QToolBar(dock);
    toolbar->setObjectName(ToQString(name));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setIconSize(QSize(iconSize, iconSize));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    TToolbarOverflow::Attach(*toolbar);
    layout->addWidget(toolbar);
    return dock;
}

} // namespace

// Gives a window of 750 by 375 near the right edge of the main window. For main bounds of 0, 0,
// 1024, 768 the result is left 214, top 225, right 964, bottom 600.
TRect GeneratorWindowDefaultBounds(const TRect &mainBounds) noexcept
{
    const std::int32_t top = mainBounds.Top + 225;
    return {mainBounds.Right - 810, top, mainBounds.Right - 60, top + 375};
}

// Number 3 gives "AWG control window for 3". SetGenerator reads from this section and SaveState
// writes to it, so both have to derive the number in the same way, with 0 for a generator that is
// no IJXObject.
WideString GeneratorWindowSection(std::uint32_t number)
{
    return u"AWG control window for " + IntToStr(number);
}

TAWGForm::TAWGForm(QWidget *owner)
    : TOwnForm(owner)
    , FDisplay(nullptr)
    , FGeneratorRef(new TObjectRef())
    , FRootItem(new TToolbarItemStore(this))
    , FActionList(new TOwnActionManager(this))
{
    resize(682, 380);
    HelpContext = GeneratorHelpContext;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FDckTop = NewDock(this, FTbFile, TopToolbar);
    FDisplay = new TGeneratorDisplayFrame(this);
    FDckBottom = NewDock(this, FTbControl, BottomToolbar);
    layout->addWidget(FDckTop);
    layout->addWidget(FDisplay, 1);
    layout->addWidget(FDckBottom);

    // Added once the display frame exists, because the handler passes the settings straight to
    // FDisplay. The destructor removes the same pair of object and method.
    GeneratorDisplaySettingsChanged().Add({this, &TAWGForm::ApplyDisplaySettings});
    FGeneratorRef->OnObjectHiding = TNotifyEvent(this, &TAWGForm::GeneratorHiding);
    CreateWindowActions();
    // Wires the controls that exist at this moment, so it has to follow the creation of the docks
    // and the display frame.
    ForwardDragsOfChildren(*this);
    auto *dropFiles = new TDropFiles(this);
    dropFiles->OnDropFiles = [this](TDropFiles *, const std::vector<WideString> &files,
                                    std::int32_t, std::int32_t) {
        RunUserCommand([this, &files] { DropFiles(files); });
    };
    setWindowTitle(ToQString(UITexts.GetItem(JXID_Generator)));
}

// The settings handler goes first, so that no change reaches a window being taken down. SaveState
// has to precede SetGenerator(nullptr), as it writes nothing without a generator. After
// GeneratorHiding the generator is already gone, and the place saved there stands.
TAWGForm::~TAWGForm()
{
    GeneratorDisplaySettingsChanged().Remove({this, &TAWGForm::ApplyDisplaySettings});
    SaveState();
    SetGenerator(nullptr);
    FGeneratorRef->Free();
    if (FGeneratorToolbarImages) {
        // The shared set has to forget this list before the window, its parent, deletes it.
        GeneratorToolbarImageLists().Remove(FGeneratorToolbarImages);
    }
    // Emptying the member before the call means the callback runs at most once, and it runs last,
    // when the place is saved and the generator released.
    if (auto destroyed = std::exchange(OnDestroyed, nullptr)) {
        destroyed();
    }
}

void TAWGForm::CreateWindowActions()
{
    AlwaysOnTopAction().setObjectName(QStringLiteral("TActionAlwaysOnTop"));
    AlwaysOnTopAction().SetImageIndex(0);
    HelpAction().setObjectName(QStringLiteral("TActionHelp"));
    HelpAction().SetImageIndex(11);
    FActionList->AddAction(&AlwaysOnTopAction(), 0);
    FActionList->AddAction(&HelpAction(), 0);

    FAcColorScheme = new TJXAction(this);
    FAcColorScheme->setObjectName(QStringLiteral("TActionColorScheme"));
    FAcColorScheme->setText(ToQString(UITexts.GetItem(JXID_ColorScheme)));
    // Lies outside the scheme entries' tags, which run from 0 to 6.
    FAcColorScheme->Tag = -1;
    FAcColorScheme->SetImageIndex(3);
    FAcColorScheme->SetOnExecute([this](TJXAction &) { ColorSchemeExecute(); });
    auto *menu = new QMenu(this);
    for (std::size_t i = 0; i < SchemeActions.size(); ++i) {
        auto *scheme = new TJXAction(this);
        scheme->setText(ToQString(SchemeActions[i].Name));
        scheme->setCheckable(true);
        scheme->Tag = static_cast<std::int32_t>(i);
        scheme->SetImageIndex(SchemeActions[i].ImageIndex);
        scheme->SetOnExecute([this, i](TJXAction &) { SchemeChosen(static_cast<int>(i)); });
        menu->addAction(scheme);
        FAcColorSchemes[i] = scheme;
    }
    // The ticks are set anew whenever the menu opens, so they follow a scheme that was stored
    // elsewhere in the meantime and undo the toggling a click does on a checkable entry.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this] { ColorSchemeExecute(); });
    FAcColorScheme->setMenu(menu);
    FActionList->AddAction(FAcColorScheme, 0);

    FAcSettings = new TJXAction(this);
    FAcSettings->setObjectName(QStringLiteral("TActionSettings"));
    FAcSettings->setText(ToQString(UITexts.GetItem(JXID_Settings) + u"..."));
    FAcSettings->SetImageIndex(22);
    // Decided once, when the window is built: a command set later does not enable the action of a
    // window that already exists.
    if (SettingsCommand()) {
        FAcSettings->SetOnExecute([this](TJXAction &) {
            // A copy: the command may be replaced while its window is open.
            const TGeneratorSettingsCommand command = SettingsCommand();
            if (command) {
                command(*this);
            }
        });
    } else {
        FAcSettings->setEnabled(false);
    }
    FActionList->AddAction(FAcSettings, 0);
}

// Has to be called before a window is built for that window to offer its settings action. Windows
// that have the action enabled look the command up at each execution, so they take a replacement
// at once, and an empty one makes the action do nothing.
void SetGeneratorSettingsCommand(TGeneratorSettingsCommand command)
{
    SettingsCommand() = std::move(command);
}

const TGeneratorSettingsCommand &GeneratorSettingsCommand() noexcept
{
    return SettingsCommand();
}

// Ticks the entry whose name equals the stored scheme. A stored name that is not in the table
// leaves the whole menu unticked.
void TAWGForm::ColorSchemeExecute()
{
    const WideString stored = ReadGeneratorDisplayScheme();
    for (std::size_t i = 0; i < SchemeActions.size(); ++i) {
        FAcColorSchemes[i]->setChecked(SchemeActions[i].Name == stored);
    }
}

// Stores the name and does not touch the display here, which takes its settings through
// ApplyDisplaySettings. An index outside the table raises in at().
void TAWGForm::SchemeChosen(int index)
{
    WriteGeneratorDisplayScheme(SchemeActions.at(static_cast<std::size_t>(index)).Name);
}

// Without settings the display keeps those it has.
void TAWGForm::ApplyDisplaySettings(TGeneratorDisplaySettings *settings)
{
    if (settings) {
        FDisplay->SetSettings(*settings);
    }
}

// Binds the window to `value`, or to nothing for null. Changing from one generator to another
// first takes down the old toolbars, then titles, places and fills the window for the new one;
// null stops after the reset to the general title.
void TAWGForm::SetGenerator(IFunctionGenerator *value)
{
    FDisplay->SetGenerator(value);
    // Skipped on the first binding, when there are no generator items yet and the window's own
    // actions from CreateWindowActions are still to be put on the bars.
    if (value != FGenerator.Get() && FGenerator) {
        // Items shown on a bar go back to the store first, so that they are deleted together with
        // it. BuildToolbars then fills the fresh store.
        MoveToolbarItemsToStore(FTbFile, FRootItem, nullptr, /*freeSeparators=*/true);
        MoveToolbarItemsToStore(FTbControl, FRootItem, nullptr, /*freeSeparators=*/true);
        delete FRootItem;
        FRootItem = new TToolbarItemStore(this);
        for (QObject *child : FActionList->children()) {
            if (auto *action = qobject_cast<QAction *>(child)) {
                FActionList->RemoveAction(action);
                delete action;
            }
        }
    }
    FGenerator = value;
    // From here on the reference reports the hiding of this generator to GeneratorHiding.
    FGeneratorRef->SetIFace(value);
    if (!value) {
        setWindowTitle(ToQString(UITexts.GetItem(JXID_Generator)));
        return;
    }
    const TComPtr<IJXObject> object = Query<IJXObject>(value);
    const std::uint32_t number = object ? object->GetNumber() : 0;
    if (object) {
        setWindowTitle(ToQString(object->GetName(0, {})));
    }
    const TRect defaults = GeneratorWindowDefaultBounds(MainWindowBounds());
    {
        // This use of the settings file ends with the block, before BuildToolbars opens its own.
        TAppIniUse use;
        const WideString section = GeneratorWindowSection(number);
        const TMemIniFile &ini = use.Ini();
        // Each value falls back by itself. With only Left stored as 100 and a default width of
        // 750, the right edge becomes 850, because the file holds width and height instead of
        // right and bottom.
        const std::int32_t left = ini.ReadInteger(section, u"Left", defaults.Left);
        const std::int32_t top = ini.ReadInteger(section, u"Top", defaults.Top);
        const std::int32_t width = ini.ReadInteger(section, u"Width", defaults.Width());
        const std::int32_t height = ini.ReadInteger(section, u"Height", defaults.Height());
        FIniBoundsRect = {left, top, left + width, top + height};
        NormalizeRect(FIniBoundsRect);
        EnsureRectOnDesktop(FIniBoundsRect);
        SetAlwaysOnTop(ini.ReadBool(section, u"AlwaysOnTop", true));
    }
    BuildToolbars();
    setGeometry(
        FIniBoundsRect.Left, FIniBoundsRect.Top, FIniBoundsRect.Width(), FIniBoundsRect.Height());
    // Once more after the window manager has placed the shown window, inside the screen.
    QTimer::singleShot(0, this, [this] {
        // By now the generator may be gone or the window closed again, and then nothing is moved.
        // The bounds are read from FIniBoundsRect at this point, so a PlaceAt made in between is
        // kept; `this` as the timer's context drops the call if the window is destroyed first.
        if (FGenerator && isVisible()) {
            setGeometry(FIniBoundsRect.Left,
                        FIniBoundsRect.Top,
                        FIniBoundsRect.Width(),
                        FIniBoundsRect.Height());
            FitOnScreen();
        }
    });
}

// Records the bounds as well as applying them, because the delayed placement started in
// SetGenerator reads FIniBoundsRect and would otherwise move the window back.
void TAWGForm::PlaceAt(const TRect &bounds)
{
    FIniBoundsRect = bounds;
    setGeometry(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
}

// Works in a fixed order: items and actions are created for the generator, the actions get
// pictures and a toolbar item in the store, and last the layouts are applied. A layout is filled
// from the store, so whatever it names has to be there before.
void TAWGForm::BuildToolbars()
{
    BeginDockUpdate(FDckTop);
    // The text size the toolbar-size page saved last.
    const std::int32_t textSize = GetGeneratorToolbarTextSize();
    SetDockToolbarsTextSize(FDckTop, textSize);
    SetDockToolbarsTextSize(FDckBottom, textSize);
    AddGeneratorItems(*FRootItem, FGenerator.Get());
    CreateGeneratorActions(*FActionList, FGenerator.Get());
    // The picture list and FActionImages are made on the first build and kept when the window
    // changes to another generator, so the list joins the shared set once.
    if (!FGeneratorToolbarImages) {
        FGeneratorToolbarImages = new TPNGImageList(this);
        FGeneratorToolbarImages->SetListID(ImgGeneratorToolbarPNG);
        GeneratorToolbarImageLists().Add(FGeneratorToolbarImages);
        FGeneratorToolbarImages->OnReSize = [this](TJxImageList &list) {
            ToolbarPicturesResized(list.Width());
        };
    }
    if (!FActionImages) {
        FActionImages = new TActionImages({FGeneratorToolbarImages}, this);
    }
    TActionImages *images = FActionImages;
    for (QAction *action : FActionList->Actions()) {
        // Other kinds of action get no picture from here but still become toolbar items below.
        if (auto *jxAction = dynamic_cast<TJXAction *>(action)) {
            images->Add(*jxAction);
        }
        FRootItem->AddItem(new TActionToolbarItem(*action, FRootItem));
    }
    // The scheme entries live in the menu and were not added to the action list, so the loop above
    // does not reach them.
    for (TJXAction *scheme : FAcColorSchemes) {
        images->Add(*scheme);
    }
    SetToolbarItemsTextSize(FRootItem, textSize);
    std::pair<std::u16string_view, QToolBar *> bars[] = {{TopToolbar, FTbFile},
                                                         {BottomToolbar, FTbControl}};
    for (auto &[name, bar] : bars) {
        WideString layout;
        {
            // The settings file is let go before the layout is applied; the layout read is that of
            // the scheme the file names for this bar.
            TAppIniUse use;
            layout = ReadToolbarLayout(use.Ini(), name, ReadToolbarScheme(use.Ini(), name));
        }
        ApplyToolbarLayout(bar, FRootItem, layout, u"");
    }
    EndDockUpdate(FDckTop);
}

void TAWGForm::ToolbarPicturesResized(std::int32_t size)
{
    // The picture list gets its resize handler in BuildToolbars before FActionImages is made, so a
    // resize may arrive without it.
    if (FActionImages != nullptr) {
        FActionImages->Refresh();
    }
    for (QWidget *dock : {FDckTop, FDckBottom}) {
        // A new size of 32, for example, makes both docks 44 high.
        dock->setFixedHeight(DockHeight(size));
    }
    for (QToolBar *toolbar : {FTbFile, FTbControl}) {
        toolbar->setIconSize(QSize(size, size));
    }
}

// The picture size goes to the program-wide lists, and this window's docks and icon sizes follow
// through ToolbarPicturesResized, as do those of other open generator windows. The text size is
// applied to this window alone.
void TAWGForm::ApplyToolbarSizes(std::int32_t iconSize, std::int32_t textSize)
{
    const TDocksInUpdate update({FDckTop, FDckBottom});
    GeneratorToolbarImageLists().SetSize(iconSize, iconSize);
    SetDockToolbarsTextSize(FDckTop, textSize);
    SetDockToolbarsTextSize(FDckBottom, textSize);
    SetToolbarItemsTextSize(FRootItem, textSize);
}

// Applies a layout to one bar, taking items from the other bar where the layout names them. If
// TActionHelp sits on the bottom bar and the new top layout lists it, it is first moved to the
// store, from which ApplyToolbarLayout can place it on top.
void TAWGForm::ApplyToolbarLayoutPage(bool top, std::u16string_view layout)
{
    QToolBar *target = top ? FTbFile : FTbControl;
    QToolBar *other = top ? FTbControl : FTbFile;
    const TDocksInUpdate update({FDckTop, FDckBottom});
    for (const WideString &token : SplitCommaText(layout)) {
        const QString name = ToQString(token);
        for (QAction *item : other->actions()) {
            // Separators stay where they are: they are not single items that a name could pick
            // out.
            if (item->objectName() == name && dynamic_cast<TSpTBXSeparatorItem *>(item) == nullptr) {
                other->removeAction(item);
                FRootItem->AddItem(item);
                break;
            }
        }
    }
    ApplyToolbarLayout(target, FRootItem, layout, u"");
}

// Returns true when the key is used up. The shortcuts of the actions are asked first and so win
// over the letter keys, which count without Shift, Ctrl and Alt only: F edits "Frequency", Ctrl+F
// does not.
bool TAWGForm::FormShortCut(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (const TShortCut shortCut = ShortCutFromKey(qtKey, modifiers);
        shortCut != 0 && FActionList->IsShortCut(shortCut)) {
        return true;
    }
    if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0) {
        return false;
    }
    const TComPtr<IJxInterfaceItemList> list = Query<IJxInterfaceItemList>(FGenerator.Get());
    if (!list) {
        return false;
    }
    for (const TLetterKey &entry : LetterKeys) {
        if (entry.Key != qtKey) {
            continue;
        }
        for (std::int32_t i = 0; i < list->GetCount(); ++i) {
            const TComPtr<IJxInterfaceItem> item = list->GetInterfaceItem(i);
            if (!item || item->GetItemName() != entry.Property) {
                continue;
            }
            // An item that is disabled or is no property is passed over without an editor.
            if (const TComPtr<IJxProperty> property = Query<IJxProperty>(item.Get());
                property && item->GetEnabled()) {
                EditPropertyValue(property.Get());
            }
            break;
        }
        // A letter from the table counts as handled even if the generator lacks the property or
        // has it disabled, so it does not go on to the base class.
        return true;
    }
    return false;
}

void TAWGForm::keyPressEvent(QKeyEvent *event)
{
    if (FormShortCut(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    TOwnForm::keyPressEvent(event);
}

void TAWGForm::SaveState()
{
    if (!FGenerator) {
        return;
    }
    const TComPtr<IJXObject> object = Query<IJXObject>(FGenerator.Get());
    const WideString section = GeneratorWindowSection(object ? object->GetNumber() : 0);
    // For a maximized or minimized window the normal geometry is stored, so that the next window
    // opens at its ordinary size and place.
    const QRect place = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    try {
        TAppIniUse use;
        TMemIniFile &ini = use.Ini();
        ini.WriteInteger(section, u"Left", place.left());
        ini.WriteInteger(section, u"Top", place.top());
        ini.WriteInteger(section, u"Width", place.width());
        ini.WriteInteger(section, u"Height", place.height());
        ini.WriteBool(section, u"AlwaysOnTop", AlwaysOnTop());
        // The values written above reach the file with this call.
        ini.UpdateFile();
    } catch (...) {
        // A settings file that cannot be written costs the place only.
    }
}

// Saves whether or not the base class accepted the closing. The destructor saves once more if a
// generator is still bound then.
void TAWGForm::closeEvent(QCloseEvent *event)
{
    TOwnForm::closeEvent(event);
    SaveState();
}

// The place is saved while the generator can still supply its number; after SetGenerator(nullptr)
// SaveState would do nothing. The window disappears at once, while its deletion waits for the
// event loop.
void TAWGForm::GeneratorHiding(TObject *)
{
    SaveState();
    SetGenerator(nullptr);
    hide();
    // Possibly inside one of this window's own actions: the window goes once it returned.
    deleteLater();
}

// Reaches nested controls too, since findChildren searches recursively. The position is passed on
// in the child's own coordinates, which does no harm as long as DragOver and DragDrop ignore it.
void TAWGForm::ForwardDragsOfChildren(QWidget &parent)
{
    for (QWidget *child : parent.findChildren<QWidget *>()) {
        if (auto *control = dynamic_cast<TPaintedControl *>(child)) {
            control->OnDragOver = [this](TDragClient &source,
                                         TDragObject *object,
                                         TPoint pos,
                                         TDragState state,
                                         bool &accept) {
                accept = DragOver(source, object, pos, state);
            };
            control->OnDragDrop = [this](TDragClient &source, TDragObject *object, TPoint pos) {
                DragDrop(source, object, pos);
            };
        }
    }
}

TPoint TAWGForm::ScreenToClient(TPoint screen) const
{
    const QPoint local = mapFromGlobal(QPoint(screen.X, screen.Y));
    return {local.x(), local.y()};
}

// True for a drag of exactly one object that is a time-domain source, provided the bound generator
// can be loaded and its current settings offer the arbitrary signal type. Two signals dragged
// together are refused.
bool TAWGForm::AcceptsDrag(TDragObject *object)
{
    if (!FGenerator) {
        return false;
    }
    TComPtr<IFGSettings> settings;
    FGenerator->GetCurrent(settings);
    if (!settings || !settings->GetSignalTypes().Contains(TGeneratorSignalType::gstArbitrary)
        || !CanLoadGenerator(FGenerator.Get())) {
        return false;
    }
    const TObjectDrag *drag = ObjectDragOf(object);
    if (!drag || drag->GetObjectCount() != 1) {
        return false;
    }
    const TComPtr<ISource> source = Query<ISource>(drag->GetObject(0).Get());
    return source && source->GetDomain() == TDomain::dmTime;
}

bool TAWGForm::DragOver(TDragClient &, TDragObject *object, TPoint, TDragState state)
{
    // The answer is worked out on entry and repeated for the rest of the drag, which spares the
    // queries on each mouse move. DragDrop checks again, as the generator may have changed since.
    if (state == TDragState::dsDragEnter) {
        FLastDragAccept = AcceptsDrag(object);
    }
    return FLastDragAccept;
}

void TAWGForm::DragDrop(TDragClient &, TDragObject *object, TPoint)
{
    if (!AcceptsDrag(object)) {
        return;
    }
    const TComPtr<ISource> source = Query<ISource>(ObjectDragOf(object)->GetObject(0).Get());
    TComPtr<IFGSettings> settings;
    FGenerator->GetCurrent(settings);
    // A counted reference of its own keeps the generator alive if the window is unbound during the
    // load.
    const TComPtr<IFunctionGenerator> generator = FGenerator;
    // Has to be matched by ReleaseChanges on both ways out, which is why the catch block releases
    // before it raises again.
    settings->HoldChanges();
    try {
        const TComPtr<IJXData> data =
            GetSourceDataBaseCache().GetSourceData(source.Get(), false, true, nullptr, false);
        // The signal type changes only after the data went in, so without data or after a failed
        // load the generator keeps its former type.
        if (data && LoadDataIntoGenerator(generator.Get(), data.Get())) {
            settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
        }
    } catch (...) {
        settings->ReleaseChanges();
        throw;
    }
    settings->ReleaseChanges();
}

void TAWGForm::DropFiles(const std::vector<WideString> &files)
{
    if (FGenerator && CanLoadGenerator(FGenerator.Get())) {
        // Held here for the same reason as in DragDrop: GeneratorHiding may clear FGenerator while
        // the files are loading.
        const TComPtr<IFunctionGenerator> generator = FGenerator;
        (void)LoadObjectFromFileList(generator.Get(), files);
    }
}

namespace {

// The generator model's view of its window. The window may go by itself (closed by the
// user, or its generator hid); the wrapper then only forgets it.
class TAWGFormWindow : public TGeneratorWindow
{
public:
    explicit TAWGFormWindow(TAWGForm *form)
        : FForm(form)
    {}
    ~TAWGFormWindow() override { Close(); }

    // Once the window is gone this gives an empty rectangle, and the setters below do nothing.
    TRect BoundsRect() const override { return FForm ? RectOfQRect(FForm->geometry()) : TRect{}; }
    void SetBoundsRect(const TRect &bounds) override
    {
        if (FForm) {
            FForm->PlaceAt(bounds);
        }
    }
    bool AlwaysOnTop() const override { return FForm && FForm->AlwaysOnTop(); }
    void SetAlwaysOnTop(bool value) override
    {
        if (FForm) {
            FForm->SetAlwaysOnTop(value);
        }
    }
    void BringForward() override
    {
        if (FForm) {
            FForm->FormToFront();
        }
    }
    // The pointer is cleared first, so a second call, such as the one from the destructor, finds
    // nothing to close. OnDestroyed is dropped because the side that asks for the closing needs no
    // notice of it.
    void Close() override
    {
        if (TAWGForm *form = FForm.data()) {
            FForm = nullptr;
            form->OnDestroyed = nullptr;
            form->close();
        }
    }

private:
    // Becomes null by itself when the window is deleted; the wrapper does not own it.
    QPointer<TAWGForm> FForm;
};

} // namespace

std::unique_ptr<TGeneratorWindow> CreateGeneratorWindow(TCustomFG &generator,
                                                        std::function<void()> closed)
{
    // Owned by the main window, so it never keeps the program running on its own and goes
    // with the main window at the latest.
    auto *form = new TAWGForm(TOwnForm::MainWindow());
    // Binding comes before show(), so the window appears with its stored place and filled
    // toolbars. `closed` is called from the window's destructor, unless the returned wrapper
    // closed the window itself.
    form->SetGenerator(static_cast<IFunctionGenerator *>(&generator));
    form->OnDestroyed = std::move(closed);
    form->show();
    return std::make_unique<TAWGFormWindow>(form);
}

} // namespace kelvara
