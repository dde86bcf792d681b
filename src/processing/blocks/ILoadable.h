#pragma once

#include "platform/com/TComPtr.h"

#include <cstdint>

namespace kelvara {

// A block whose buffer file importers fill: they size it and hand it arrays of samples.
class ILoadable : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{7F057377-6368-4ABD-88CF-237159A5BCAD}");

    // The buffer length in samples; 0 while the sample type is not known.
    virtual std::int64_t GetSampleCount() = 0;
    virtual void SetDataSize(std::int64_t value) = 0;
    // Empties the buffer.
    virtual void Clear() = 0;
    // Converts dwCount samples of data-type code dwType (integer codes over rMinRange ..
    // rMaxRange) into the buffer from place dwFromSample on, as many as fit; nothing when
    // the place lies outside the buffer or the sample type is not known.
    virtual void LoadDataArray(const void *pData,
                               std::uint32_t dwType,
                               std::uint32_t dwCount,
                               std::uint32_t dwFromSample,
                               double rMinRange,
                               double rMaxRange) = 0;

protected:
    ~ILoadable() = default;
};

} // namespace kelvara
