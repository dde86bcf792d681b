#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>

namespace kelvara {

// Takes a data object apart into fields that can be changed and builds the fitting data class
// again. A scaled view and a gain/offset array view under ranged data are folded into one gain
// and offset over the raw array; Build puts them back as one gain/offset view. Belongs to the
// thread that made it.
class IJXDataFactory : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{465BF260-52F6-4043-A02D-57136AAA25FE}");

    virtual TComPtr<IJXData> GetBase() = 0;
    virtual std::uint32_t GetFlags() = 0;
    virtual std::int64_t GetTimeStamp() = 0;
    virtual bool GetImplicit() = 0;
    virtual bool GetExplicit() = 0;
    // For scaled data the raw array.
    virtual TComPtr<IArrayNew> GetArray() = 0;
    virtual bool GetNumeric() = 0;
    // The unit of the raw values.
    virtual WideString GetUnit() = 0;
    virtual bool GetLinear() = 0;
    virtual double GetStart() = 0;
    virtual double GetDelta() = 0;
    virtual bool GetRanged() = 0;
    // The range in units of the raw array.
    virtual double GetMin() = 0;
    virtual double GetMax() = 0;
    // Gain <> 1 or offset <> 0.
    virtual bool GetIsScaled() = 0;
    virtual double GetGain() = 0;
    virtual double GetOffset() = 0;
    virtual WideString GetScaledUnit() = 0;

    virtual void SetBase(TComPtr<IJXData> value) = 0;
    virtual void SetFlags(std::uint32_t value) = 0;
    virtual void SetTimeStamp(std::int64_t value) = 0;
    // False also clears Linear.
    virtual void SetImplicit(bool value) = 0;
    virtual void SetExplicit(bool value) = 0;
    // Also sets Explicit (array assigned), Numeric (an assigned array of a numeric element
    // type), Implicit (a computed array) and Linear (a linear axis array), and forgets the
    // unwrapped gain/offset view.
    virtual void SetArray(TComPtr<IArrayNew> value) = 0;
    virtual void SetNumeric(bool value) = 0;
    // Also sets Numeric.
    virtual void SetUnit(WideString value) = 0;
    // True also sets Implicit and Numeric.
    virtual void SetLinear(bool value) = 0;
    // Start and step also set Linear.
    virtual void SetStart(double value) = 0;
    virtual void SetDelta(double value) = 0;
    // True also sets Numeric.
    virtual void SetRanged(bool value) = 0;
    // Min and max also set Ranged.
    virtual void SetMin(double value) = 0;
    virtual void SetMax(double value) = 0;
    // False resets gain 1 and offset 0; True does nothing.
    virtual void SetIsScaled(bool value) = 0;
    virtual void SetGain(double value) = 0;
    virtual void SetOffset(double value) = 0;
    virtual void SetScaledUnit(WideString value) = 0;

    // A new data object from the fields; may be called more than once. Linear data needing a
    // new axis with step 0 raises Exception "TJXDataFactory: JXDataLinear.Delta may not be
    // 0!"; linear data over an array that is no linear axis raises EInvalidCast. Ranged but
    // not numeric builds nothing (nil).
    virtual TComPtr<IJXData> Build() = 0;

protected:
    ~IJXDataFactory() = default;
};

// A factory holding data taken apart with scaler support; nil gives the defaults (no array,
// flags 0, units "?", step 1, gain 1).
TComPtr<IJXDataFactory> CreateDataFactory(IJXData *data);

} // namespace kelvara
