#pragma once

#include "platform/rtl/Variant.h"
#include "processing/workers/IClipper.h"
#include "signals/TCustomWorkerSISO.h"

namespace kelvara {

class TWorkerClipper;

// The clipping block run by a TWorkerClipper: its output holds the source's values limited to
// MinLimit … MaxLimit (−1 … 1 when made), saved in the field "BNDS". The generator window's
// display preview makes one between the signal generator and its preview graph; the block is
// not offered for adding, and the object registry makes the older clipping block under the same
// class identifier. Main thread.
class TIOClipper2 : public TInterfaced<TCustomWorkerSISO, IClipper>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{D6E8AB04-403B-4C1F-8C06-220B9B418252}")

    explicit TIOClipper2(IInterface *controller = nullptr);

    double GetMinLimit() override;
    void SetMinLimit(double value) override;
    double GetMaxLimit() override;
    void SetMaxLimit(double value) override;
    // Nothing unless min < max and the limits differ; otherwise the worker's limits, the item
    // "Limits" told and the source's block processed again.
    void SetClipBounds(double min, double max) override;

    // A range Variant of the limits.
    Variant GetLimits() const;
    // A range Variant, or anything that converts to one (a text "a..b").
    void SetLimits(const Variant &value);
    // The unit of the output.
    WideString GetLimitsUnit() const;

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;

private:
    TWorkerClipper *FWorkerClipper;
};

} // namespace kelvara
