#pragma once

#include "signals/TJXDataWorkerSISO.h"

namespace kelvara {

// Cuts a record to a range of sample indexes: the result is the input restricted to the
// range, its base cut to the matching section (so the kept samples keep their times or
// frequencies), with the input's element type, unit, scaling and flags. The range is
// section data of one section over no base (indexes of the input's samples) or over a
// linear base (positions carried over to the input through their values). Held by its
// slice block; one thread at a time.
class TWorkerSlice : public TJXDataWorkerSISO
{
public:
    TComPtr<IJXData> GetRange() const { return FRange; }
    // Takes effect with the next input.
    void SetRange(TComPtr<IJXData> value) { FRange = std::move(value); }

    bool HasEmptyResult() override { return true; }
    // Data without array.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    // Without range the input itself. Raises EJXDMissingInputRangeSection for a range that
    // is not one section over a base, EJXDInvalidData for an input base of step 0,
    // EJXDUnsupportedInputBase for a range base that is not linear or an input without
    // linear base under a linear range base, EJXDUnsupportedInputData for an input without
    // samples whose base is neither a section, nil nor linear.
    void DoWork() override;

private:
    TComPtr<IJXData> Cut(IJXData *input);

    TComPtr<IJXData> FRange;
};

} // namespace kelvara
