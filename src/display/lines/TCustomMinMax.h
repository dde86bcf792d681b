#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "foundation/ValueRecords.h"
#include "platform/gui/TPaintedControl.h"

#include <cstdint>

namespace kelvara {

class TIFFStream;

// Base of the controls that show or select a part of a whole: the axis scales and the
// graph's scroll bar. It keeps the visible part as a relative range Bounds inside the
// absolute range [AbsMin, AbsMax] = [0, 1] (0: start of the data, 1: its end); zooming and
// scrolling change Bounds only, and only through the virtual SetMinMax. Each accepted
// change calls Change once, which fires OnChanged, then OnChanged2. The control draws
// nothing itself; it receives the arrow keys. Owned by its Qt parent; main thread.
class TCustomMinMax : public TPaintedControl, public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TCustomMinMax(QWidget *parent = nullptr);

    double AbsMin() const noexcept { return FAbsMin; }
    double AbsMax() const noexcept { return FAbsMax; }
    TBounds AbsBounds() const noexcept { return {FAbsMin, FAbsMax}; }
    const TBounds &Bounds() const noexcept { return FBounds; }
    // On: SetMinMax clamps both bounds into [AbsMin, AbsMax].
    bool Clip() const noexcept { return FClip; }
    void SetClip(bool value) noexcept { FClip = value; }
    double Min() const noexcept { return FBounds.rLow; }
    void SetMin(double value) { SetMinMax(value, FBounds.rHigh); }
    double Max() const noexcept { return FBounds.rHigh; }
    void SetMax(double value) { SetMinMax(FBounds.rLow, value); }

    // The range changed: fires OnChanged, then OnChanged2 (each when assigned).
    virtual void Change();
    // Reads the range from "VISR" below `chunk` ((0, 1) when it is absent); answers 0.
    virtual std::int32_t
    LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options);
    // Writes "VISR" into `chunk`; with `bParentChunk` set the base has no container of its
    // own and writes nothing (a descendant makes its container, clears the flag and calls
    // this). Answers 0.
    virtual std::int32_t
    SaveToIFFStream(TIFFStream *iff, PChunkItem &chunk, bool &bParentChunk, std::uint32_t options);
    // Sets the visible range (MinMaxChange decides what is stored; a refused change does
    // nothing). Descendants may adjust the values and call this.
    virtual void SetMinMax(double dMin, double dMax);
    void SetMinMax(const TBounds &bounds) { SetMinMax(bounds.rLow, bounds.rHigh); }

    // Fired by descendants when the user begins or ends changing the range.
    TNotifyEvent OnStartChanged;
    TNotifyEvent OnChanged;
    TNotifyEvent OnChanged2;
    TNotifyEvent OnEndChanged;

protected:
    // Stores the range as it is, without checks and without Change (a control that reports
    // a drag itself).
    void StoreBounds(const TBounds &bounds) noexcept { FBounds = bounds; }

private:
    double FAbsMin = 0;
    double FAbsMax = 1;
    TBounds FBounds{0, 1};
    bool FClip = true;
};

} // namespace kelvara
