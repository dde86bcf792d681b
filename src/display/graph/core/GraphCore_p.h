#pragma once

// What several parts of the graph core share: the not-a-number of empty values, the names
// of sources in tables, inclusive pixel sizes and the units of the base axis.

#include "common/UnitTexts.h"
#include "foundation/IJXObject.h"
#include "foundation/InterfaceRoutines.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"
#include "signals/ISource.h"

#include <cstdint>
#include <limits>

namespace kelvara::graph_core {

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

inline constexpr TNameFlags SourceNameOptions{TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort};

// The short name (the alias where there is one) of a source, `depth` levels deep; empty for
// nil or a source without a name.
inline WideString SourceNameOf(ISource *source, std::int32_t depth)
{
    const TComPtr<IJXObject> named = Query<IJXObject>(source);
    return named ? named->GetName(depth, SourceNameOptions) : WideString();
}

// The pixels from `low` to `high`, both included.
inline std::int64_t InclusiveSize(std::int32_t low, std::int32_t high) noexcept
{
    return static_cast<std::int64_t>(high) - low + 1;
}

// The unit of the values along the base axis of `domain`, and the unit of their reciprocals.
inline const WideString &DomainUnit(TDomain domain)
{
    return domain == TDomain::dmFrequency ? UnitFrequency : UnitTime;
}
inline const WideString &DomainReciprocalUnit(TDomain domain)
{
    return domain == TDomain::dmFrequency ? UnitTime : UnitFrequency;
}

} // namespace kelvara::graph_core
