/*
 * Ties a graph's base axis to its sources: their collected changes recompute the range, move the
 * view along with one followed source's position and rebuild the menu that chooses this source.
 * The choice is a held source plus a flag for automatic choice; a choice that cannot be met yet
 * waits as an ordinal and is tried again when a source is added. A left click opens a range dialog
 * or a menu on a property merged from the sources' instruments, which is merged anew as sources
 * come and go. Derived classes compute the range in UpdateRange and pass the change bits that call
 * for it.
 */
#include "display/lines/TSourceScale.h"

#include "common/FieldReplace.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "common/ui/TActionMenuItem.h"
#include "display/lines/ScaleChunks.h"
#include "display/lines/SourceScaleRanges.h"
#include "foundation/IJXObject.h"
#include "foundation/InterfaceItemNames.h"
#include "foundation/TJxPropertyForwarder.h"
#include "foundation/TJxPropertyMerged.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/ICurrentPosition.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "ui/base/AppStatus.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxMenuView.h"
#include "ui/base/TJxPropertyPopupMenu.h"

#include <QActionGroup>
#include <QCursor>
#include <QMenu>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_FollowSource = 0x100278;
constexpr std::uint32_t JXID_FollowAuto = 0x100274;
constexpr std::uint32_t JXID_FollowNothing = 0x1001F0;
constexpr std::uint32_t JXID_AxisType = 0x1000AF;
constexpr std::uint32_t JXID_AxisLinear = 0x1000B0;
constexpr std::uint32_t JXID_AxisLog = 0x1000B1;
constexpr std::uint32_t JXID_TextFormat = 0x100423;
constexpr std::uint32_t JXID_FormatScaled = 0x10042E;
constexpr std::uint32_t JXID_FormatTime = 0x100424;
constexpr std::uint32_t JXID_FormatDateTime = 0x100258;
constexpr std::uint32_t JXID_FormatDegrees = 0x10043B;
constexpr std::uint32_t JXID_FrequencyRange = 0x10040C;

constexpr std::uint32_t ChangeConnections = 0x10000000;
constexpr std::uint32_t ChangeContinuesStream = 0x40000000;

// Action tags share one number space: values from 0 up are source indexes, so the two fixed
// choices take negative ones.
constexpr std::int32_t TagFollowAuto = -2;
constexpr std::int32_t TagFollowNothing = -1;

TJXAction *NewTaggedAction(QObject &owner, const WideString &caption, std::int32_t tag)
{
    TJXAction *action = CreateAction(owner, caption, QString(), nullptr);
    action->Tag = tag;
    action->setCheckable(true);
    return action;
}

TJXAction *NewTaggedAction(QObject &owner, std::uint32_t captionID, std::int32_t tag)
{
    return NewTaggedAction(owner, UITexts.GetItem(captionID), tag);
}

bool OffersPosition(ISource *source)
{
    return Supports<ICurrentPosition>(source);
}

// The first instrument channel up the chain from `source`: a source that is no channel leads
// on through its block when that is a sink of exactly one input.
TComPtr<IChannel> UpstreamChannel(ISource *source)
{
    // Stops with nothing at a block of several inputs, where no single channel could be named, and
    // at an input without a source.
    TComPtr<ISource> current(source);
    // A loop of blocks must not hang the walk.
    for (int depth = 0; current && depth < 1000; ++depth) {
        if (TComPtr<IChannel> channel = Query<IChannel>(current.Get())) {
            return channel;
        }
        const TComPtr<ISink> block = Query<ISink>(SourceBlock(current.Get()).Get());
        if (!block || block->GetSourceCount() != 1) {
            break;
        }
        current = block->GetSource(0);
    }
    return {};
}

// A source of the EMI block, which has a range dialog instead of a click menu.
bool IsEMISource(ISource *source)
{
    return Supports<IIOEMI>(source) || Supports<IIOEMI>(SourceBlock(source).Get());
}

} // namespace

TSourceScale::TSourceScale(TDomain domain, std::uint32_t rangeChanges, QWidget *parent)
    : TSourceSinkScale(parent)
    , FDomain(domain)
    , FRangeChanges(rangeChanges)
{
    // The actions come before the setters, since AxisTypeChanged and TextFormatChanged dereference
    // the whole action arrays. BuildPopupMenu comes last because it puts these actions into the
    // submenus.
    CreateSourceActions();
    SetShowBars(false);
    SetShowUnit(false);
    SetPosition(TObjectPosition::opBottom);
    SetOrientation(TObjectOrientation::ooHorizontal);
    TCustomScale::SetTextFormat(TTextFormat::tfScaled);
    SetEmpty(false);
    SetDestroyIfNoSources(true);
    FMeasurementTimePopupMenu = std::make_unique<TJxPropertyPopupMenu>();
    FMeasurementTimeMenu = new QMenu;
    InsertComponent(FMeasurementTimeMenu);
    new TJxMenuView(FMeasurementTimeMenu, *FMeasurementTimePopupMenu);
    BuildPopupMenu();
}

TSourceScale::~TSourceScale()
{
    // The menu's view goes before its model.
    delete FMeasurementTimeMenu;
}

void TSourceScale::CreateSourceActions()
{
    const auto caption = [](std::uint32_t id) { return UITexts.GetItem(id); };
    // This action, like FAcAxisType and FAcTextFormat below, gets no handler: BuildPopupMenu takes
    // only its text, as the title of a submenu.
    actFollowSource = CreateAction(*this, caption(JXID_FollowSource), QString(), nullptr);
    actFollowAuto = NewTaggedAction(*this, JXID_FollowAuto, TagFollowAuto);
    actFollowAuto->setChecked(true);
    actFollowNothing = NewTaggedAction(*this, JXID_FollowNothing, TagFollowNothing);
    for (TJXAction *action : {actFollowAuto, actFollowNothing}) {
        action->OnExecute = [this](TJXAction &sender) { FollowExecute(sender); };
    }

    FAcAxisType = CreateAction(*this, caption(JXID_AxisType), QString(), nullptr);
    const std::uint32_t axisCaptions[] = {JXID_AxisLinear, JXID_AxisLog};
    for (std::size_t i = 0; i < FAcAxisTypes.size(); ++i) {
        // The tag is the TAxisType value itself, which the handler casts back, so the order of the
        // captions must match the enumeration.
        TJXAction *action = NewTaggedAction(*this, axisCaptions[i], static_cast<std::int32_t>(i));
        action->setChecked(static_cast<std::size_t>(AxisType()) == i);
        action->OnExecute = [this](TJXAction &sender) {
            SetAxisType(static_cast<TAxisType>(sender.Tag));
        };
        FAcAxisTypes[i] = action;
    }

    FAcTextFormat = CreateAction(*this, caption(JXID_TextFormat), QString(), nullptr);
    const std::uint32_t formatCaptions[] = {
        JXID_FormatScaled, JXID_FormatTime, JXID_FormatDateTime, JXID_FormatDegrees};
    for (std::size_t i = 0; i < FAcTextFormats.size(); ++i) {
        // The menu leaves out the formats before FirstMenuFormat, so the tag is offset by it:
        // entry 2 stands for FirstMenuFormat + 2. The captions must follow the enumeration from
        // there.
        const auto tag = static_cast<std::int32_t>(FirstMenuFormat + i);
        TJXAction *action = NewTaggedAction(*this, formatCaptions[i], tag);
        action->OnExecute = [this](TJXAction &sender) {
            SetTextFormat(static_cast<TTextFormat>(sender.Tag));
        };
        FAcTextFormats[i] = action;
    }
    TextFormatAction(TTextFormat::tfDegrees)->setVisible(static_cast<bool>(OnGetAngleAt()));
}

// A second call changes nothing once the menu exists. The base builds the menu first and the
// submenus are appended to it.
void TSourceScale::BuildPopupMenu()
{
    if (PopupMenu() != nullptr) {
        return;
    }
    TSourceSinkScale::BuildPopupMenu();
    QMenu *menu = PopupMenu();
    const auto addSubmenu = [&](TJXAction *top, auto &&choices, bool visible) {
        auto *submenu = new QMenu(top->text(), menu);
        // A QActionGroup is exclusive by default, so checking one choice unchecks its neighbours.
        // The source items added later to the follow menu stay outside the group, which is why
        // UpdateFollowChecks sets every mark itself.
        auto *group = new QActionGroup(submenu);
        for (QAction *choice : choices) {
            group->addAction(choice);
            TActionMenuItem *item = NewActionMenuItem(choice);
            // The submenu owns the item but not the action behind it, which was created for the
            // scale and stays usable without the menu.
            item->setParent(submenu);
            submenu->addAction(item);
        }
        submenu->menuAction()->setVisible(visible);
        menu->addMenu(submenu);
        return submenu;
    };
    // Kept because BuildFollowSourceItems appends one entry per position source to this submenu
    // later.
    FFollowSourceMenu =
        addSubmenu(actFollowSource, std::vector<QAction *>{actFollowAuto, actFollowNothing}, true);
    addSubmenu(FAcAxisType,
               std::vector<QAction *>(FAcAxisTypes.begin(), FAcAxisTypes.end()),
               FDomain == TDomain::dmFrequency);
    addSubmenu(FAcTextFormat,
               std::vector<QAction *>(FAcTextFormats.begin(), FAcTextFormats.end()),
               FDomain == TDomain::dmTime);
}

void TSourceScale::SetOnGetAngleAt(TGetAngleAt value)
{
    TSourceSinkScale::SetOnGetAngleAt(value);
    // Degrees can be chosen only while a handler supplies the angles.
    TextFormatAction(TTextFormat::tfDegrees)->setVisible(static_cast<bool>(value));
}

void TSourceScale::AxisTypeChanged()
{
    TSourceSinkScale::AxisTypeChanged();
    // The marks are taken from the axis type in force, so they are right whether the menu or other
    // code changed it.
    for (TJXAction *action : FAcAxisTypes) {
        action->setChecked(action->Tag == static_cast<std::int32_t>(AxisType()));
    }
}

void TSourceScale::TextFormatChanged()
{
    TSourceSinkScale::TextFormatChanged();
    for (TJXAction *action : FAcTextFormats) {
        action->setChecked(action->Tag == static_cast<std::int32_t>(TextFormat()));
    }
    if (OnTextFormatChanged) {
        OnTextFormatChanged(this);
    }
}

// Allowed unless a handler clears the flag it gets by reference.
bool TSourceScale::AutoChangingAllowed()
{
    bool allowed = true;
    if (OnGetAutoChangingAllowed) {
        OnGetAutoChangingAllowed(this, allowed);
    }
    return allowed;
}

// `previous` must be read before the new count is stored. The comparison is exact, so a
// recomputation that gives the same count stays silent.
void TSourceScale::NotifySampleStepCount(double previous)
{
    if (FSampleStepCount != previous && OnSampleStepCountChanged) {
        OnSampleStepCountChanged(this);
    }
}

std::vector<TSourceExtent> TSourceScale::SourceExtents() const
{
    std::vector<TSourceExtent> extents;
    for (std::int32_t i = 0; i < SourceCount(); ++i) {
        extents.push_back(SourceExtentOf(GetSource(i).Get(), FDomain == TDomain::dmFrequency));
    }
    return extents;
}

// Moves the visible range after the followed source, provided the application is in its normal
// state, new data arrived and the owner allows automatic changes.
void TSourceScale::FollowPosition(std::uint32_t changes)
{
    if (AppStatusStack().Status() != TApplicationStatus::asNormal || (changes & ChangeNewData) == 0
        || !FPositionSource || !AutoChangingAllowed()) {
        return;
    }
    TSourceEventsMultiSink &sink = EventSink();
    const TComPtr<IInterface> followed = Identity(FPositionSource.Get());
    // The ORed changes mix all sources. Only the followed source's own bits count here, so new
    // data of another source does not move the view.
    std::uint32_t own = 0;
    for (std::int32_t i = 0; i < sink.SourceCount(); ++i) {
        // Compared by identity, since two interface pointers to the same object may have different
        // values.
        if (Identity(sink.Source(i)).Get() == followed.Get()) {
            own = sink.SourceChanges(i);
            break;
        }
    }
    TComPtr<ICurrentPosition> position = Query<ICurrentPosition>(FPositionSource.Get());
    if ((own & ChangeNewData) == 0 || !position) {
        return;
    }
    const double current = position->GetPosition();
    // The namespace is spelled out because the member function of the same name would hide the
    // free one. An empty result leaves the visible range as it is.
    if (const auto bounds = kelvara::FollowPosition(Bounds(),
                                                    {MinVal(), MaxVal()},
                                                    FPreviousFollowSourcePosition,
                                                    current,
                                                    FAutoFollowSource,
                                                    (own & ChangeContinuesStream) != 0)) {
        SetMinMax(*bounds);
    }
    // Stored even when the range did not move, so that the next step is measured from the position
    // seen last.
    FPreviousFollowSourcePosition = current;
}

void TSourceScale::SourcesChanged(TObject *sender)
{
    TSourceEventsMultiSink &sink = EventSink();
    if ((sink.GetORedChanges() & FRangeChanges) != 0) {
        UpdateRange();
    }
    // Read again, because UpdateRange may have run since the first reading.
    const std::uint32_t changes = sink.GetORedChanges();
    FollowPosition(changes);
    if ((changes & ChangeConnections) != 0) {
        BuildFollowSourceItems();
    }
    // Cleared only now: FollowPosition still reads the changes of the single sources from the
    // sink.
    sink.ClearChanges();
    TSourceSinkScale::SourcesChanged(sender);
}

void TSourceScale::Add(ISource *source)
{
    TSourceSinkScale::Add(source);
    if (Ended()) {
        return;
    }
    // A waiting ordinal is tried again with each added source. With ordinal 1 loaded, the first
    // position source leaves it waiting and the second one is taken.
    if (FPositionSourceIndexToSet >= 0) {
        FollowPositionSource(FPositionSourceIndexToSet);
    }
    UpdateMeasurementTimeMenu();
}

// The followed source is let go while the list still contains it. The follow entries go too,
// because their tags are source indexes and a removal shifts the later ones: source 2 becomes
// source 1. BuildFollowSourceItems makes new ones when a change of connections is reported.
void TSourceScale::Remove(ISource *source)
{
    if (IndexOfSource(source) >= 0) {
        if (FPositionSource && Identity(FPositionSource.Get()).Get() == Identity(source).Get()) {
            SetPositionSource(nullptr);
        }
        FreeFollowSourceItems();
    }
    TSourceSinkScale::Remove(source);
    // After the removal, so that the menu no longer offers the removed source's instrument.
    if (!Ended()) {
        UpdateMeasurementTimeMenu();
    }
}

// Collects one property from the instrument behind each source and hands the merged result to the
// click menu. A time source must itself be a channel; a spectrum comes out of processing blocks,
// so its channel is searched upstream. Sources without a channel or a matching item are passed
// over.
void TSourceScale::UpdateMeasurementTimeMenu()
{
    const bool frequency = FDomain == TDomain::dmFrequency;
    TComPtr<TJxPropertyMerged> merged(CreateObject<TJxPropertyMerged>());
    for (std::int32_t i = 0; i < SourceCount(); ++i) {
        const TComPtr<ISource> source = GetSource(i);
        const TComPtr<IChannel> channel =
            frequency ? UpstreamChannel(source.Get()) : Query<IChannel>(source.Get());
        const TComPtr<IInterface> instrument =
            channel ? TComPtr<IInterface>(channel->GetInstrument().Get()) : TComPtr<IInterface>();
        const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(instrument.Get());
        if (!items) {
            continue;
        }
        if (TComPtr<IJxInterfaceItem> item =
                FindInterfaceItem(items.Get(), frequency ? "SampleFrequency" : "MeasurementTime")) {
            merged->Add(item.Get());
        }
    }
    TComPtr<IJxProperty> shown;
    if (merged->GetKind() != nullptr && TJxPropertyPopupMenu::AllowedType(merged.Get())) {
        if (frequency) {
            TComPtr<TJxPropertyForwarderGainOffset> range(
                CreateObject<TJxPropertyForwarderGainOffset>());
            range->SetContainedPublishedItem(static_cast<IJxProperty *>(merged.Get()));
            // A spectrum reaches up to half the sample frequency, so the menu shows the sample
            // frequency halved: 1 MHz appears as a range of 500 kHz.
            range->SetGain(0.5);
            range->SetUnit_(UnitFrequency);
            range->SetItemName("FrequencyRange");
            range->SetItemDisplayName(UITexts.GetItem(JXID_FrequencyRange));
            shown = TComPtr<IJxProperty>(static_cast<IJxProperty *>(range.Get()));
        } else {
            shown = TComPtr<IJxProperty>(static_cast<IJxProperty *>(merged.Get()));
        }
    }
    // Set even when empty, which replaces the property of sources that have left; Click then opens
    // no menu.
    FMeasurementTimePopupMenu->SetJxProperty(shown.Get());
}

void TSourceScale::Click()
{
    if (FDomain == TDomain::dmFrequency) {
        // One EMI source among several is enough to choose the dialog over the menu.
        for (std::int32_t i = 0; i < SourceCount(); ++i) {
            if (IsEMISource(GetSource(i).Get())) {
                EditVisibleRange();
                return;
            }
        }
    }
    if (FMeasurementTimePopupMenu->GetJxProperty()) {
        FMeasurementTimeMenu->popup(QCursor::pos());
    }
}

void TSourceScale::MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y)
{
    TSourceSinkScale::MouseDown(button, shift, x, y);
    // Pressing another button before the release cancels a started click.
    FClickPressed = button == TMouseButton::mbLeft;
}

void TSourceScale::MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y)
{
    TSourceSinkScale::MouseUp(button, shift, x, y);
    const TRect client = ClientRect();
    // The right and bottom edges are outside: at a width of 200, x runs from 0 to 199. Releasing
    // elsewhere drops the click.
    const bool inside = x >= 0 && y >= 0 && x < client.Width() && y < client.Height();
    if (FClickPressed && button == TMouseButton::mbLeft && inside) {
        // Reset before Click, which may open a dialog or menu, so that no press is pending
        // meanwhile.
        FClickPressed = false;
        Click();
        return;
    }
    FClickPressed = false;
}

// A source that is not in the list or offers no position counts as none. In automatic mode the
// marks stay, since they show the mode and not the source chosen by it.
void TSourceScale::SetPositionSource(ISource *source)
{
    TComPtr<ISource> chosen;
    if (source != nullptr && IndexOfSource(source) >= 0 && OffersPosition(source)) {
        chosen = source;
    }
    if (Identity(chosen.Get()).Get() == Identity(FPositionSource.Get()).Get()) {
        return;
    }
    FPositionSource = chosen;
    if (!FAutoFollowSource) {
        UpdateFollowChecks(chosen ? IndexOfSource(chosen.Get()) : -1);
    }
}

// `n` counts only sources that offer a position: if the first of three offers none, 1 means the
// third. An ordinal not found stays stored for Add; a negative one only cancels the waiting and
// keeps the current source.
void TSourceScale::FollowPositionSource(std::int32_t n)
{
    FPositionSourceIndexToSet = n;
    if (n < 0) {
        return;
    }
    std::int32_t found = 0;
    for (std::int32_t i = 0; i < SourceCount(); ++i) {
        TComPtr<ISource> source = GetSource(i);
        if (OffersPosition(source.Get()) && found++ == n) {
            FPositionSourceIndexToSet = -1;
            SetPositionSource(source.Get());
            return;
        }
    }
}

void TSourceScale::SetAutoFollowSource(bool value)
{
    if (!Replace(FAutoFollowSource, value)) {
        return;
    }
    if (value) {
        FPositionSourceIndexToSet = -1;
        // The flag is already set, so SetPositionSource leaves the marks to the call below.
        // Without a position source, ordinal 0 stays waiting and the first suitable one added is
        // followed.
        FollowPositionSource(0);
        UpdateFollowChecks(-1);
    } else {
        UpdateFollowChecks(FPositionSource ? IndexOfSource(FPositionSource.Get()) : -1);
    }
}

// `index` is a source index, or -1 for none. In automatic mode only the automatic entry is marked,
// whatever the index.
void TSourceScale::UpdateFollowChecks(std::int32_t index)
{
    actFollowAuto->setChecked(FAutoFollowSource);
    actFollowNothing->setChecked(!FAutoFollowSource && index == -1);
    for (TJXAction *action : actFollowSourceItems) {
        action->setChecked(!FAutoFollowSource && action->Tag == index);
    }
}

void TSourceScale::FollowExecute(TJXAction &action)
{
    const std::int32_t tag = action.Tag;
    if (tag == TagFollowAuto) {
        SetAutoFollowSource(true);
        return;
    }
    // Automatic mode ends first; otherwise BuildFollowSourceItems could replace a choice of no
    // source by the first position source.
    SetAutoFollowSource(false);
    SetPositionSource(tag >= 0 ? GetSource(tag).Get() : nullptr);
    // Both setters return early when nothing changes, for instance when the source already
    // followed is picked again, so the marks are set here in any case.
    UpdateFollowChecks(FPositionSource ? IndexOfSource(FPositionSource.Get()) : -1);
}

void TSourceScale::FreeFollowSourceItems()
{
    for (TJXAction *action : actFollowSourceItems) {
        delete action;
    }
    actFollowSourceItems.clear();
}

void TSourceScale::BuildFollowSourceItems()
{
    FreeFollowSourceItems();
    const TNameFlags nameOptions{TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort};
    for (std::int32_t i = 0; i < SourceCount(); ++i) {
        TComPtr<ISource> source = GetSource(i);
        if (!OffersPosition(source.Get())) {
            continue;
        }
        WideString caption;
        if (TComPtr<IJXObject> object = Query<IJXObject>(source.Get())) {
            caption = object->GetName(0, nameOptions);
        }
        // The tag is the index among all sources, as FollowExecute passes it to GetSource, and not
        // the ordinal among position sources that is saved.
        TJXAction *action = NewTaggedAction(*this, caption, i);
        action->setChecked(!FAutoFollowSource && source.Get() == FPositionSource.Get());
        action->OnExecute = [this](TJXAction &sender) { FollowExecute(sender); };
        actFollowSourceItems.push_back(action);
        if (FFollowSourceMenu != nullptr) {
            // The item goes with its action.
            TActionMenuItem *item = NewActionMenuItem(action);
            item->setParent(action);
            FFollowSourceMenu->addAction(item);
        }
    }
    // After the followed source was removed, automatic mode moves on to the first one left. In
    // manual mode nothing is followed until the user chooses.
    if (FAutoFollowSource && !FPositionSource && !actFollowSourceItems.empty()) {
        FollowPositionSource(0);
    }
}

// The counterpart of FollowPositionSource for saving: -2 for automatic, -1 for none, otherwise the
// place among the position sources. If the first of three sources offers no position and the third
// is followed, the result is 1.
std::int32_t TSourceScale::PositionSourceOrdinal() const
{
    if (FAutoFollowSource) {
        return -2;
    }
    std::int32_t ordinal = 0;
    for (std::int32_t i = 0; i < SourceCount(); ++i) {
        TComPtr<ISource> source = GetSource(i);
        if (!OffersPosition(source.Get())) {
            continue;
        }
        if (source.Get() == FPositionSource.Get()) {
            return ordinal;
        }
        ++ordinal;
    }
    return -1;
}

std::int32_t
TSourceScale::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options)
{
    const std::int32_t result = TSourceSinkScale::LoadFromIFFStream(iff, chunk, options);
    const TSourceScaleFields fields = ReadSourceScaleFields(iff, chunk, FDomain);
    if (fields.PositionSource == -2) {
        SetAutoFollowSource(true);
    } else {
        SetAutoFollowSource(false);
        // The sources may be connected only after loading; the ordinal then waits for Add. A
        // stored -1 selects none.
        FollowPositionSource(fields.PositionSource);
    }
    SetTextFormat(fields.TextFormat);
    return result;
}

std::int32_t TSourceScale::SaveToIFFStream(TIFFStream *iff,
                                           PChunkItem &chunk,
                                           bool &bParentChunk,
                                           std::uint32_t options)
{
    const std::int32_t result =
        TSourceSinkScale::SaveToIFFStream(iff, chunk, bParentChunk, options);
    // Written after the base's data, in the order in which loading reads it back. The returned
    // result is the base's alone.
    WriteSourceScaleFields(iff, chunk, FDomain, {PositionSourceOrdinal(), TextFormat()});
    return result;
}

} // namespace kelvara
