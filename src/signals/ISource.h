#pragma once

#include "foundation/ISignal.h"
#include "foundation/UIEnumerations.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

class ISink;

// The producer end of the signal graph: the sinks it feeds and the description of its
// data (sample buffer and data-type code, size, axis, time stamp, unit, shown range,
// colour). Colours are signed 0x00BBGGRR values as the published colour type reads them:
// -1 is automatic, -2 as the source.
class ISource : public ISignal
{
public:
    static constexpr TGUID IID = TGUID::FromText("{52C546E7-6FA2-4B22-B18D-626736CA34CC}");

    virtual std::int32_t GetColor() = 0;
    virtual void SetColor(std::int32_t value) = 0;
    virtual bool GetColoredBitmap() = 0;
    virtual double GetSampleFrequency() = 0;
    virtual double GetBinsPerHz() = 0;
    virtual WideString GetUnit() = 0;
    virtual double GetMinVal() = 0;
    virtual double GetMaxVal() = 0;
    // The sample buffer; nil when the source has none.
    virtual void *GetDataPointer() = 0;
    virtual std::int32_t GetResolution() = 0;
    virtual std::uint32_t GetDataDistribution() = 0;
    virtual std::int64_t GetDataSize() = 0;
    virtual std::uint32_t GetDataTypeSI() = 0;
    virtual std::uint32_t GetDataProtectionKind() = 0;
    virtual TDomain GetDomain() = 0;
    virtual double GetStartVal() = 0;
    virtual TDateTime GetDateTime() = 0;
    virtual std::int64_t GetPreSamples() = 0;
    virtual std::int64_t GetPostSamples() = 0;
    // Nil outside 0 .. count-1.
    virtual TComPtr<ISink> GetSink(std::int32_t nIndex) = 0;
    virtual std::int32_t GetSinkCount() = 0;
    // 0: no limit.
    virtual std::int32_t GetMaxSinkCount() = 0;
    virtual bool Compatible(ISink *aSink) = 0;
    [[nodiscard]] virtual std::int32_t ConnectSink(ISink *aSink) = 0;
    virtual std::int32_t DisconnectSink(ISink *aSink) = 0;
    virtual std::int32_t DisconnectSinks() = 0;

protected:
    ~ISource() = default;
};

// What data producers and the source's own windows set.
class ISourceInternal : public ISource
{
public:
    static constexpr TGUID IID = TGUID::FromText("{F05755B8-1189-4C1A-9665-3913DC9DBB6E}");

    virtual void SetUnit(const WideString &value) = 0;
    // A unit chosen by the user; producers leave it as it is.
    virtual bool GetUnitLocked() = 0;
    virtual void SetUnitLocked(bool value) = 0;

protected:
    ~ISourceInternal() = default;
};

} // namespace kelvara
