// The instrument docks: one dock per instrument below the standard toolbars, holding the
// instrument toolbar, a toolbar per channel and the quick-setup toolbar, as the user's
// toolbar layouts say; the menus their labels open and the channel toolbars' drag and click.

#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/logic/InstrumentDockRules.h"
#include "common/AppIni.h"
#include "common/StringRoutines.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceItemListRoutines.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TObjectReferences.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/SoftCheck.h"
#include "ui/base/ActionImages.h"
#include "ui/base/InstrumentToolbars.h"
#include "ui/base/QtColors.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TJxInterfaceItemMenuItem.h"
#include "ui/base/TJxMenuItemEx.h"
#include "ui/base/TJxMenuView.h"
#include "ui/base/TObjectDragObject.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TToolbarDock.h"
#include "ui/base/TToolbarItemStore.h"
#include "ui/instrument/InstrumentImageLists.h"
#include "ui/instrument/ScopeActionClasses.h"
#include "ui/instrument/ScopeItemClasses.h"
#include "ui/instrument/SettingMenus.h"
#include "ui/instrument/TCustomActionScope.h"
#include "ui/instrument/TCustomItemScope.h"
#include "ui/instrument/TEMFImageListChannels.h"
#include "ui/instrument/TriggerActionClasses.h"
#include "ui/instrument/TriggerToolbarItems.h"
#include "ui/schemes/ToolbarLayouts.h"
#include "ui/schemes/ui/ToolbarSchemes.h"
#include "ui/settings/SettingsReaders.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QStyleHints>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

namespace kelvara {

namespace {

constexpr std::u16string_view InstrumentToolbarName = u"Instrument";
constexpr std::u16string_view ChannelToolbarName = u"Channel";
constexpr std::u16string_view ChannelNameItemClass = u"TItemScopeName";
constexpr std::string_view AutoSetupActionClass = "TActionScopeAutoSetup";

// The returned view may point into `buffer`, so the buffer must outlive it, and a further call
// with the same buffer makes the earlier view stale.
std::u16string_view ClassNameOf(const QObject &item, std::u16string &buffer)
{
    buffer = item.objectName().toStdU16String();
    return ToolbarItemClassName(buffer);
}

// The actions of an instrument's action manager, in the order they were made.
QList<QAction *> ManagerActions(const TOwnActionManager &manager)
{
    // Looks at direct children alone. New actions join at the end of the list, which lets
    // BuildInstrumentToolbars note the size beforehand and find a channel's own actions from there
    // on.
    return manager.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
}

// The set of the channel's couplings; none when it cannot be read.
std::optional<std::int64_t> ChannelCouplings(IChannel &channel)
{
    const TComPtr<IChannelSettings> next = channel.GetNextChannelSettings();
    std::int64_t couplings = 0;
    // A failed read gives nullopt, which stays distinct from 0, a set that was read and is empty.
    if (!next || Failed(next->Get(channel_index::Couplings, couplings))) {
        return std::nullopt;
    }
    return couplings;
}

// The items of `holder` from `first` on whose class name is `className` take `name`.
void RenameItems(const QList<QAction *> &items,
                 qsizetype first,
                 std::u16string_view className,
                 const WideString &name)
{
    std::u16string buffer;
    for (qsizetype i = first; i < items.size(); ++i) {
        if (ClassNameOf(*items[i], buffer) == className) {
            // ClassNameOf works from the object name too, so from here on the item is looked up
            // under its new name.
            items[i]->setObjectName(ToQString(name));
        }
    }
}

constexpr std::uint32_t JXID_TriggerInputsMenu = 0x100315;
constexpr std::int64_t TriggerInputsPathText = 0x10008B;

// What `ask` answers for `item` as the first of the classes TFamily that it is an instance
// of; nothing when it is none of them.
template <class TAnswer, class... TFamily>
std::optional<TAnswer *> AskFirstOf(QObject *item, const auto &ask)
{
    // Stays empty when no class fits, which includes a null item. An item of the family whose
    // answer is null gives a filled optional holding nullptr, and MenuObject relies on that
    // difference.
    std::optional<TAnswer *> answer;
    // Reports whether the cast fitted, so that the || fold below stops at the first match. Where
    // an item fits several classes of TFamily, the one listed first wins.
    const auto askAs = [&]<class T>(T *typed) {
        if (typed != nullptr) {
            answer = ask(*typed);
        }
        return typed != nullptr;
    };
    (void)(askAs(dynamic_cast<TFamily *>(item)) || ...);
    return answer;
}

// The instrument or channel a dock-bar item is bound to: nil for none and for an item of
// no family.
IScopeHW *ItemObject(QObject *item)
{
    return AskFirstOf<IScopeHW, TCustomItemScope, TCustomLabelItemScope, TCustomPanelItemScope>(
               item, [](const auto &typed) { return typed.ScopeHW(); })
        .value_or(nullptr);
}

// The object whose menu an item's click opens: its trigger for a trigger item.
IInterface *MenuObject(QObject *item)
{
    const std::optional<IInterface *> trigger = AskFirstOf<IInterface,
                                                           TCustomLabelItemTrigger,
                                                           TCustomPanelItemTrigger,
                                                           TCustomControlItemTrigger>(
        item, [](const auto &typed) { return typed.Trigger(); });
    // A trigger item without a trigger yields nullptr here and does not fall back to its
    // instrument or channel; FillLabelMenu then opens nothing.
    return trigger ? *trigger : ItemObject(item);
}

// Makes the trigger items of one trigger; a failing item leaves the rest of that trigger's
// items out and the dock bar is built without them.
template <class F>
void CreateTriggerItemsGuarded(F &&create)
{
    // Stops exceptions derived from std::exception; others pass through. What the callback had
    // made before it threw is not undone here.
    try {
        create();
    } catch (const std::exception &e) {
        LogLine("devices", std::string("trigger items left out: ") + e.what());
    }
}

// The trigger-inputs sub menu of a trigger source menu: the object's interface items under
// the trigger-inputs path; nothing when there are none.
void AddTriggerInputsMenu(TJxMenuItemEx &menu, IInterface *object)
{
    const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(object);
    if (!items || !Supports<ITriggerInputs>(object)) {
        return;
    }
    const Variant parts[] = {Variant(TriggerInputsPathText)};
    const TComPtr<IJxInterfaceItemList> inputs = SelectInterfaceItemsByPath(items.Get(), parts);
    if (!inputs) {
        return;
    }
    auto sub = std::make_unique<TJxMenuItemEx>();
    sub->SetCaption(UITexts.GetItem(JXID_TriggerInputsMenu));
    FillMenuFromInterfaceItems(inputs.Get(), *sub, 1, u"");
    // Tested before the separator is added, so that an empty selection leaves no separator
    // dangling at the end of the menu.
    if (sub->Count() == 0) {
        return;
    }
    menu.AddSeparator();
    menu.Add(std::move(sub));
}

// The channel toolbar's first channel name item.
QAction *ChannelNameItem(const QToolBar &toolbar)
{
    // Gives nullptr when the user's layout has no channel name item; the drag and the click of
    // that toolbar then do nothing.
    std::u16string buffer;
    for (QAction *item : toolbar.actions()) {
        if (ClassNameOf(*item, buffer) == ChannelNameItemClass) {
            return item;
        }
    }
    return nullptr;
}

} // namespace

// Must run before the first label menu opens, because FillLabelMenu and ShowInstrumentToolbarMenu
// use both objects without a null test. The window owns the QMenu as its Qt parent, while the item
// tree belongs to the unique_ptr.
void TKLVMainForm::CreateInstrumentToolbarPopup()
{
    FInstrumentToolbarPopupMenu = new QMenu(this);
    FInstrumentToolbarPopupMenu->setObjectName(QStringLiteral("FInstrumentToolbarPopupMenu"));
    FInstrumentToolbarMenu = std::make_unique<TJxMenuItemEx>();
}

// Fills the holder with items and the manager with actions, wraps each action as a holder item,
// then lets the toolbars pick from the holder by name as their layouts say. Apart from the channel
// pictures it adds without removing, so a dock that was built before has to go through
// ClearInstrumentToolbars first, or items and toolbars would be doubled. A colour of -1 leaves the
// dock's palette alone.
void TKLVMainForm::BuildInstrumentToolbars(IInstrument *instrument, std::int32_t color)
{
    if (instrument == nullptr) {
        return;
    }
    // 1. The instrument's dock, item holder and action manager.
    std::int32_t index = InstrumentIndex(instrument);
    // A negative index means an instrument not yet listed. It is added and looked up again; should
    // the index still be negative, the check below ends the build.
    if (index < 0) {
        FInstrumentReferences->Add(instrument);
        index = InstrumentIndex(instrument);
    }
    // A negative index would turn into a huge number here, which is why the check tests `index`
    // itself before `at` is used.
    const auto at = static_cast<std::size_t>(index);
    // The docks, holders and managers stand at the index of their instrument.
    if (!KELVARA_SOFT_CHECK(index >= 0 && at <= FInstrumentDocks.size()
                                && FInstrumentDocks.size() == FInstrumentUserItems.size()
                                && FInstrumentDocks.size() == FInstrumentActionLists.size(),
                            "instrument docks out of step with the instruments")) {
        return;
    }
    // An index equal to the count asks for a new dock. With two docks, index 1 reuses the second,
    // index 2 makes a third, and index 3 has already failed the check above. Holder, dock and
    // manager are appended together to keep the three lists in step.
    if (at == FInstrumentDocks.size()) {
        auto holder = std::make_unique<TToolbarItemStore>(this);
        holder->setObjectName(QStringLiteral("InstrumentUserItems%1").arg(index));
        FInstrumentUserItems.push_back(std::move(holder));
        // A new dock is shown like the others (a template view may have hidden them).
        const bool shown = FInstrumentDocks.empty() || !FInstrumentDocks.front()->isHidden();
        auto dock = std::make_unique<TToolbarDock>();
        dock->setObjectName(QStringLiteral("InstrumentDock%1").arg(index));
        dock->BeginUpdate();
        dock->SetBoundLines(dblLeft | dblRight);
        // Taken before std::move empties the pointer; the dock itself stays where it is, so the
        // reference remains valid.
        TToolbarDock &dockRef = *dock;
        AddInstrumentDock(std::move(dock));
        dockRef.setVisible(shown);
        dockRef.EndUpdate();
        AddInstrumentActionList(std::make_unique<TOwnActionManager>());
    }
    TToolbarDock &dock = *FInstrumentDocks[at];
    TToolbarItemStore &holder = *FInstrumentUserItems[at];
    TOwnActionManager &manager = *FInstrumentActionLists[at];
    if (color != -1) {
        QPalette palette = dock.palette();
        palette.setColor(QPalette::Window, ToQColor(static_cast<TColor>(color)));
        dock.setPalette(palette);
        // Without this Qt would not fill a plain child widget with the palette's window colour.
        dock.setAutoFillBackground(true);
    }

    // 2. The channels: their going away rebuilds the toolbars.
    std::vector<TComPtr<IChannel>> channels;
    // Null channels are left out, so a position in `channels` can differ from the instrument's own
    // index: if index 1 of three is null, the other two take positions 0 and 1. Later steps count
    // by position for toolbar tags and use GetChannelNr for item names.
    for (std::int32_t c = 0; c < instrument->GetChannelCount(); ++c) {
        if (TComPtr<IChannel> channel = instrument->GetChannel(c)) {
            FInstrumentChannelReferences->Add(channel.Get());
            channels.push_back(std::move(channel));
        }
    }
    const auto channelCount = static_cast<std::int32_t>(channels.size());

    // 3.
    const std::int32_t textSize = GetInstrumentToolbarTextSize();
    const std::int32_t fontSize = ToolbarTextPointSize(textSize);

    // 4.
    dock.BeginUpdate();
    // `ini` is a reference obtained through `use`, which therefore stays in scope for the layouts
    // and places read further down.
    TAppIniUse use;
    const TMemIniFile &ini = use.Ini();

    // 5, 6. The items, the coupling item of each channel named for "ScopeCoupling".
    CreateScopeUIItems(holder, instrument);
    if (Supports<ITrigger>(instrument)) {
        CreateTriggerItemsGuarded([&] { CreateTriggerUIItems(holder, instrument); });
    }
    std::vector<TCouplingNaming> namings;
    for (const TComPtr<IChannel> &channel : channels) {
        // Marks where this channel's items begin, so that renaming leaves the earlier ones alone.
        // With 12 instrument items and 10 per channel, the second channel starts at 22.
        const qsizetype first = holder.actions().size();
        CreateChannelUIItems(holder, channel.Get());
        const TCouplingNaming naming = CouplingNamingOf(ChannelCouplings(*channel));
        // One entry per channel in the order of `channels`, because the loop over the actions
        // reads namings[c].
        namings.push_back(naming);
        // For a given channel either the list item here or the toggle action further down takes
        // the coupling name, so the layout's one entry does not meet both.
        if (naming == TCouplingNaming::cnList) {
            RenameItems(holder.actions(),
                        first,
                        CouplingListClassName,
                        ChannelPrefixedName(CouplingLayoutToken, channel->GetChannelNr()));
        }
        if (Supports<ITrigger>(channel.Get())) {
            CreateTriggerItemsGuarded([&] { CreateChannelTriggerUIItems(holder, channel.Get()); });
        }
    }

    // 7. The menus of the labels and panels.
    for (QAction *item : holder.actions()) {
        // The trigger label has to be tested before TCustomLabelItemScopeBase, the type its click
        // handler receives: the wider test would fit it too and send the click to ScopeLabelClick.
        if (auto *trigger = dynamic_cast<TCustomLabelItemTrigger *>(item)) {
            trigger->OnClick = [this](TCustomLabelItemScopeBase &sender) {
                TriggerLabelClick(sender);
            };
        } else if (auto *knob = dynamic_cast<TItemTriggerPreSamplesKnob *>(item)) {
            knob->OnPopup = [this](TItemTriggerPreSamplesKnob &sender) {
                PreSamplesKnobPopup(sender);
            };
        } else if (auto *label = dynamic_cast<TCustomLabelItemScopeBase *>(item)) {
            label->OnClick = [this](TCustomLabelItemScopeBase &sender) { ScopeLabelClick(sender); };
        } else if (auto *panel = dynamic_cast<TCustomPanelItem *>(item)) {
            panel->OnLabelClick = [this](TCustomPanelItem &sender, std::int32_t label) {
                PanelLabelClick(sender, label);
            };
            // The point is ignored, since the menu opens at the cursor, but `handled` is passed on
            // so that the panel learns whether a menu appeared.
            panel->OnLabelContextPopup =
                [this](TCustomPanelItem &sender, std::int32_t label, QPoint, bool &handled) {
                    PanelLabelContextPopup(sender, label, handled);
                };
        }
    }

    // 8. The actions; a channel of plain DC and AC couplings shows its toggle for
    // "ScopeCoupling".
    CreateScopeActions(manager, instrument);
    if (Supports<ITrigger>(instrument)) {
        CreateTriggerActions(manager, instrument);
    }
    for (std::size_t c = 0; c < channels.size(); ++c) {
        // The same start mark as for the items, taken from the manager's list this time.
        const qsizetype first = ManagerActions(manager).size();
        CreateChannelActions(manager, channels[c].Get());
        if (namings[c] == TCouplingNaming::cnToggle) {
            RenameItems(ManagerActions(manager),
                        first,
                        CouplingToggleClassName,
                        ChannelPrefixedName(CouplingLayoutToken, channels[c]->GetChannelNr()));
        }
        if (Supports<ITrigger>(channels[c].Get())) {
            CreateChannelTriggerActions(manager, channels[c].Get());
        }
    }

    // 12. The pictures of the instrument toolbars.
    if (FInstrumentToolbarImages == nullptr) {
        FInstrumentToolbarImages = new TPNGImageList(this);
        FInstrumentToolbarImages->SetListID(ImgInstrumentToolbarPNG);
        InstrumentToolbarImageLists().Add(FInstrumentToolbarImages);
        FInstrumentActionImages = new TActionImages({FInstrumentToolbarImages}, this);
        FInstrumentToolbarImages->OnReSize = [this](TJxImageList &list) {
            FInstrumentActionImages->Refresh();
            for (const auto &instrumentDock : FInstrumentDocks) {
                for (QWidget *bar : instrumentDock->Toolbars()) {
                    if (auto *toolbar = qobject_cast<QToolBar *>(bar)) {
                        toolbar->setIconSize(QSize(list.Width(), list.Height()));
                    }
                }
            }
        };
    }

    // The channel name items show their channel's connector in the channel's colour; the
    // pictures of an earlier build of this dock go.
    delete dock.findChild<QObject *>(QStringLiteral("ChannelPictures"), Qt::FindDirectChildrenOnly);
    // Owned by the dock and named, so that the next build can find and delete it. On a first build
    // the delete above gets a null pointer and does nothing.
    auto *channelPictures = new TEMFImageListChannels(&dock);
    channelPictures->setObjectName(QStringLiteral("ChannelPictures"));
    InstrumentToolbarImageLists().Add(channelPictures);
    channelPictures->SetInstrument(instrument);
    // Parented to channelPictures, so deleting the pictures takes it along. The two callbacks that
    // capture it are stored in channelPictures as well and go at the same time.
    auto *channelNameImages = new TActionImages({channelPictures}, channelPictures);
    channelPictures->OnReSize = [channelNameImages](TJxImageList &) { channelNameImages->Refresh(); };
    channelPictures->OnPictureChanged = [channelNameImages](TEMFImageListChannels &, std::int32_t) {
        channelNameImages->Refresh();
    };

    // 9, 10. One holder item per action, by the action's name; the automatic set-up tells the
    // window when it ran.
    for (QAction *action : ManagerActions(manager)) {
        // An action of another type still gets its holder item below, just without a picture or a
        // handler from here.
        if (auto *jxAction = dynamic_cast<TJXAction *>(action)) {
            FInstrumentActionImages->Add(*jxAction);
            if (std::string_view(jxAction->ClassName()) == AutoSetupActionClass) {
                jxAction->SetOnExecute([this](TJXAction &sender) {
                    // The instrument is found through the sender when the action runs, so the
                    // handler keeps no pointer to the one being built.
                    const auto *scope = dynamic_cast<TCustomActionScope *>(&sender);
                    if (scope == nullptr) {
                        return;
                    }
                    if (const TComPtr<IInstrument> owner = Query<IInstrument>(scope->ScopeHW())) {
                        AutoSetupExecuted(owner.Get());
                    }
                });
            }
        }
        // The wrapper lets a layout place actions and plain items alike. It refers to the action,
        // which is why ClearInstrumentToolbars deletes the holder's items before the actions.
        holder.AddItem(new TActionToolbarItem(*action, &holder));
    }

    // 11. The plain items show the instrument toolbar pictures, the channel name items their
    // channel's connector.
    std::u16string buffer;
    for (QAction *item : holder.actions()) {
        if (auto *jxItem = dynamic_cast<TJXAction *>(item)) {
            (ClassNameOf(*item, buffer) == ChannelNameItemClass ? channelNameImages
                                                                 : FInstrumentActionImages)
                ->Add(*jxItem);
        }
    }
    // Runs after the wrapping, so that the items standing for actions get the text size too.
    SetToolbarItemsTextSize(&holder, textSize);

    // 13, 14. The instrument toolbar and one toolbar per channel.
    const auto setUp = [&](TJxSpTBXToolbar &toolbar, std::int32_t tag) {
        toolbar.setProperty("Tag", tag);
        toolbar.setObjectName(QStringLiteral("InstrumentToolbar%1").arg(tag));
        toolbar.SetAlwaysLeftClick(true);
        toolbar.setIconSize(
            QSize(FInstrumentToolbarImages->Width(), FInstrumentToolbarImages->Height()));
        toolbar.setFloatable(false);
        toolbar.setMovable(false);
        QFont font = toolbar.font();
        // QFont accepts point sizes above zero, so for other values the toolbar keeps the size it
        // has.
        if (fontSize > 0) {
            font.setPointSize(fontSize);
        }
        toolbar.setFont(font);
        const TDockToolbarPlace place = ReadDockToolbarPlace(ini, tag, channelCount);
        dock.AddToolbar(toolbar, place.Row, place.Position);
    };
    // The scheme is read first, because it decides which of the toolbar's layouts is fetched.
    const WideString instrumentLayout = ReadToolbarLayout(
        ini, InstrumentToolbarName, ReadToolbarScheme(ini, InstrumentToolbarName));
    auto *instrumentBar = new TJxSpTBXToolbar;
    setUp(*instrumentBar, InstrumentToolbarTag);
    BuildToolbarItems(instrumentBar, &holder, instrumentLayout, u"");

    const WideString channelLayout =
        ReadToolbarLayout(ini, ChannelToolbarName, ReadToolbarScheme(ini, ChannelToolbarName));
    for (std::size_t c = 0; c < channels.size(); ++c) {
        auto *channelBar = new TDragToolBar;
        // Channel tags start at 1, so the channels at positions 0 and 1 become InstrumentToolbar1
        // and InstrumentToolbar2.
        setUp(*channelBar, static_cast<std::int32_t>(c) + 1);
        channelBar->OnMouseDownEx = [this](TDragToolBar &sender,
                                           Qt::MouseButton button,
                                           Qt::KeyboardModifiers,
                                           QPoint local,
                                           bool &handled) {
            ChannelToolbarMouseDown(sender, button, local, handled);
        };
        channelBar->OnStartDrag = [this](TDragToolBar &sender) {
            return ChannelToolbarStartDrag(sender);
        };
        channelBar->OnEndDrag = [this](TDragToolBar &sender, TDragClient *, QPoint screen) {
            ChannelToolbarEndDrag(sender, screen);
        };
        // One layout serves all channels; the prefix made from the channel's number picks that
        // channel's own items out of the shared holder.
        BuildToolbarItems(
            channelBar, &holder, channelLayout, ChannelPrefixedName(u"", channels[c]->GetChannelNr()));
    }

    // 16. The quick-setup toolbar while measurement templates are offered, centred.
    TJXAction *template_ = FActions->Find("FAcLoadMeasurementTemplate");
    if (template_ != nullptr && template_->isVisible()) {
        auto *quickBar = new TDragToolBar;
        setUp(*quickBar, QuickSetupToolbarTag);
        quickBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Stands in for the template action on this toolbar. Text, tool tip and picture are copied
        // once, while a click is forwarded and the enabled state keeps following.
        auto *item = new QAction(quickBar);
        item->setObjectName(QStringLiteral("QuickSetup"));
        item->setText(template_->text());
        item->setToolTip(template_->toolTip());
        item->setIcon(QIcon(QPixmap::fromImage(FPreloadSetupImages->Image(0))));
        item->setEnabled(template_->isEnabled());
        connect(item, &QAction::triggered, template_, &QAction::trigger);
        // With `item` as the context object Qt drops this connection when the toolbar and its item
        // are deleted, so the lambda does not run on a dead item.
        connect(template_, &QAction::changed, item, [item, template_] {
            item->setEnabled(template_->isEnabled());
        });
        quickBar->setIconSize(QSize(FPreloadSetupImages->Width(), FPreloadSetupImages->Height()));
        quickBar->addAction(item);
        // Measured after the button is in, since the hint depends on it.
        const std::int32_t width = quickBar->sizeHint().width();
        // Replaces the place that setUp read from the ini. A 200 wide bar in a 1000 wide dock
        // starts at 400; in a 150 wide dock the result would be -25 and is raised to 0.
        dock.SetToolbarPlace(*quickBar, 1, std::max((dock.width() - width) / 2, 0));
        dock.SetToolbarVisible(*quickBar, ReadInstrumentShowQuickSetup());
    }

    // 15, 17. The dock stays at its place in the stack, above the hook dock.
    dock.EndUpdate();
}

// Empties the dock but leaves the dock, its holder, its manager and the instrument's reference in
// place. A rebuild finds them at the same index, and the other instruments' docks do not shift.
void TKLVMainForm::ClearInstrumentToolbars(IInstrument *instrument)
{
    if (instrument == nullptr) {
        return;
    }
    for (std::int32_t c = instrument->GetChannelCount() - 1; c >= 0; --c) {
        if (const TComPtr<IChannel> channel = instrument->GetChannel(c)) {
            FInstrumentChannelReferences->Remove(channel.Get());
        }
    }
    const std::int32_t index = InstrumentIndex(instrument);
    // For an instrument that has no dock the work ends with the channel references.
    if (index < 0 || static_cast<std::size_t>(index) >= FInstrumentDocks.size()) {
        return;
    }
    const auto at = static_cast<std::size_t>(index);
    TToolbarDock &dock = *FInstrumentDocks[at];
    // The toolbars give their items back to the holder, which frees them below; the dock
    // then lets go of the toolbars' handles.
    std::vector<QWidget *> bars = dock.Toolbars();
    // `bars` is a copy of the dock's list, so deleting toolbars does not disturb the loop.
    for (auto bar = bars.rbegin(); bar != bars.rend(); ++bar) {
        if (at < FInstrumentUserItems.size()) {
            MoveToolbarItemsToStore(*bar, FInstrumentUserItems[at].get(), nullptr, true);
        }
        delete *bar;
    }
    dock.ArrangeToolbars();
    if (at < FInstrumentUserItems.size()) {
        // Qt takes a deleted action out of the widgets that hold it, so the loop runs over its own
        // list and not over the one that shrinks.
        const QList<QAction *> items = FInstrumentUserItems[at]->actions();
        for (auto item = items.rbegin(); item != items.rend(); ++item) {
            delete *item;
        }
    }
    if (at < FInstrumentActionLists.size()) {
        // These come last because wrappers in the holder referred to them until the loop above
        // deleted them.
        const QList<QAction *> actions = ManagerActions(*FInstrumentActionLists[at]);
        for (auto action = actions.rbegin(); action != actions.rend(); ++action) {
            FInstrumentActionLists[at]->RemoveAction(*action);
            delete *action;
        }
    }
}

// Gives nullptr for an index beyond the list. The holder stays owned by the window, so callers
// must not delete it.
TToolbarItemStore *TKLVMainForm::InstrumentUserItems(std::size_t index) const noexcept
{
    return index < FInstrumentUserItems.size() ? FInstrumentUserItems[index].get() : nullptr;
}

TOwnActionManager *TKLVMainForm::InstrumentActionList(std::size_t index) const noexcept
{
    return index < FInstrumentActionLists.size() ? FInstrumentActionLists[index].get() : nullptr;
}

// Docks built later copy the state of the first dock, so they join in with what is set here.
void TKLVMainForm::SetInstrumentDocksVisible(bool visible)
{
    for (const auto &dock : FInstrumentDocks) {
        dock->setVisible(visible);
    }
}

// Shows the tree that FillLabelMenu has just filled. popup() returns at once while the menu is
// still open, so the tree and its view are members and stay alive until the next fill.
void TKLVMainForm::ShowInstrumentToolbarMenu(QPoint screen)
{
    ClearMenuAndViews(*FInstrumentToolbarPopupMenu);
    FInstrumentToolbarMenuView =
        new TJxMenuView(FInstrumentToolbarPopupMenu, *FInstrumentToolbarMenu);
    if (!FInstrumentToolbarPopupMenu->isEmpty()) {
        FInstrumentToolbarPopupMenu->popup(screen);
    }
}

bool TKLVMainForm::FillLabelMenu(const TLabelMenu &menu, IInterface *object)
{
    // The view goes before the tree it was built on is cleared. Both happen ahead of the null
    // test, so a call that opens nothing leaves no old entries behind.
    delete FInstrumentToolbarMenuView.data();
    FInstrumentToolbarMenu->Clear();
    // An item whose object has gone opens nothing.
    if (object == nullptr) {
        return false;
    }
    switch (menu.Menu) {
    case TLabelMenuKind::lmObjectMenu:
        BuildObjectMenu(*FInstrumentToolbarMenu, {TComPtr<IInterface>(object)}, u"");
        break;
    case TLabelMenuKind::lmTimebaseItems:
        if (const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(object)) {
            std::vector<std::string> names;
            for (std::u16string_view name : TimebaseItemNames) {
                // The selection takes UTF-8 names, while the table holds UTF-16.
                names.push_back(WideToUtf8(WideString(name)));
            }
            const TComPtr<IJxInterfaceItemList> selected =
                SelectInterfaceItemsByName(items.Get(), names);
            if (selected) {
                FillMenuFromInterfaceItems(selected.Get(), *FInstrumentToolbarMenu, 0, u"");
            }
        }
        break;
    case TLabelMenuKind::lmInstrumentSetting:
        if (const TComPtr<IScopeHW> scopeHW = Query<IScopeHW>(object)) {
            BuildInstrumentSettingMenu(*FInstrumentToolbarMenu, scopeHW.Get(), menu.Kind, false);
        }
        break;
    case TLabelMenuKind::lmTriggerSetting:
        if (const TComPtr<ITrigger> trigger = Query<ITrigger>(object)) {
            BuildTriggerSettingMenu(*FInstrumentToolbarMenu, trigger.Get(), menu.Kind, false);
        }
        // Outside the trigger query on purpose of order alone: the inputs follow the setting
        // entries, and AddTriggerInputsMenu does its own test of the object.
        if (menu.TriggerInputs) {
            AddTriggerInputsMenu(*FInstrumentToolbarMenu, object);
        }
        break;
    case TLabelMenuKind::lmNone:
        break;
    }
    // Without entries the result is false, and the callers then skip opening the popup.
    return FInstrumentToolbarMenu->Count() > 0;
}

void TKLVMainForm::ScopeLabelClick(TCustomLabelItemScopeBase &sender)
{
    std::u16string buffer;
    const TLabelMenu menu = ScopeLabelMenu(ClassNameOf(sender, buffer));
    if (FillLabelMenu(menu, ItemObject(&sender))) {
        ShowInstrumentToolbarMenu(QCursor::pos());
    }
}

void TKLVMainForm::TriggerLabelClick(TCustomLabelItemScopeBase &sender)
{
    std::u16string buffer;
    const TLabelMenu menu = TriggerLabelMenu(ClassNameOf(sender, buffer));
    // Uses MenuObject where ScopeLabelClick uses ItemObject, because the menu of a trigger label
    // works on the trigger.
    if (FillLabelMenu(menu, MenuObject(&sender))) {
        ShowInstrumentToolbarMenu(QCursor::pos());
    }
}

void TKLVMainForm::PreSamplesKnobPopup(TItemTriggerPreSamplesKnob &sender)
{
    // The knob has one fixed menu, so its class name is not looked up.
    if (FillLabelMenu({TLabelMenuKind::lmTriggerSetting, 1}, sender.Trigger())) {
        ShowInstrumentToolbarMenu(QCursor::pos());
    }
}

void TKLVMainForm::PanelLabelClick(TCustomPanelItem &sender, std::int32_t label)
{
    // A plain click opens the same menu as a context click; nobody asks here whether it was
    // handled, so the flag is discarded.
    bool handled = false;
    PanelLabelContextPopup(sender, label, handled);
}

void TKLVMainForm::PanelLabelContextPopup(TCustomPanelItem &sender,
                                          std::int32_t label,
                                          bool &handled)
{
    std::u16string buffer;
    const TLabelMenu menu = PanelLabelMenu(ClassNameOf(sender, buffer), label);
    if (FillLabelMenu(menu, MenuObject(&sender))) {
        // Set when there is a menu to show; otherwise the caller's value stays untouched.
        handled = true;
        ShowInstrumentToolbarMenu(QCursor::pos());
    }
}

void TKLVMainForm::ChannelToolbarMouseDown(TDragToolBar &sender,
                                           Qt::MouseButton button,
                                           QPoint local,
                                           bool &handled)
{
    // Kept in screen coordinates, because ChannelToolbarEndDrag compares it with a screen point.
    // It is stored for each press, even one that is not handled below.
    FChannelToolbarMouseDownPosition = sender.mapToGlobal(local);
    QAction *item = sender.actionAt(local);
    std::u16string buffer;
    // A press beside the enabled channel name item is reported as not handled, and neither a drag
    // nor a menu starts from here. On the name item a press counts as handled even for a button
    // that does nothing below.
    handled = item != nullptr && item->isEnabled()
              && ClassNameOf(*item, buffer) == ChannelNameItemClass;
    if (!handled) {
        return;
    }
    if (button == Qt::LeftButton) {
        // Each left press on the name begins as a possible drag; whether it was a click is decided
        // in ChannelToolbarEndDrag.
        sender.BeginToolbarDrag(FChannelToolbarMouseDownPosition,
                                QApplication::styleHints()->startDragDistance());
    } else if (button == Qt::RightButton
               && FillLabelMenu({TLabelMenuKind::lmObjectMenu}, ItemObject(item))) {
        ShowInstrumentToolbarMenu(FChannelToolbarMouseDownPosition);
    }
}

std::unique_ptr<TDragObject> TKLVMainForm::ChannelToolbarStartDrag(TDragToolBar &sender)
{
    // Takes the toolbar's first name item, not the one under the mouse. Without such an item, or
    // without a channel behind it, no drag object is made.
    QAction *item = ChannelNameItem(sender);
    IScopeHW *channel = item != nullptr ? ItemObject(item) : nullptr;
    if (channel == nullptr) {
        return nullptr;
    }
    auto object = std::make_unique<TObjectDragObject>();
    object->Drag().AddObject(channel);
    return object;
}

void TKLVMainForm::ChannelToolbarEndDrag(TDragToolBar &sender, QPoint screen)
{
    // Only a click without movement.
    if (screen != FChannelToolbarMouseDownPosition) {
        return;
    }
    QAction *item = ChannelNameItem(sender);
    // Checked again, as the item may have been disabled or removed since the press.
    if (item == nullptr || !item->isEnabled()) {
        return;
    }
    const TComPtr<ISource> source = Query<ISource>(ItemObject(item));
    // With no view or no selected graph the click has no effect.
    TDXGraph *graph = FView != nullptr ? FView->SelectedGraph() : nullptr;
    if (source && graph != nullptr) {
        graph->AddRemove(source.Get());
    }
}

} // namespace kelvara
