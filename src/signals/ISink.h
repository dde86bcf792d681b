#pragma once

#include "foundation/ISignal.h"

#include <cstdint>

namespace kelvara {

class ISource;

// The consumer end of the signal graph: keeps the ordered list of its sources. The connect
// and disconnect results are those of SignalFlags.h.
class ISink : public ISignal
{
public:
    static constexpr TGUID IID = TGUID::FromText("{191C4410-5113-41BA-837D-FD0734AEED64}");

    // Mask of the accepted sample data-type codes; 0 accepts any.
    virtual std::uint32_t GetSupportedDataTypesSI() = 0;
    // Nil outside 0 .. count-1.
    virtual TComPtr<ISource> GetSource(std::int32_t nIndex) = 0;
    virtual std::int32_t GetSourceCount() = 0;
    // 0: no limit.
    virtual std::int32_t GetMaxSourceCount() = 0;
    virtual bool GetDeleteOnNoSources() = 0;
    virtual void SetDeleteOnNoSources(bool value) = 0;
    virtual bool Compatible(ISource *aSource) = 0;
    [[nodiscard]] virtual std::int32_t ConnectSource(ISource *aSource) = 0;
    virtual std::int32_t DisconnectSource(ISource *aSource) = 0;
    virtual std::int32_t DisconnectSources() = 0;
    // The source feeds this sink directly or, unless bOnlyDirect, through other sinks.
    virtual bool IsInput(ISource *aSource, bool bOnlyDirect) = 0;

protected:
    ~ISink() = default;
};

} // namespace kelvara
