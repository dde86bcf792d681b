/*
 * Forwards to the free function of the same name; the namespace in front keeps the method from
 * calling itself.
 */
#include "display/graph/TDXGraph.h"
#include "display/lines/TSinkLine.h"

namespace kelvara {

WideString TDXGraph::SourceDisplayName(ISource *source)
{
    return kelvara::SourceDisplayName(source);
}

} // namespace kelvara
