/*
 * Ties a marker on the scroll bar to the pre-samples ratio in the instrument's next trigger
 * settings, in both directions. A settings change comes in through InstrumentTriggerChanged and
 * moves the marker; a move through PlaceAt goes out through PushRatio, which writes only when the
 * marker's pixel differs from the one the settings call for. That comparison stops the two
 * directions from feeding each other. The instrument hiding, or pre-samples ceasing to be
 * writable, makes the marker have its bar destroy it.
 */
#include "display/graph/TPreTrigger.h"

#include "common/FieldReplace.h"
#include "common/TimeRoutines.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "foundation/TObjectRef.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/gui/TCanvas.h"
#include "ui/base/VectorPictures.h"

#include <QByteArray>
#include <QPainter>
#include <QSvgRenderer>

namespace kelvara {

namespace {

constexpr std::int32_t MarkerWidth = 13;
constexpr std::int32_t MarkerHeight = 9;

// The picture drawn pixel for pixel at its own size: its shapes lie on whole pixels, so
// without smoothing every pixel keeps its exact colour, the key colour too.
QImage LoadMarkerImage(const char *name)
{
    const std::string svg = LoadEMFResource(name);
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    QImage image(MarkerWidth, MarkerHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels and this format has no alpha, so pixels the picture
    // leaves bare must be given a colour first.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    renderer.render(&painter, QRectF(0, 0, MarkerWidth, MarkerHeight));
    return image;
}

TComPtr<IInstrumentTriggerSettings> NextInstrumentTriggerSettings(IInterface *instrument)
{
    if (TComPtr<IInstrumentTrigger> trigger = Query<IInstrumentTrigger>(instrument)) {
        return trigger->GetNextTriggerSettings();
    }
    return {};
}

} // namespace

TPreTrigger::TPreTrigger(TMinMaxScrollBar &bar, IInterface *instrument)
    : FInstrumentRef(CreateOwned<TObjectRef>(instrument, /*keepAlive=*/false))
    , FImage(LoadMarkerImage(ImageName))
    , FImageHigh(LoadMarkerImage(HighlightedImageName))
    , FParent(bar)
    , FWidth(FImage.width())
    , FHeight(FImage.height())
{
    FInstrumentRef->OnObjectHiding = TNotifyEvent(this, &TPreTrigger::InstrumentHiding);
    if (TComPtr<IChangeNotify> settings = NextTriggerSettings()) {
        settings->AddChangeHandler(
            TSettingsChangeHandler(this, &TPreTrigger::InstrumentTriggerChanged));
        FHandlerAdded = true;
    }
    // Placing at the target writes nothing back. If no ratio can be read, the target is the
    // present centre, 0 + 13 / 2 = 6, and the marker stays at the left end.
    PlaceAt(TargetCenterX());
}

TPreTrigger::~TPreTrigger()
{
    // The handler is bound to this object, so it must come off before the marker is gone.
    if (FHandlerAdded) {
        if (TComPtr<IChangeNotify> settings = NextTriggerSettings()) {
            settings->RemoveChangeHandler(
                TSettingsChangeHandler(this, &TPreTrigger::InstrumentTriggerChanged));
        }
    }
    FInstrumentRef->OnObjectHiding = {};
}

IInterface *TPreTrigger::Instrument() const noexcept
{
    return FInstrumentRef->IFace();
}

TComPtr<IChangeNotify> TPreTrigger::NextTriggerSettings() const
{
    // The temporary pointer lives until the end of the statement, so it still holds the settings
    // while the new pointer is made from them.
    return TComPtr<IChangeNotify>(NextInstrumentTriggerSettings(Instrument()).Get());
}

void TPreTrigger::InstrumentHiding(TObject *)
{
    // Called while the reference still holds the instrument, so the marker's end can take
    // its handler off the instrument's settings.
    FParent.KillPreTrigger();
}

void TPreTrigger::SetLeftTop(std::int32_t left, std::int32_t top)
{
    if (left == FLeft && top == FTop) {
        return;
    }
    FLeft = left;
    FTop = top;
    FParent.Invalidate();
}

void TPreTrigger::PlaceAt(std::int32_t x)
{
    // Halving rounds down here as in CenterX(), so the centre comes out exactly at `x`: for 57 the
    // left edge is 51, and 51 + 6 is 57 again.
    SetLeftTop(x - FWidth / 2, FTop);
    PushRatio();
}

double TPreTrigger::InstrumentRatio()
{
    try {
        if (TComPtr<IInstrumentTriggerSettings> settings =
                NextInstrumentTriggerSettings(Instrument())) {
            return settings->GetPreSamples();
        }
    } catch (const std::exception &) {
        // A trigger that cannot be read shows the marker at the start.
    }
    return 0;
}

std::int32_t TPreTrigger::TargetCenterX()
{
    try {
        if (TComPtr<IInstrumentTriggerSettings> settings =
                NextInstrumentTriggerSettings(Instrument())) {
            // No result means the ratio has no place on the bar, and the marker then stays where
            // it is.
            if (const auto x =
                    MarkerCenterForRatio(FParent.Geometry(), settings->GetPreSamples())) {
                return *x;
            }
        }
    } catch (const std::exception &) {
        // The marker keeps its place when the trigger cannot be read.
    }
    return CenterX();
}

// Compares pixels, not ratios, so a ratio that falls between two pixels is not overwritten by the
// rounded one when the marker merely follows the settings. Without readable settings the target
// equals the centre and nothing is written.
void TPreTrigger::PushRatio()
{
    if (TargetCenterX() == CenterX()) {
        return;
    }
    TComPtr<IInstrumentTriggerSettings> settings = NextInstrumentTriggerSettings(Instrument());
    // The settings are tested first so that a missing trigger does not use up the throttle's turn.
    // A write held back here is dropped, though the marker has already moved; StopDrag makes up
    // for it.
    if (!settings || !FDragLastUpdate.TryWrite(GetTimeSeconds())) {
        return;
    }
    settings->SetPreSamples(MarkerRatioAt(FParent.Geometry(), CenterX()));
}

void TPreTrigger::StartDrag(TPoint point)
{
    FDragging = true;
    FDragLastUpdate.Reset();
    // The horizontal offset counts from the centre because PlaceAt takes a centre: a press at 60
    // on a marker centred at 57 gives 3.
    FPressOffset = {point.X - CenterX(), point.Y - FTop};
}

void TPreTrigger::StopDrag()
{
    FDragging = false;
    // Clearing the throttle before the push lets the release position through, even right after a
    // write during the drag.
    FDragLastUpdate.Reset();
    PushRatio();
}

void TPreTrigger::ShowHighlighted(bool value)
{
    if (Replace(FHighLighted, value)) {
        FParent.Repaint();
    }
}

void TPreTrigger::Paint(TCanvas &canvas) const
{
    TSurface *surface = canvas.Surface();
    if (surface == nullptr) {
        return;
    }
    surface->ColorKeyCopy(MarkerBounds(), Image(FHighLighted), {0, 0}, TCorner::coBottomLeft);
}

void TPreTrigger::InstrumentTriggerChanged(IInterface *sender, TSettingMask changes)
{
    // Writability comes first: when both settings change at once, a marker that has to end is not
    // moved any more.
    if (changes.Contains(instrument_trigger_index::CanWrite)) {
        TComPtr<ISettings> settings = Query<ISettings>(sender);
        if (settings
            && !settings->GetSupportsSet().Contains(instrument_trigger_index::PreSamples)) {
            // Ends the marker; nothing of it may be touched after this.
            FParent.KillPreTrigger();
            return;
        }
    }
    if (changes.Contains(instrument_trigger_index::PreSamples)) {
        PlaceAt(TargetCenterX());
    }
}

} // namespace kelvara
