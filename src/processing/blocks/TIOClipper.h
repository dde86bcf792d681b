#pragma once

#include "platform/rtl/Variant.h"
#include "processing/blocks/TCustomFloatBlock.h"
#include "processing/workers/IClipper.h"
#include "signals/TCustomWorkerSISO.h"

namespace kelvara {

// Limits every input sample to the clip limits (initially −1 … 1) and narrows the output's
// range to them. Limits in the record "BNDS".
class TIOClipper : public TInterfaced<TCustomFloatBlock, IClipper>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{D6E8AB04-403B-4C1F-8C06-220B9B418252}")

    explicit TIOClipper(IInterface *controller = nullptr);

    double GetMinLimit() override { return FMin; }
    void SetMinLimit(double value) override { SetClipBounds(value, FMax); }
    double GetMaxLimit() override { return FMax; }
    void SetMaxLimit(double value) override { SetClipBounds(FMin, value); }
    // Ignored unless min < max and they differ from the current limits; recomputes.
    void SetClipBounds(double min, double max) override;

    // The limits as a range variant; writing takes anything that converts to one (a text
    // "low..high") and raises the range type's conversion error otherwise.
    Variant GetLimits() const;
    void SetLimits(const Variant &value);
    // The output's unit.
    WideString GetLimitsUnit() const;

protected:
    KELVARA_SINK_BLOCK_OVERRIDES;

private:
    double FMin = -1;
    double FMax = 1;
};

// The derivative of its input, computed by TWorkerDifferentiate; a continued block of a
// stream yields as many samples as it has. Empty data when the worker fails.
class TIODifferentiate : public TCustomWorkerSISO
{
public:
    KELVARA_CLASS_GUID("{F8529B31-6E46-431E-8AC4-04D00F793273}")

    explicit TIODifferentiate(IInterface *controller = nullptr);

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
};

} // namespace kelvara
