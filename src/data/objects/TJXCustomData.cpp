/*
 * Puts an array, or nil, into plain data under construction.
 */
#include "data/objects/TJXCustomData.h"

namespace kelvara {

void TJXCustomData::SetArray(TComPtr<IArrayNew> array)
{
    FArray = std::move(array);
}

} // namespace kelvara
