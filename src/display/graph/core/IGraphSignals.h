#pragma once

#include "platform/com/TComPtr.h"

namespace kelvara {

// Marks the sink container of a graph: the group of a graph's lines and the processing
// objects the graph made for them. The desktop tells it from free signal groups by this.
class IGraphSignals : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{814A43A2-0477-4BF6-8BFC-4D45719D4817}");

protected:
    ~IGraphSignals() = default;
};

} // namespace kelvara
