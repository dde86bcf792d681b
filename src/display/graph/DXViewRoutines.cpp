#include "display/graph/DXViewRoutines.h"

#include "signals/ISource.h"

namespace kelvara {

WideString SourceUnitText(ISource *source)
{
    return source != nullptr ? source->GetUnit() : WideString();
}

} // namespace kelvara
