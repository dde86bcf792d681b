/*
 * Supplies the empty output name that filters inherit unless they override it.
 */
#include "protocols/elements/TCustomElementFilter.h"

namespace kelvara {

WideString TCustomElementFilter::GetOutputName(std::int32_t /*nOutput*/)
{
    return {};
}

} // namespace kelvara
