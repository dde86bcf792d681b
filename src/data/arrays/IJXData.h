#pragma once

#include "data/arrays/ArrayNewInterfaces.h"

#include <cstdint>

namespace kelvara {

// A data object: an array indexed against a base data object, with stream flags and a time
// stamp. Declared beside the arrays because arrays of data objects hold counted references
// to it; the data classes implement it.
class IJXData : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{31460407-40EB-4F2C-8151-450B74E5A3E6}");

    // Nil for data without elements.
    virtual TComPtr<IArrayNew> GetArray() = 0;
    // Nil for a root.
    virtual TComPtr<IJXData> GetBase() = 0;
    virtual std::uint32_t GetFlags() = 0;
    // Nanoseconds since 1970-01-01 00:00; 0 for none.
    virtual std::int64_t GetTimeStamp() = 0;

protected:
    ~IJXData() = default;
};

} // namespace kelvara
