#pragma once

#include "foundation/PublishedTypes.h"
#include "signals/TJXDataWorkerSISO.h"

namespace kelvara {

// Turns data over sections (one sample range per element, as decoders and per-section
// measurements give) into the same values over single positions, one inside each section,
// so that they can be plotted or compared point by point. Position picks the place as a
// fraction of the section: 0 its begin, 1 its end (both exactly), 0.5 its middle. Integer
// sections give integer positions (rounded half to even), floating-point sections positions
// of their own precision. The output keeps the input's values and flags; a block that does
// not continue a stream is marked so, and Continuous marks the output continuous.
class TWorkerBaseSectionToIndex : public TJXDataWorkerSISO
{
public:
    KELVARA_PUBLISHED_CLASS

    bool GetContinuous() const noexcept { return FContinuous; }
    // A changed value is announced as "Continuous".
    void SetContinuous(bool value);
    TPercentage GetPosition() const noexcept { return FPosition; }
    // Values outside 0 … 1 (and NaN) are ignored; a changed value is announced as "Position".
    void SetPosition(TPercentage value);

    bool HasEmptyResult() override { return true; }
    // Data without array, flagged 4, over empty vtIndex32 data.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    // Raises EJXDUnsupportedInputBase when the input's base is not section data.
    void DoWork() override;

private:
    bool FContinuous = true;
    TPercentage FPosition = 0;
};

} // namespace kelvara
