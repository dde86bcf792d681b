#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>
#include <deque>

namespace kelvara {

// A double-ended queue of data objects, front first, each held with one reference: the
// backlog of data blocks a worker has received and not yet used. Nil items are kept as
// nil. Owned by its worker; main thread only.
class TJXDataDeque
{
public:
    void PushBack(IJXData *data) { FItems.emplace_back(data); }
    void PushFront(IJXData *data) { FItems.emplace_front(data); }
    // Removes the front item; nothing when empty.
    void PopFront();
    // Nil when empty.
    TComPtr<IJXData> Front() const;
    TComPtr<IJXData> Back() const;
    // The item at nIndex, 0 being the front; EListError outside 0..Count-1.
    TComPtr<IJXData> GetItems(std::int32_t nIndex) const;
    // The same without a reference of their own, for a look while the queue stays as it
    // is: valid until the next change of the queue. The queue must not be empty, and nIndex
    // must lie within 0..Count-1.
    IJXData *PeekFront() const noexcept { return FItems.front().Get(); }
    IJXData *PeekBack() const noexcept { return FItems.back().Get(); }
    IJXData *PeekItem(std::int32_t nIndex) const noexcept
    {
        return FItems[static_cast<std::size_t>(nIndex)].Get();
    }
    bool IsEmpty() const noexcept { return FItems.empty(); }
    void Clear() noexcept { FItems.clear(); }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FItems.size()); }

private:
    std::deque<TComPtr<IJXData>> FItems;
};

} // namespace kelvara
