/*
 * Lets the user arrange a toolbar on a sample and keep the arrangement as a named scheme. The
 * constructor fills a store with copies of the family's commands and controls, and a layout, a
 * comma-separated list of object names, moves items from the store to the sample toolbar. DoLoad
 * and a choice in the scheme list show a stored layout, while moving an item by hand switches the
 * page to the scheme "User". Changes made by the code run between BeginChange and EndChange, so
 * that they are not taken for the user's and the page state is worked out once at the end.
 */
#include "ui/settings/ui/TToolbarFrame.h"

#include "generator/ui/GeneratorActions.h"
#include "generator/ui/GeneratorImageLists.h"
#include "generator/ui/GeneratorItems.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/ActionImages.h"
#include "ui/base/InstrumentToolbars.h"
#include "ui/base/OwnToolbarItems.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TEditForm.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/instrument/InstrumentImageLists.h"
#include "ui/instrument/ScopeActionClasses.h"
#include "ui/instrument/ScopeItemClasses.h"
#include "ui/instrument/TCustomItemScope.h"
#include "ui/instrument/TriggerActionClasses.h"
#include "ui/instrument/TriggerToolbarItems.h"
#include "ui/schemes/ToolbarLayouts.h"
#include "ui/schemes/ui/ToolbarCustomizer.h"
#include "ui/schemes/ui/ToolbarSchemes.h"
#include "ui/settings/ui/SchemeControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace kelvara {

namespace {

// The scheme that a layout changed by hand goes under, and the only one whose layout DoSave
// writes.
constexpr std::u16string_view UserScheme = u"User";
constexpr std::int32_t ImageSize = 24;
// The sample toolbar is 30 pixels high, or as high as the tallest built-in layout needs.
constexpr std::int32_t SampleToolbarHeight = 30;

// The index at which `name` stands in the combo box's sorted list (without regard to
// case); the end when it belongs there.
int SortedPlace(const QComboBox &box, const QString &name)
{
    for (int i = 0; i < box.count(); ++i) {
        // A name that differs only in case goes behind the one already listed. Example: in
        // "Audio", "User" the name "scope" gets index 1, because "User" is the first entry that
        // sorts after it.
        if (QString::compare(box.itemText(i), name, Qt::CaseInsensitive) > 0) {
            return i;
        }
    }
    return box.count();
}

void AddSorted(QComboBox &box, const QString &name)
{
    box.insertItem(SortedPlace(box, name), name);
}

// An item's name without the channel prefix "Ch<digits>_" that commands made for a
// channel carry.
QString WithoutChannelPrefix(const QString &name)
{
    if (!name.startsWith(QLatin1String("Ch"))) {
        return name;
    }
    qsizetype i = 2;
    while (i < name.size() && name.at(i).isDigit()) {
        ++i;
    }
    // At least one digit and the underscore must follow "Ch". Example: "Ch12_Gain" stops at i = 4
    // and gives "Gain", while "Ch_Gain", "Channel" and "Ch1" stay as they are.
    if (i == 2 || i >= name.size() || name.at(i) != QLatin1Char('_')) {
        return name;
    }
    return name.mid(i + 1);
}

// The last object of `objects` whose name (without channel prefix) is `className`.
template <class T>
T *LastNamed(const std::vector<T *> &objects, const QString &className)
{
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        if (WithoutChannelPrefix((*it)->objectName()) == className) {
            return *it;
        }
    }
    return nullptr;
}

std::vector<QAction *> StoreItems(const TToolbarItemStore &store)
{
    // Copied to a vector because LastNamed deduces its item type from one.
    const QList<QAction *> items = store.actions();
    return {items.begin(), items.end()};
}

void PopulateInstrument(TOwnActionManager &actions, TToolbarItemStore &store)
{
    // The commands come first, since the loop wraps what the manager holds by then; the controls
    // made afterwards enter the store directly.
    CreateScopeActions(actions, nullptr);
    CreateTriggerActions(actions, nullptr);
    for (QAction *action : actions.Actions()) {
        store.AddItem(new TActionToolbarItem(*action, &store));
    }
    CreateScopeUIItems(store, nullptr);
    CreateTriggerUIItems(store, nullptr);
}

void PopulateChannel(TOwnActionManager &actions, TToolbarItemStore &store)
{
    CreateChannelActions(actions, nullptr);
    // Made for no channel, the commands go by their plain names, as the channel layouts
    // name them; the coupling toggle stands for the channel's coupling.
    for (QAction *action : actions.Actions()) {
        action->setObjectName(WithoutChannelPrefix(action->objectName()));
    }
    if (QAction *toggle =
            LastNamed(actions.Actions(), QStringLiteral("TActionScopeCouplingDCACToggle"))) {
        toggle->setObjectName(QStringLiteral("ScopeCoupling"));
    }
    CreateChannelTriggerActions(actions, nullptr);
    // This runs over the commands of both calls. Names made plain above pass through unchanged,
    // and store items are made only here, so no command is added twice.
    for (QAction *action : actions.Actions()) {
        action->setObjectName(WithoutChannelPrefix(action->objectName()));
        store.AddItem(new TActionToolbarItem(*action, &store));
    }
    CreateChannelUIItems(store, nullptr);
    CreateChannelTriggerUIItems(store, nullptr);
    // The coupling list is shown under the toggle's name on a real toolbar; one entry for
    // the coupling is enough here.
    delete LastNamed(StoreItems(store), QStringLiteral("TItemScopeCouplings"));
}

// Both generator pages fill their stores with this same set; the ini identifier decides which
// layouts each of them shows.
void PopulateGenerator(TOwnActionManager &actions, TToolbarItemStore &store)
{
    CreateGeneratorActions(actions, nullptr);
    CreateGeneratorWindowActions(actions);
    for (QAction *action : actions.Actions()) {
        store.AddItem(new TActionToolbarItem(*action, &store));
    }
    AddGeneratorItems(store, nullptr);
}

// Holds the page's change bracket for a scope.
class TChangeScope
{
public:
    TChangeScope(std::function<void()> begin, std::function<void()> end)
        : FEnd(std::move(end))
    {
        // FEnd is already stored at this point, so the destructor closes the bracket on every way
        // out of the scope, early returns included.
        begin();
    }
    ~TChangeScope() { FEnd(); }
    // A copy would run FEnd a second time and put the update count out of balance.
    TChangeScope(const TChangeScope &) = delete;
    TChangeScope &operator=(const TChangeScope &) = delete;

private:
    std::function<void()> FEnd;
};

} // namespace

TToolbarFrame::TToolbarFrame(QWidget *owner, const TFamily &family)
    : TSettingsFrame(owner)
    , FIniIdentifier(family.IniIdentifier)
{
    SetHelpContext(family.HelpContext);
    QWidget *page = Page();
    auto *layout = new QVBoxLayout(page);

    ImageList = new TPNGImageList(page);
    ImageList->SetSize(ImageSize, ImageSize);
    if (family.Images != nullptr) {
        ImageList->SetListID(*family.Images);
    }
    FActionImages = new TActionImages({ImageList}, page);

    Toolbar = new TCustomizeToolbar(page);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setFixedHeight(SampleToolbarHeight);
    Toolbar->setFloatable(false);
    Toolbar->setMovable(false);
    Toolbar->setIconSize(QSize(ImageSize, ImageSize));
    Toolbar->SetCustomizing(true);
    layout->addWidget(Toolbar);
    pnlSpacer = new QWidget(page);
    pnlSpacer->setObjectName(QStringLiteral("pnlSpacer"));
    pnlSpacer->setFixedHeight(8);
    layout->addWidget(pnlSpacer);

    // The store is complete before the list shows it.
    FStore = new TToolbarItemStore(page);
    FActions = std::make_unique<TOwnActionManager>(nullptr, FOwnManagers);
    if (family.PopulateStore) {
        family.PopulateStore(*FActions, *FStore);
    }
    // The copies never react: no short cuts, no usable controls.
    for (QAction *item : FStore->actions()) {
        item->setShortcut(QKeySequence());
        if (auto *bound = dynamic_cast<TActionToolbarItem *>(item); bound && bound->Action()) {
            bound->Action()->setShortcut(QKeySequence());
            // The wrapped commands join the manager's list so that the loop over FActions below
            // gives them their pictures too.
            FActions->AddAction(bound->Action(), 0);
        }
        if (auto *control = qobject_cast<QWidgetAction *>(item); control && control->defaultWidget()) {
            control->defaultWidget()->setEnabled(false);
        }
        // A list and the spin button beside it share their caption: the list of commands
        // tells them apart by their pictures.
        if (auto *control = dynamic_cast<TCustomControlItemScopeBase *>(item);
            control != nullptr && control->ImageIndex >= 0
            && control->ImageIndex < ImageList->Count()) {
            control->setIcon(QIcon(QPixmap::fromImage(ImageList->Image(control->ImageIndex))));
        }
        if (auto *jxItem = dynamic_cast<TJXAction *>(item)) {
            FActionImages->Add(*jxItem);
        }
    }
    for (QAction *action : FActions->Actions()) {
        if (auto *jxAction = dynamic_cast<TJXAction *>(action)) {
            FActionImages->Add(*jxAction);
        }
    }
    // Records the store's order while every item is still in it; ResetItems restores this order.
    // The pointers are guarded, so an item deleted later reads as null and is skipped there.
    for (QAction *item : FStore->actions()) {
        FInitialState.emplace_back(item);
    }
    FCustomizerForm = new TJxSpTBXCustomizeCommandsForm(*FStore, ImageSize, /*allowBlankSeparators=*/true, page);
    layout->addWidget(FCustomizerForm, 1);
    // Needs both FInitialState and FCustomizerForm, because ResetItems uses them after each
    // measured layout.
    FitWidestBuiltInLayout();

    pnlBottom = new QWidget(page);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(58);
    auto *bottom = new QGridLayout(pnlBottom);
    const TSchemeControls controls = MakeSchemeControls(pnlBottom);
    lblScheme = controls.Label;
    cbSchemes = controls.Schemes;
    btSaveAs = controls.SaveAs;
    btDelete = controls.Delete;
    btDelete->setEnabled(false);
    bottom->addWidget(lblScheme, 0, 0);
    bottom->addWidget(cbSchemes, 0, 1);
    bottom->addWidget(btSaveAs, 0, 2);
    bottom->addWidget(btDelete, 0, 3);
    bottom->setColumnStretch(1, 1);
    layout->addWidget(pnlBottom);

    // Set only now: the layouts built for measuring above must not count as changes, and
    // ItemNotified needs the scheme controls, which have just been made.
    Toolbar->OnItemNotify = [this](TCustomizeToolbar &, TToolbarItemNotification, QAction *) {
        ItemNotified();
    };
    ConnectSchemeControls(controls, page, *this);
}

TToolbarFrame::~TToolbarFrame()
{
    // The toolbar belongs to the page and outlives this part of the object; a later notification
    // would call ItemNotified on members that are already gone.
    Toolbar->OnItemNotify = nullptr;
}

void TToolbarFrame::BeginChange()
{
    // Brackets nest. Choosing a scheme opens one in cbSchemesChange and a second in
    // SetCurrentSelection, so the count goes 1, 2, 1, 0 and only the last step works out the page
    // state.
    ++FUpdateCount;
    Toolbar->setUpdatesEnabled(false);
}

void TToolbarFrame::EndChange()
{
    --FUpdateCount;
    if (FUpdateCount == 0 && FChanged) {
        FChanged = false;
        UpdateModified();
        // Only the layout counts here, whereas UpdateModified looks at the scheme name as well.
        // Choosing another scheme with the applied layout therefore gives a modified page with
        // nothing to apply.
        SetCanApply(!SameToolbarLayout(FSelection.Current, CurrentSelection()));
    }
    Toolbar->setUpdatesEnabled(true);
}

void TToolbarFrame::UpdateModified()
{
    // The name is compared too because DoSave records it: a scheme with the same layout but
    // another name still has to be saved.
    SetModified(SelectedScheme() != FProfileIDOriginal
                || !SameToolbarLayout(FSelection.Original, CurrentSelection()));
}

void TToolbarFrame::ItemNotified()
{
    if (FUpdateCount > 0) {
        // The code itself is moving items. The change is only noted, and the last EndChange
        // compares the finished layout instead of a half-built one.
        FChanged = true;
        return;
    }
    // The user moved an item: the layout is his own now.
    SetModified(true);
    SetCanApply(true);
    if (SelectedScheme() != UserScheme) {
        SelectScheme(WideString(UserScheme));
        btDelete->setEnabled(true);
    }
}

bool TToolbarFrame::IsStandardScheme(const WideString &name) const
{
    // The comparison is exact, including case. The names are filled by DoLoad, so before the first
    // load no scheme counts as standard.
    return std::find(FStdProfileNames.begin(), FStdProfileNames.end(), name)
           != FStdProfileNames.end();
}

WideString TToolbarFrame::SelectedScheme() const
{
    return FromQString(cbSchemes->currentText());
}

void TToolbarFrame::SelectScheme(const WideString &name)
{
    // Without the blocker the new selection would reach cbSchemesChange, which loads the stored
    // layout of that scheme over the item the user has just moved.
    const QSignalBlocker blocker(cbSchemes);
    const QString text = ToQString(name);
    int index = cbSchemes->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A scheme not listed yet, such as "User" after the first change by hand, is inserted at its
    // sorted place.
    if (index < 0) {
        index = SortedPlace(*cbSchemes, text);
        cbSchemes->insertItem(index, text);
    }
    cbSchemes->setCurrentIndex(index);
}

WideString TToolbarFrame::CurrentSelection() const
{
    const QList<QAction *> items = Toolbar->actions();
    if (items.isEmpty()) {
        return {};
    }
    WideString layout;
    // Items named A and B, in this order on the toolbar, read as "A,B". Object names are thus part
    // of the stored format: renaming an item breaks the layouts that mention it.
    for (const QAction *item : items) {
        if (!layout.empty()) {
            layout += u',';
        }
        layout += FromQString(item->objectName());
    }
    return TrimToolbarLayout(layout);
}

void TToolbarFrame::SetCurrentSelection(const WideString &layout)
{
    // Nothing is rebuilt for an equal layout, so no notification comes either; callers that need
    // the state worked out anyway set FChanged themselves.
    if (SameToolbarLayout(CurrentSelection(), layout)) {
        return;
    }
    {
        const TChangeScope change([this] { BeginChange(); }, [this] { EndChange(); });
        // All items must be back in the store first, because the new layout takes its items from
        // there.
        ResetItems();
        BuildToolbarItems(Toolbar, FStore, layout, u"");
    }
    // Lists the commands again, now that the layout has taken its items out of the store.
    FCustomizerForm->FillCommands();
}

void TToolbarFrame::FitWidestBuiltInLayout()
{
    std::vector<WideString> schemes;
    GetToolbarSchemes(FIniIdentifier, schemes);
    // Reading from an empty ini gives the built-in layouts, whatever the user has stored.
    const TMemIniFile none;
    std::int32_t widest = 0;
    std::int32_t highest = SampleToolbarHeight;
    for (const WideString &scheme : schemes) {
        BuildToolbarItems(Toolbar, FStore, ReadToolbarLayout(none, FIniIdentifier, scheme), u"");
        // Measured as shown: every item with its font and style.
        Toolbar->ensurePolished();
        for (QAction *item : Toolbar->actions()) {
            if (QWidget *widget = Toolbar->widgetForAction(item)) {
                widget->ensurePolished();
                widget->adjustSize();
            }
        }
        // Drops the cached size, so that the hint is worked out from the items just adjusted.
        // Example: layouts of 400 by 30 and 520 by 34 pixels give a minimum width of 520 and a
        // height of 34.
        Toolbar->layout()->invalidate();
        widest = std::max(widest, Toolbar->layout()->sizeHint().width());
        highest = std::max(highest, Toolbar->layout()->sizeHint().height());
        // Puts the items back so that the next layout finds them in the store.
        ResetItems();
    }
    Toolbar->SetMinimumContentWidth(widest);
    Toolbar->setFixedHeight(highest);
}

void TToolbarFrame::ResetItems()
{
    MoveToolbarItemsToStore(Toolbar, FStore, nullptr, /*freeSeparators=*/true);
    // The store's order as after construction; spare separators stay behind it.
    for (const QPointer<QAction> &item : FInitialState) {
        // Removing and adding an item puts it last, so one pass over the whole list restores the
        // order. Example: C, A, B becomes C, B, A, then C, A, B, then A, B, C.
        if (item != nullptr) {
            FStore->removeAction(item);
            FStore->addAction(item);
        }
    }
    // Works on a copy of the list, because the loop reorders the store's own.
    const QList<QAction *> spare = FStore->actions();
    for (QAction *item : spare) {
        if (dynamic_cast<TSpTBXSeparatorItem *>(item) != nullptr) {
            FStore->removeAction(item);
            FStore->addAction(item);
        }
    }
    FCustomizerForm->FillCommands();
    for (QAction *item : FStore->actions()) {
        if (auto *control = qobject_cast<QWidgetAction *>(item); control && control->defaultWidget()) {
            // Takes the control out of the widget it was last shown in; as a child it would be
            // destroyed together with that widget.
            control->defaultWidget()->setParent(nullptr);
        }
    }
}

void TToolbarFrame::DoLoad(TMemIniFile *ini)
{
    const TMemIniFile empty;
    const TMemIniFile &source = ini != nullptr ? *ini : empty;
    {
        const TChangeScope change([this] { BeginChange(); }, [this] { EndChange(); });
        {
            // Clearing and filling the list changes its current entry, which must not reach
            // cbSchemesChange while the names are incomplete.
            const QSignalBlocker blocker(cbSchemes);
            cbSchemes->clear();
            FStdProfileNames.clear();
            GetToolbarSchemes(FIniIdentifier, FStdProfileNames);
            std::vector<WideString> user;
            ReadUserToolbarSchemes(source, FIniIdentifier, user);
            for (const std::vector<WideString> *names : {&FStdProfileNames, &user}) {
                for (const WideString &name : *names) {
                    AddSorted(*cbSchemes, ToQString(name));
                }
            }
            FProfileIDOriginal = ReadToolbarScheme(source, FIniIdentifier);
            // A recorded scheme that is no longer listed gives index -1, which leaves the list
            // without a selection.
            cbSchemes->setCurrentIndex(cbSchemes->findText(ToQString(FProfileIDOriginal),
                                                           Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
        btDelete->setEnabled(!IsStandardScheme(FProfileIDOriginal));
        const WideString layout = ReadToolbarLayout(source, FIniIdentifier, FProfileIDOriginal);
        // The loaded layout must be recorded before the outer bracket closes, because EndChange
        // compares the toolbar with it.
        FSelection.Loaded(layout, IsResetting());
        // The state follows what is shown, also when the layout stays.
        FChanged = true;
        SetCurrentSelection(layout);
    }
    TSettingsFrame::DoLoad(ini);
}

void TToolbarFrame::DoSave(TMemIniFile *ini)
{
    if (ini != nullptr) {
        const WideString scheme = SelectedScheme();
        WriteToolbarScheme(*ini, FIniIdentifier, scheme);
        // Other layouts need no writing here: the standard ones are built in, and btSaveAsClick
        // writes a named one at once.
        if (scheme == UserScheme) {
            WriteToolbarLayout(*ini, FIniIdentifier, UserScheme, CurrentSelection());
        }
    }
    TSettingsFrame::DoSave(ini);
}

void TToolbarFrame::Apply()
{
    FSelection.Current = CurrentSelection();
    TSettingsFrame::Apply();
}

void TToolbarFrame::Cancel()
{
    // Compares what was applied, not what is shown: edits that were never applied reached nothing
    // outside the page. The loaded layout goes on the toolbar before Apply, which reads it from
    // there.
    if (!SameToolbarLayout(FSelection.Current, FSelection.Original)) {
        SetCurrentSelection(FSelection.Original);
        Apply();
    }
    TSettingsFrame::Cancel();
}

void TToolbarFrame::cbSchemesChange()
{
    const TChangeScope change([this] { BeginChange(); }, [this] { EndChange(); });
    const WideString scheme = SelectedScheme();
    // Without an ini the sample toolbar keeps its items; only the scheme name and the page state
    // change.
    if (IniFile != nullptr) {
        SetCurrentSelection(ReadToolbarLayout(*IniFile, FIniIdentifier, scheme));
    }
    btDelete->setEnabled(!IsStandardScheme(scheme));
    // Another scheme of the same layout is a change all the same.
    FChanged = true;
}

WideString TToolbarFrame::ValidateSchemeName(const WideString &name)
{
    if (name.empty() || IsStandardScheme(name)) {
        return SchemeNameRefused();
    }
    // An empty answer accepts the name. "User" and names not yet listed pass without a question,
    // while replacing another existing scheme has to be confirmed.
    if (name == UserScheme
        || cbSchemes->findText(ToQString(name), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
        return {};
    }
    return ConfirmSchemeReplace(name);
}

void TToolbarFrame::btSaveAsClick()
{
    WideString name = SelectedScheme();
    if (!EditStringValue(SchemeSaveAsCaption(),
                         name,
                         TValidateEvent(this, &TToolbarFrame::ValidateSchemeName))) {
        return;
    }
    // With no ini to write to, the new name is dropped and the page is only marked as modified.
    if (IniFile == nullptr) {
        SetModified(true);
        return;
    }
    // Saving "User" under another name turns it into that scheme. Example: saved as "Lab", the
    // list loses "User" and gains "Lab".
    if (SelectedScheme() == UserScheme && name != UserScheme) {
        DeleteToolbarLayout(*IniFile, FIniIdentifier, UserScheme);
        // Removing the selected entry makes the list choose another one. Unblocked, this would
        // load that scheme's layout before the current one is written below.
        const QSignalBlocker blocker(cbSchemes);
        cbSchemes->removeItem(
            cbSchemes->findText(ToQString(UserScheme), Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    SelectScheme(name);
    btDelete->setEnabled(!IsStandardScheme(name));
    // Written at once, not at the next save, so that choosing the scheme again finds its layout in
    // the ini.
    WriteToolbarLayout(*IniFile, FIniIdentifier, name, CurrentSelection());
    // The toolbar's scheme is recorded at the next save.
    UpdateModified();
}

void TToolbarFrame::btDeleteClick()
{
    const WideString scheme = SelectedScheme();
    if (cbSchemes->currentIndex() < 0 || IsStandardScheme(scheme)) {
        return;
    }
    if (IniFile != nullptr) {
        DeleteToolbarLayout(*IniFile, FIniIdentifier, scheme);
    }
    {
        const QSignalBlocker blocker(cbSchemes);
        cbSchemes->removeItem(cbSchemes->currentIndex());
        // The first remaining scheme becomes the selected one, or none (-1) when the list is
        // empty.
        cbSchemes->setCurrentIndex(cbSchemes->count() > 0 ? 0 : -1);
    }
    btDelete->setEnabled(cbSchemes->currentIndex() >= 0 && !IsStandardScheme(SelectedScheme()));
    // The layout stays on the sample toolbar; the scheme is recorded at the next save.
    UpdateModified();
}

namespace {

// The page of a family: its class name and the family.
struct TToolbarFamilyPage
{
    // Becomes the object name of the page.
    const char *ClassName;
    TToolbarFrame::TFamily Family;
};

// By TToolbarFamily.
const TToolbarFamilyPage ToolbarFamilyPages[] = {
    {"TToolbarFrameInstrument",
     {u"Instrument", 803, &ImgInstrumentToolbarPNG, &PopulateInstrument}},
    {"TToolbarFrameChannel", {u"Channel", 804, &ImgInstrumentToolbarPNG, &PopulateChannel}},
    {"TToolbarFrameGeneratorTop",
     {u"GeneratorTop", 1107, &ImgGeneratorToolbarPNG, &PopulateGenerator}},
    {"TToolbarFrameGeneratorBottom",
     {u"GeneratorBottom", 1108, &ImgGeneratorToolbarPNG, &PopulateGenerator}},
};

} // namespace

// The enumerator is the index into ToolbarFamilyPages, so the table must keep the order of
// TToolbarFamily; a family added in between needs its row at the same place.
template <TToolbarFamily Family>
TToolbarFrameOf<Family>::TToolbarFrameOf(QWidget *owner)
    : TToolbarFrame(owner, ToolbarFamilyPages[static_cast<std::size_t>(Family)].Family)
{
    setObjectName(
        QString::fromLatin1(ToolbarFamilyPages[static_cast<std::size_t>(Family)].ClassName));
}

// The constructor template is defined only here, so other units can link just the families
// instantiated below. A new family needs a line here besides its table row.
template class TToolbarFrameOf<TToolbarFamily::tfInstrument>;
template class TToolbarFrameOf<TToolbarFamily::tfChannel>;
template class TToolbarFrameOf<TToolbarFamily::tfGeneratorTop>;
template class TToolbarFrameOf<TToolbarFamily::tfGeneratorBottom>;

} // namespace kelvara
