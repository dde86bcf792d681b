#pragma once

#include "data/objects/IJXDataFactory.h"
#include "platform/com/TInterfacedObject.h"

namespace kelvara {

// The data factory: one derivation's fields, made from a data object (or from nil), changed
// through the setters and built into a new data object. Units are "?" when unknown; the range
// is kept in units of the raw array, the gain and offset lead from raw values to the values of
// the built data.
class TJXDataFactory : public TInterfacedObject<IJXDataFactory>
{
public:
    // Takes data apart. With scaler support a scaled view gives its plain data with the
    // view's gain, offset and unit; a gain/offset array view under ranged data is unwrapped
    // into the gain and offset (its range converted to raw units; a view of gain 0 drops the
    // range) and kept to be reused by Build.
    TJXDataFactory(IJXData *data, bool bWithScalerSupport);

    TComPtr<IJXData> GetBase() override { return FBase; }
    std::uint32_t GetFlags() override { return FFlags; }
    std::int64_t GetTimeStamp() override { return FTimeStamp; }
    bool GetImplicit() override { return FImplicit; }
    bool GetExplicit() override { return FExplicit; }
    TComPtr<IArrayNew> GetArray() override { return FArray_; }
    bool GetNumeric() override { return FNumeric; }
    WideString GetUnit() override { return FUnit; }
    bool GetLinear() override { return FLinear; }
    double GetStart() override { return FStart; }
    double GetDelta() override { return FDelta; }
    bool GetRanged() override { return FRanged; }
    double GetMin() override { return FMin; }
    double GetMax() override { return FMax; }
    bool GetIsScaled() override { return FGain != 1 || FOffset != 0; }
    double GetGain() override { return FGain; }
    double GetOffset() override { return FOffset; }
    WideString GetScaledUnit() override { return FScaledUnit; }

    void SetBase(TComPtr<IJXData> value) override { FBase = std::move(value); }
    void SetFlags(std::uint32_t value) override { FFlags = value; }
    void SetTimeStamp(std::int64_t value) override { FTimeStamp = value; }
    void SetImplicit(bool value) override;
    void SetExplicit(bool value) override { FExplicit = value; }
    void SetArray(TComPtr<IArrayNew> value) override;
    void SetNumeric(bool value) override { FNumeric = value; }
    void SetUnit(WideString value) override;
    void SetLinear(bool value) override;
    void SetStart(double value) override;
    void SetDelta(double value) override;
    void SetRanged(bool value) override;
    void SetMin(double value) override;
    void SetMax(double value) override;
    void SetIsScaled(bool value) override;
    void SetGain(double value) override { FGain = value; }
    void SetOffset(double value) override { FOffset = value; }
    void SetScaledUnit(WideString value) override { FScaledUnit = std::move(value); }

    // Linear data with a gain or offset (or without array) gets a fresh axis with start
    // gain * start + offset and step gain * step, sliced to the index range of the array
    // when there is one: indices and length stay, only the values are scaled. Building
    // leaves every field as it is, so a second Build gives equal data.
    TComPtr<IJXData> Build() override;

private:
    TComPtr<IJXData> FBase;
    std::uint32_t FFlags = 0;
    std::int64_t FTimeStamp = 0;
    bool FImplicit = false;
    bool FExplicit = false;
    TComPtr<IArrayNew> FArray_;
    TComPtr<IArrayNew> FArrayWrapped;
    bool FNumeric = false;
    WideString FUnit;
    bool FLinear = false;
    double FStart = 0;
    double FDelta = 1;
    bool FRanged = false;
    double FMin = 0;
    double FMax = 0;
    double FGain = 1;
    double FOffset = 0;
    WideString FScaledUnit;
};

} // namespace kelvara
