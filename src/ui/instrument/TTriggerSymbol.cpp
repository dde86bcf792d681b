/*
 * Keeps a marker widget on a coupled scale in step with one channel's next trigger settings, and
 * turns mouse gestures on it back into setting writes. SetTrigger hooks up the change handlers;
 * reports that touch the shape, the range or the gain sign end in RePosition, which works out the
 * bounds from the settings, the pixel range and the inverted flag. Paint and PrintTo play the same
 * DrawSymbol through different painters. The mouse methods share FDrag, which holds the running
 * drag and the kind at the press. Unbind undoes what SetTrigger registered, so rebinding, the
 * trigger's end and the destructor go through it.
 */
#include "ui/instrument/TTriggerSymbol.h"

#include "common/FieldReplace.h"
#include "common/TextTable.h"
#include "common/TimeRoutines.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleSettings.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceItemListRoutines.h"
#include "foundation/TObjectRef.h"
#include "foundation/TSourceEventsSingleSink.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TCustomTriggerChannel.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TShortCut.h"
#include "signals/ISource.h"
#include "ui/base/TJxInterfaceItemMenuItem.h"
#include "ui/base/TJxMenuItemEx.h"
#include "ui/base/TJxMenuView.h"
#include "ui/instrument/TTriggerPainter.h"
#include "ui/instrument/TriggerPropertiesForms.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"

#include <QEvent>
#include <QMenu>

#include <cstdlib>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_MoveTriggerTo = 0x1000C4;
// Setting bits the marker follows.
constexpr int UsedBit = 2;
// SettingsChanged repositions for these bits alone; UsedBit just switches the visibility.
constexpr int ShapeBits[] = {9, 11, 12, 19, 20};
// A drag further than this across the scale drags the marker itself.
constexpr std::int32_t MarkerDragDistance = 40;

// The shadow colours of a second edge that overlaps the first band.
constexpr TShadowColorsArray AlternateShadowColors{ColorFromRGB(136, 136, 255),
                                                   ColorFromRGB(187, 187, 255),
                                                   ColorFromRGB(102, 102, 187),
                                                   ColorFromRGB(48, 48, 128)};

// Entry i of the array goes to the TShadowColor with ordinal i, so the colour arrays must keep the
// order of the enum.
void SetShadowColors(TShadowLines &lines, const TShadowColorsArray &colors)
{
    for (std::size_t i = 0; i < colors.size(); ++i) {
        lines.SetColor(static_cast<TShadowColor>(i), colors[i]);
    }
}

} // namespace

// The base is built without a parent, so that a given one goes through SetParent and its check for
// a coupled scale.
TTriggerSymbol::TTriggerSymbol(QWidget *parent)
    : TScaleTriggerSymbol(nullptr)
    , FEventSink(std::make_unique<TSourceEventsSingleSink>())
    , FTrigRef(new TObjectRef())
    , FMenu(std::make_unique<TJxMenuItemEx>())
{
    setFocusPolicy(Qt::ClickFocus);
    FTrigRef->OnObjectHiding = TNotifyEvent(this, &TTriggerSymbol::TriggerHiding);
    FEventSink->OnSourceChanged = TChangedEvent(this, &TTriggerSymbol::SourceChanged);
    OnPopupMenu = [this](TPoint pos) { return ShowMenu(pos); };
    if (parent != nullptr) {
        SetParent(parent);
    }
}

TTriggerSymbol::~TTriggerSymbol()
{
    // The handler comes off before the reference is freed, so that freeing it cannot call
    // TriggerHiding on a marker that is being destroyed.
    FTrigRef->OnObjectHiding = TNotifyEvent();
    FTrigRef->Free();
    Unbind();
    // Hidden first, so that the scale lays out the other markers without this one.
    hide();
}

// Null while the marker has no parent or sits in some other widget. TakeScaleSides uses the result
// untested and relies on its callers having checked.
TCoupledScale *TTriggerSymbol::Scale() const
{
    return dynamic_cast<TCoupledScale *>(parentWidget());
}

TComPtr<IChannelTriggerSettings> TTriggerSymbol::NextSettings() const
{
    return FSettings;
}

void TTriggerSymbol::SetParent(QWidget *parent)
{
    if (dynamic_cast<TCoupledScale *>(parent) == nullptr) {
        throw Exception(u"Parent of TTrigger must be TCoupledScale");
    }
    if (parent != parentWidget()) {
        setParent(parent);
    }
    // Runs even when the parent stays the same. After a real change, event() has normally called
    // it already through ParentChange, and this second run just repeats the layout.
    ParentChanged();
}

// A second call does nothing, because FTrig is empty by then. TriggerHiding depends on that: it
// unbinds at once, and the destructor unbinds again when the deferred delete runs.
void TTriggerSymbol::Unbind()
{
    if (!FTrig) {
        return;
    }
    if (FSettings) {
        FSettings->RemoveChangeHandler(
            TSettingsChangeHandler(this, &TTriggerSymbol::SettingsChanged));
    }
    FEventSink->Disconnect();
    if (const TComPtr<IProbeGainWorkAround> probe = Query<IProbeGainWorkAround>(FTrig.Get())) {
        probe->RemoveProbeGainChangedHandler(
            TProbeGainChangedHandler(this, &TTriggerSymbol::ProbeGainChanged));
    }
    // Ends a drag begun on the old trigger, so that later mouse moves cannot write its values into
    // the settings of the next one.
    FDrag.Cancel();
    FSettings = nullptr;
    FTrig = nullptr;
}

// The old trigger is unbound even when the same one is set again, so the handlers are not
// registered twice. A trigger without next settings is still bound, but the marker then paints
// just its background and ignores mouse presses and moves.
void TTriggerSymbol::SetTrigger(IChannelTrigger *value)
{
    if (value == nullptr) {
        throw EArgumentException(u"TTriggerSymbol.SetTrigger needs a trigger");
    }
    Unbind();
    FTrig = TComPtr<IChannelTrigger>(value);
    try {
        FTrigRef->SetIFace(value);
    } catch (const Exception &) {
        // A trigger without hide points never announces its end.
    }
    FSettings = value->GetNextTriggerSettings();
    if (FSettings) {
        FSettings->AddChangeHandler(TSettingsChangeHandler(this, &TTriggerSymbol::SettingsChanged));
    }
    if (Failed(FEventSink->TryConnect(value))) {
        // Not a data source: the range then never changes.
    }
    if (const TComPtr<IProbeGainWorkAround> probe = Query<IProbeGainWorkAround>(value)) {
        probe->AddProbeGainChangedHandler(
            TProbeGainChangedHandler(this, &TTriggerSymbol::ProbeGainChanged));
        // The handler reports later changes only, so the present gain is read once here. A
        // negative gain reverses the marker's direction along the scale.
        SetInverted(probe->GetProbeGain() < 0);
    }
    // Both handlers are called by hand with every bit set, as if everything had just changed, to
    // bring visibility and position in line with the new trigger.
    SettingsChanged(nullptr, TSettingMask::All());
    SourceChanged(nullptr, nullptr, ~std::uint32_t{0});
    if (Scale() != nullptr) {
        TakeScaleSides();
        VisibleSizeChanged();
    }
}

// Without a scale there is neither an orientation nor a pixel range to take, so the marker keeps
// its geometry until it gets one.
void TTriggerSymbol::ParentChanged()
{
    if (Scale() == nullptr) {
        return;
    }
    TakeScaleSides();
    RePosition();
    VisibleSizeChanged();
}

// A change of orientation swaps the roles of x and y and of width and height, so the bounds have
// to be worked out again; otherwise nothing is done.
void TTriggerSymbol::TakeScaleSides()
{
    const bool vertical = Scale()->Orientation() == TObjectOrientation::ooVertical;
    if (Replace(FVertical, vertical)) {
        RePosition();
    }
}

// Called when the marker shows, hides, gets a new parent or changes its extent across the scale,
// since these can alter the room it needs beside the other markers. The listener gets a null
// sender.
void TTriggerSymbol::VisibleSizeChanged()
{
    if (OnSizeChange) {
        OnSizeChange(nullptr);
    }
}

// Permission is just half of the condition: the marker shows while it is allowed and the trigger
// is in use. SettingsChanged applies the same test from the other side, so both must stay alike.
void TTriggerSymbol::SetAllowShow(bool value)
{
    if (!Replace(FAllowShowing, value)) {
        return;
    }
    setVisible(value && FSettings && FSettings->GetUsed());
}

void TTriggerSymbol::SetInverted(bool value)
{
    if (Replace(FInverted, value)) {
        RePosition();
    }
}

// The ends are in the scale's client coordinates, not the marker's own, so Paint and RatioAt have
// to account for the marker's offset. A trigger that is no data source passes an empty range, and
// without a scale the result is a default value.
TRangePixels TTriggerSymbol::RangePixels() const
{
    const TCoupledScale *scale = Scale();
    if (scale == nullptr) {
        return {};
    }
    std::optional<TSourceRange> range;
    if (const TComPtr<ISource> source = Query<ISource>(FTrig.Get())) {
        range = TSourceRange{source->GetMinVal(), source->GetMaxVal()};
    }
    return ChannelRangePixels(scale->nMinBarPos(),
                              scale->nMaxBarPos(),
                              FInverted,
                              range,
                              scale->MinVal(),
                              scale->MaxVal());
}

// Negative extents become 0. A size change is reported only if the extent across the scale
// differs: a vertical marker 30 wide that moves from top 40 to top 55 reports nothing, so
// following a level causes no new layout of its neighbours.
void TTriggerSymbol::ApplyBounds(const TMarkerBounds &bounds)
{
    const std::int32_t old = FVertical ? width() : height();
    setGeometry(bounds.Left, bounds.Top, std::max(bounds.Width, 0), std::max(bounds.Height, 0));
    if ((FVertical ? width() : height()) != old) {
        VisibleSizeChanged();
    }
}

void TTriggerSymbol::RePosition()
{
    if (!FSettings || Scale() == nullptr) {
        return;
    }
    // A repaint is requested even if the bounds come out the same, since another kind or band can
    // change the drawing inside them.
    Invalidate();
    try {
        // The last argument is the marker's present position across the scale, x on a vertical
        // scale and y on a horizontal one, handed to the rules as a given.
        ApplyBounds(MarkerBoundsFor(TMarkerValues::Read(*FSettings),
                                    RangePixels(),
                                    FVertical,
                                    FInverted,
                                    FVertical ? x() : y()));
    } catch (const EInvalidOp &) {
        // Values that give no pixel leave the marker where it was.
    }
}

void TTriggerSymbol::SettingsChanged(IInterface * /*sender*/, TSettingMask settings)
{
    if (!FSettings) {
        return;
    }
    // Visibility is settled first because the next test reads it.
    if (settings.Contains(static_cast<TSettingIndex>(UsedBit))) {
        setVisible(FAllowShowing && FSettings->GetUsed());
    }
    // isVisibleTo looks at the marker's own hidden state, not at that of the scale or window, so a
    // marker on a scale that is not on screen still follows its settings.
    if (!isVisibleTo(parentWidget())) {
        return;
    }
    // RePosition reads all the values afresh, so one matching bit is enough and the first hit ends
    // the loop.
    for (int bit : ShapeBits) {
        if (settings.Contains(static_cast<TSettingIndex>(bit))) {
            RePosition();
            return;
        }
    }
}

void TTriggerSymbol::SourceChanged(TObject * /*sender*/,
                                   IInterface * /*source*/,
                                   std::uint32_t changes)
{
    // Only bit 0 moves the marker: changes of 5 (binary 101) reposition it, 6 (binary 110) do not.
    if ((changes & 1U) != 0) {
        RePosition();
    }
}

// Only the sign counts. A gain going from 10 to 1 leaves FInverted as it is and moves nothing,
// while 1 to -1 flips it and repositions. A null channel leaves the direction alone.
void TTriggerSymbol::ProbeGainChanged(IChannel *channel)
{
    if (channel != nullptr) {
        SetInverted(channel->GetProbeGain() < 0);
    }
}

// Runs inside the announcement of the trigger's end, so the references are dropped at once, but
// the marker is deleted later from the event loop; deleting it here would destroy the object whose
// handler is still running.
void TTriggerSymbol::TriggerHiding(TObject * /*sender*/)
{
    Unbind();
    hide();
    deleteLater();
}

bool TTriggerSymbol::event(QEvent *event)
{
    const bool result = TScaleTriggerSymbol::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        // FParentSeen is the last parent handled here and serves for this comparison only, so a
        // repeated event for the same parent does no work.
        if (parentWidget() != FParentSeen) {
            FParentSeen = parentWidget();
            ParentChanged();
        }
        break;
    // Qt sends these two when the marker itself is shown or hidden, not when its whole window is,
    // so closing the window does not make the scale lay out again.
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        VisibleSizeChanged();
        break;
    default:
        break;
    }
    return result;
}

// Drawing.

void TTriggerSymbol::DrawSymbol(TCustomTriggerPainter &painter, double p0, double d, bool onScreen)
{
    // FSettings is used untested here; both callers check it first.
    TCanvas &canvas = *painter.Canvas();
    // SymbolOps decides on the strokes and the loop just plays them, so screen and print share one
    // shape. p0 is where the channel's range starts and d is its signed length, so reversing the
    // range changes the sign of d.
    const std::vector<TSymbolOp> ops = SymbolOps(TMarkerValues::Read(*FSettings),
                                                 painter.AbsoluteLeft(),
                                                 painter.Width(),
                                                 painter.PenWidth(),
                                                 p0,
                                                 d,
                                                 onScreen);
    for (const TSymbolOp &op : ops) {
        switch (op.Kind) {
        case TSymbolOpKind::Move3d:
            painter.MoveTo3d(op.X, op.Y, op.Rounded);
            break;
        case TSymbolOpKind::Line3d:
            painter.LineTo3d(op.X, op.Y, op.Rounded);
            break;
        case TSymbolOpKind::MoveEx:
            painter.MoveToEx(op.X, op.Y);
            break;
        case TSymbolOpKind::LineEx:
            painter.LineToEx(op.X, op.Y);
            break;
        case TSymbolOpKind::Triangle:
            painter.Triangle(op.X, op.Y);
            break;
        case TSymbolOpKind::DottedPen:
            // In print the pen keeps the colour that PrintTo chose.
            if (onScreen) {
                canvas.Pen.Color = FShadowLines.Color(TShadowColor::scNormal);
            }
            canvas.Brush.Style = TBrushStyle::bsClear;
            canvas.Pen.Style = TPenStyle::psDot;
            break;
        case TSymbolOpKind::SolidPen:
            canvas.Pen.Style = TPenStyle::psSolid;
            break;
        case TSymbolOpKind::SolidBrush:
            canvas.Brush.Style = TBrushStyle::bsSolid;
            break;
        case TSymbolOpKind::AlternateColors:
            // FShadowLines is a member, so these colours last beyond the current stroke until a
            // DefaultColors op puts the usual ones back.
            SetShadowColors(FShadowLines, AlternateShadowColors);
            break;
        case TSymbolOpKind::DefaultColors:
            SetShadowColors(FShadowLines, DefaultShadowColors);
            break;
        }
    }
}

void TTriggerSymbol::Paint(TCanvas &canvas, const TRect &rect)
{
    const TCoupledScale *scale = Scale();
    canvas.Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush.Color = scale != nullptr ? scale->Color() : Color();
    canvas.FillRect(rect);
    if (!FSettings || scale == nullptr) {
        return;
    }
    const TRangePixels range = RangePixels();
    FShadowLines.SetCanvas(&canvas);
    TTriggerPainterScreen painter;
    painter.SetCanvas(&canvas);
    painter.SetShadowLines(&FShadowLines);
    // The symbol is described as for a vertical scale. On a horizontal one the painter swaps the
    // axes, which is why the width given to it is then the marker's height.
    painter.SetSwitchXY(!FVertical);
    painter.SetAbsoluteLeft(0);
    painter.SetWidth(FVertical ? width() : height());
    try {
        // The range is in scale coordinates while the canvas starts at the marker's corner, so the
        // marker's offset comes off the start. With B 200, E 20 and y 50, p0 is 150 and d is -180;
        // d is a difference and needs no offset.
        DrawSymbol(painter, range.B - (FVertical ? y() : x()), range.E - range.B, true);
    } catch (const EInvalidOp &) {
        // Values that give no pixel draw nothing.
    }
    // FShadowLines outlives this paint and must not keep pointing at its canvas.
    FShadowLines.SetCanvas(nullptr);
}

void TTriggerSymbol::PrintTo(TCanvas &canvas,
                             const TRect &rect,
                             const TRect &grid,
                             const TScaleSettings *looks)
{
    const TCoupledScale *scale = Scale();
    if (scale == nullptr || !FSettings) {
        return;
    }
    // Paired with RestoreState at the end, which also lifts the clip to rect, so an early return
    // must not be put in between.
    const TCanvasState saved = canvas.SaveState();
    canvas.IntersectClipRect(rect);
    std::optional<TSourceRange> source;
    if (const TComPtr<ISource> s = Query<ISource>(FTrig.Get())) {
        source = TSourceRange{s->GetMinVal(), s->GetMaxVal()};
    }
    // In print the visible part of the scale is spread over the grid, whereas RangePixels spreads
    // MinVal to MaxVal over the bar. The vertical case starts at the bottom because values grow
    // upwards.
    TRangePixels range =
        FVertical
            ? ChannelRangePixels(
                grid.Bottom, grid.Top, false, source, scale->MinVisible(), scale->MaxVisible())
            : ChannelRangePixels(
                grid.Left, grid.Right, false, source, scale->MinVisible(), scale->MaxVisible());
    // The calls above were told false for the inversion, so it is done here by exchanging the
    // ends: B 100 and E 500 become 500 and 100, and d turns from 400 into -400.
    if (FInverted) {
        std::swap(range.B, range.E);
    }
    // Right and Bottom count as part of the rectangle, hence the + 1: Left 10 to Right 39 makes 30
    // pixels.
    const TPrintLayout layout =
        FVertical ? PrintLayoutFor(rect.Left,
                                   rect.Right - rect.Left + 1,
                                   MarkerColumnCount(TMarkerValues::Read(*FSettings).Kind))
                  : PrintLayoutFor(rect.Top,
                                   rect.Bottom - rect.Top + 1,
                                   MarkerColumnCount(TMarkerValues::Read(*FSettings).Kind));
    const TColor color = looks != nullptr ? scale->TextColor(*looks) : clBlack;
    TTriggerPainterPrint painter;
    painter.SetCanvas(&canvas);
    painter.SetSwitchXY(!FVertical);
    painter.SetAbsoluteLeft(layout.AbsoluteLeft);
    painter.SetWidth(layout.Width);
    canvas.Pen.Width = layout.PenWidth;
    canvas.Pen.Color = color;
    canvas.Brush.Color = color;
    try {
        DrawSymbol(painter, range.B, range.E - range.B, false);
    } catch (const EInvalidOp &) {
        // Values that give no pixel print nothing.
    }
    canvas.Pen.Width = 1;
    canvas.RestoreState(saved);
}

// The mouse and the keyboard.

TRatioHit TTriggerSymbol::RatioAt(std::int32_t px, std::int32_t py) const
{
    // The mouse position is relative to the marker and the range to the scale, so the marker's
    // offset is handed over to bring the two together.
    return PixelToRatio(FVertical ? py : px, RangePixels(), FVertical ? y() : x());
}

void TTriggerSymbol::MouseDown(TMouseButton button,
                               TShiftState shift,
                               std::int32_t px,
                               std::int32_t py)
{
    if (!FSettings) {
        return;
    }
    // Noted before the button is tested. ClickReleased flips from this kind, so a change of the
    // settings while the button is down does not alter what the click does.
    FDrag.SetPressKind(FSettings->GetKind());
    // The second press of a double click starts no drag, so its release is not a click and the
    // trigger window is toggled once, not twice.
    if (button != TMouseButton::mbLeft || shift.Contains(TShiftStateItem::ssDouble)) {
        return;
    }
    FPressAcross = FVertical ? px : py;
    FDrag.Press(*FSettings, RatioAt(px, py));
    // Esc reaches the marker while the drag runs.
    setFocus(Qt::MouseFocusReason);
}

void TTriggerSymbol::MouseMove(TShiftState shift, std::int32_t px, std::int32_t py)
{
    if (!FSettings) {
        return;
    }
    // Measured from the press: pressed at 12 across the scale, a move to 52 still drags the level,
    // and 53 starts dragging the marker.
    if (shift.Contains(TShiftStateItem::ssLeft) && FDrag.Dragging()
        && std::abs((FVertical ? px : py) - FPressAcross) > MarkerDragDistance) {
        // The marker itself goes: a coupled scale it is dropped on takes the trigger.
        FDrag.Cancel();
        // The level drag is cancelled before this, so that letting go of the marker does not pass
        // for a click.
        BeginDrag(true);
        return;
    }
    if (!shift.Contains(TShiftStateItem::ssLeft) && !shift.Contains(TShiftStateItem::ssRight)
        && !shift.Contains(TShiftStateItem::ssMiddle)) {
        // With no button down, the split cursor shows that a press here would take hold of a
        // value; elsewhere the hand offers the click.
        const bool split = HoverHitsValue(TMarkerValues::Read(*FSettings), RatioAt(px, py));
        SetCursorShape(!split      ? TCursorShape::crHandPoint
                       : FVertical ? TCursorShape::crVSplit
                                   : TCursorShape::crHSplit);
        return;
    }
    if (shift.Contains(TShiftStateItem::ssLeft) && FDrag.Dragging()) {
        (void)FDrag.Update(*FSettings, RatioAt(px, py).Ratio, GetTimeSeconds());
    }
}

void TTriggerSymbol::MouseUp(TMouseButton button,
                             TShiftState shift,
                             std::int32_t px,
                             std::int32_t py)
{
    if (!FSettings || button != TMouseButton::mbLeft) {
        return;
    }
    // Whether this was a click is asked while the drag is still running, ahead of Release.
    const bool click = FDrag.Dragging() && FDrag.IsClick();
    FDrag.Release(*FSettings, RatioAt(px, py).Ratio);
    if (click) {
        FDrag.Cancel();
        ClickReleased(shift);
    }
}

void TTriggerSymbol::ClickReleased(TShiftState shift)
{
    // A key combination that ClickKind maps to none of these cases does nothing.
    switch (ClickKind(shift.Contains(TShiftStateItem::ssCtrl),
                      shift.Contains(TShiftStateItem::ssShift),
                      shift.Contains(TShiftStateItem::ssAlt))) {
    case TMarkerClick::FlipKeepBand:
        TTriggerMarkerDrag::FlipKind(*FSettings, FDrag.PressKind(), true);
        break;
    case TMarkerClick::FlipKeepLevel:
        TTriggerMarkerDrag::FlipKind(*FSettings, FDrag.PressKind(), false);
        break;
    case TMarkerClick::ToggleWindow: {
        // The trigger system of the channel's instrument, else the channel's own trigger.
        TComPtr<IInterface> subject(FTrig.Get());
        if (const TComPtr<IChannel> channel = Query<IChannel>(FTrig.Get())) {
            const TComPtr<IInstrument> instrument = channel->GetInstrument();
            if (const TComPtr<ITrigger> system = Query<ITrigger>(instrument.Get())) {
                subject = TComPtr<IInterface>(system.Get());
            }
        }
        ToggleTriggerPropertiesForm(subject.Get());
        break;
    }
    }
}

void TTriggerSymbol::KeyDown(std::uint16_t &key, TShiftState shift)
{
    // Esc is taken only if FDrag had a drag to undo; a key of 0 then marks the press as used.
    // Otherwise the base class gets it, so Esc keeps its usual effect.
    if (key == vkEscape && FSettings && FDrag.Escape(*FSettings)) {
        releaseMouse();
        key = 0;
        return;
    }
    TScaleTriggerSymbol::KeyDown(key, shift);
}

// The context menu.

void TTriggerSymbol::BuildMenu()
{
    FMenu->Clear();
    if (!FTrig) {
        return;
    }
    if (const TComPtr<IJxInterfaceItemList> list = Query<IJxInterfaceItemList>(FTrig.Get())) {
        const TComPtr<IJxInterfaceItemList> items =
            SelectInterfaceItemsByCategory(list.Get(), 3000, 3500);
        if (items && items->GetCount() > 0) {
            FillMenuFromInterfaceItems(items.Get(), *FMenu, 0, WideString());
        }
    }
    FMenu->AddSeparator();
    const TComPtr<IChannel> channel = Query<IChannel>(FTrig.Get());
    const TComPtr<IInstrument> instrument = channel ? channel->GetInstrument() : nullptr;
    // The instrument was reached through the channel, so past this test the channel is known to
    // exist too. With a single channel there is nowhere to move the trigger.
    if (!instrument || instrument->GetChannelCount() <= 1) {
        return;
    }
    // Stays 0 when the instrument has no trigger of its own or that trigger has no next settings.
    std::int64_t sources = 0;
    if (const TComPtr<IInstrumentTrigger> system = Query<IInstrumentTrigger>(instrument.Get())) {
        if (const TComPtr<IInstrumentTriggerSettings> next = system->GetNextTriggerSettings()) {
            sources = next->GetSources();
        }
    }
    const std::vector<std::int32_t> others =
        OtherSourceChannels(instrument->GetChannelCount(), channel->GetChannelNr(), sources);
    if (others.empty()) {
        return;
    }
    auto sub = std::make_unique<TJxMenuItemEx>();
    sub->SetCaption(UITexts.GetItem(JXID_MoveTriggerTo));
    for (std::int32_t number : others) {
        auto item = std::make_unique<TJxMenuItemEx>();
        // Channel numbers start at 0 and captions at 1, so channel 0 appears with a 1.
        item->SetCaption(UITexts.GetItem(JXID_ChannelShort) + IntToStr(number + 1));
        // The number is captured by value because the click comes long after the loop has ended.
        // The item belongs to FMenu and so to the marker, which keeps the captured this valid.
        item->OnClick = [this, number](TJxMenuItemEx &) { MoveTriggerTo(number); };
        sub->Add(std::move(item));
    }
    FMenu->Add(std::move(sub));
}

// Copies the settings to the trigger of the channel with this number, counted from 0. Nothing here
// binds the marker to that trigger, and a channel that offers no channel trigger leaves everything
// as it was.
void TTriggerSymbol::MoveTriggerTo(std::int32_t number)
{
    const TComPtr<IChannel> channel = Query<IChannel>(FTrig.Get());
    const TComPtr<IInstrument> instrument = channel ? channel->GetInstrument() : nullptr;
    if (!instrument) {
        return;
    }
    const TComPtr<IChannel> target = instrument->GetChannel(number);
    if (const TComPtr<IChannelTrigger> other = Query<IChannelTrigger>(target.Get())) {
        CopyChannelTriggerSettings(FTrig.Get(), other.Get(), true);
    }
}

bool TTriggerSymbol::ShowMenu(TPoint pos)
{
    BuildMenu();
    // popup returns at once, so the menu must outlive this call; it deletes itself on closing, or
    // goes with the marker as its child.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    new TJxMenuView(menu, *FMenu);
    menu->popup(mapToGlobal(QPoint(pos.X, pos.Y)));
    return true;
}

} // namespace kelvara
