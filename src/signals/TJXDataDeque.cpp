/*
 * Gives checked access to the queued blocks: an empty queue answers nil, a bad index raises an
 * exception.
 */
#include "signals/TJXDataDeque.h"

#include "platform/rtl/Exception.h"

namespace kelvara {

void TJXDataDeque::PopFront()
{
    if (!FItems.empty()) {
        FItems.pop_front();
    }
}

TComPtr<IJXData> TJXDataDeque::Front() const
{
    return FItems.empty() ? nullptr : FItems.front();
}

TComPtr<IJXData> TJXDataDeque::Back() const
{
    return FItems.empty() ? nullptr : FItems.back();
}

TComPtr<IJXData> TJXDataDeque::GetItems(std::int32_t nIndex) const
{
    // Tested while still signed, since -1 cast to size_t would become a huge index.
    if (nIndex < 0 || nIndex >= Count()) {
        throw EListError();
    }
    return FItems[static_cast<std::size_t>(nIndex)];
}

} // namespace kelvara
