#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// A block of samples: an array indexed against a base (another data object, nil for a
// root), a flag word and a time stamp. Data objects are never changed once handed out.
// The refinements derive virtually, so that a class answering several of them holds one
// IJXData and one IJXDataNumeric.
class IJXData : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{31460407-40EB-4F2C-8151-450B74E5A3E6}");

    // Nil for data without elements.
    virtual TComPtr<IArrayNew> GetArray() = 0;
    // Nil for a root.
    virtual TComPtr<IJXData> GetBase() = 0;
    // Bit 0 continuous, bit 1 continues a stream, bit 2 ends a stream; other bits are
    // carried unchanged.
    virtual std::uint32_t GetFlags() = 0;
    // Nanoseconds since 1970-01-01 00:00; 0 for none.
    virtual std::int64_t GetTimeStamp() = 0;

protected:
    ~IJXData() = default;
};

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
