#pragma once

#include "display/graph/core/ScrollBarRules.h"
#include "foundation/CommonInterfaces.h"
#include "foundation/TOwned.h"
#include "platform/rtl/TRect.h"

#include <QImage>

#include <cstdint>

namespace kelvara {

class TCanvas;
class TMinMaxScrollBar;
class TObject;
class TObjectRef;

// The trigger-position marker on a graph's scroll bar: a small triangle at the instrument's
// pre-samples ratio (the part of the record taken before the trigger point). It follows
// changes of that setting in the instrument's next trigger settings, and while the user
// drags it writes the ratio back, at most once per 0.2 s of the program clock and always at
// the release. It ends with its instrument, or when pre-samples can no longer be written.
//
// Owned by its bar (which frees it through KillPreTrigger); holds the instrument by a weak
// reference. Positions are client pixels of the bar. Main thread.
class TPreTrigger
{
public:
    // The marker images' names among the program's vector pictures.
    static constexpr const char *ImageName = "PRETRIGGER";
    static constexpr const char *HighlightedImageName = "PRETRIGGERHIGH";

    TPreTrigger(TMinMaxScrollBar &bar, IInterface *instrument);
    virtual ~TPreTrigger();
    TPreTrigger(const TPreTrigger &) = delete;
    TPreTrigger &operator=(const TPreTrigger &) = delete;

    // The instrument, nil once it has gone.
    IInterface *Instrument() const noexcept;

    std::int32_t Left() const noexcept { return FLeft; }
    std::int32_t Top() const noexcept { return FTop; }
    std::int32_t Width() const noexcept { return FWidth; }
    std::int32_t Height() const noexcept { return FHeight; }
    std::int32_t CenterX() const noexcept { return FLeft + FWidth / 2; }
    TRect MarkerBounds() const noexcept { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    // Moves the marker's centre to `x` and writes the new ratio when it differs.
    void PlaceAt(std::int32_t x);
    // Moves the corner; the bar repaints when it changed.
    void SetLeftTop(std::int32_t left, std::int32_t top);
    // The centre for the instrument's ratio; the present centre without one or on an error.
    std::int32_t TargetCenterX();
    // The instrument's pre-samples ratio, 0 when it cannot be read (NaN when it reads as
    // no number).
    double InstrumentRatio();

    bool Dragging() const noexcept { return FDragging; }
    TPoint PressOffset() const noexcept { return FPressOffset; }
    void StartDrag(TPoint point);
    void StopDrag();
    bool HighLighted() const noexcept { return FHighLighted; }
    void ShowHighlighted(bool value);

    // The normal and highlighted image (13 × 9); their bottom-left pixel is the key colour
    // of the transparent background.
    const QImage &Image(bool highlighted) const noexcept
    {
        return highlighted ? FImageHigh : FImage;
    }
    // Draws the current image at the marker's place, leaving the background out.
    void Paint(TCanvas &canvas) const;

    // A change of the next trigger settings: the marker ends when pre-samples stop being
    // writable, and moves to the instrument's ratio when pre-samples changed.
    virtual void InstrumentTriggerChanged(IInterface *sender, TSettingMask changes);

private:
    TComPtr<IChangeNotify> NextTriggerSettings() const;
    void PushRatio();
    void InstrumentHiding(TObject *sender);

    TOwned<TObjectRef> FInstrumentRef;
    QImage FImage;
    QImage FImageHigh;
    bool FDragging = false;
    TMarkerWriteThrottle FDragLastUpdate;
    TPoint FPressOffset;
    TMinMaxScrollBar &FParent;
    std::int32_t FTop = 0;
    std::int32_t FLeft = 0;
    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    bool FHighLighted = false;
    bool FHandlerAdded = false;
};

} // namespace kelvara
