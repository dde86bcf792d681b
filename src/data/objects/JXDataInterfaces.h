#pragma once

#include "data/arrays/IJXData.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// The refinements of IJXData (declared beside the arrays, which hold data objects) derive
// virtually, so that a class answering several of them holds one IJXData and one
// IJXDataNumeric. Data objects are never changed once handed out.

// Data whose elements are numbers in a unit ("?" when unknown).
class IJXDataNumeric : public virtual IJXData
{
public:
    static constexpr TGUID IID = TGUID::FromText("{37CA5A70-3AE8-4DC6-963B-CA5B15566A1B}");

    virtual double GetValue(std::int64_t nIndex) = 0;
    virtual WideString GetUnit() = 0;

protected:
    ~IJXDataNumeric() = default;
};

// A linear axis: value i = start + i * step.
class IJXDataLinear : public virtual IJXDataNumeric
{
public:
    static constexpr TGUID IID = TGUID::FromText("{D31415EE-E264-4D4C-A5E7-38A1A12781CF}");

    virtual double GetDelta() = 0;
    virtual double GetStart() = 0;

protected:
    ~IJXDataLinear() = default;
};

// Numeric data with a value range.
class IJXDataRanged : public virtual IJXDataNumeric
{
public:
    static constexpr TGUID IID = TGUID::FromText("{36E17CF9-AE0C-40DB-85F8-1E3999F297B9}");

    virtual double GetMin() = 0;
    virtual double GetMax() = 0;

protected:
    ~IJXDataRanged() = default;
};

// A view of plain data whose values are the plain values * gain + offset in a unit of its
// own; array, base, flags and time stamp are the plain data's.
class IJXDataScaled : public virtual IJXDataNumeric
{
public:
    static constexpr TGUID IID = TGUID::FromText("{1AA79570-E3EB-491C-86E5-02D295221AAD}");

    virtual TComPtr<IJXData> GetPlainData() = 0;
    virtual double GetGain() = 0;
    virtual double GetOffset() = 0;

protected:
    ~IJXDataScaled() = default;
};

} // namespace kelvara
