#pragma once

#include "display/graph/core/IGraphSignals.h"
#include "signals/TCustomMSMO.h"

namespace kelvara {

// A graph's sink container: the group of its lines and of the processing objects the graph
// made for them; its open ends are the lines' sources from outside. The desktop saves and
// restores the lines' connections through it.
class TGraphSignalCombiner : public TInterfaced<TCustomSignalCombiner, IGraphSignals>
{
public:
    KELVARA_CLASS_GUID("{7CA52570-2032-4007-AC38-BB6DEE913407}")

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TGraphSignalCombiner>(); }
};

} // namespace kelvara
