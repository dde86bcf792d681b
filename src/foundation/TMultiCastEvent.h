#pragma once

#include "foundation/TDelegate.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kelvara {

// A list of handlers (method pointers) fired in order. Fire works over a copy of the list:
// a handler removed by an earlier handler during a firing is skipped, a handler added during
// it waits for the next firing, and an exception of one handler is swallowed. The same
// handler may be added more than once. Main thread only.
template <class... Args>
class TMultiCastEvent
{
public:
    using THandler = TDelegate<void(Args...)>;

    void Add(const THandler &handler) { FEntries.push_back(std::make_shared<THandler>(handler)); }

    // Removes the first entry equal to `handler`; nothing when there is none.
    void Remove(const THandler &handler)
    {
        auto it = std::find_if(
            FEntries.begin(), FEntries.end(), [&](const auto &entry) { return *entry == handler; });
        if (it != FEntries.end()) {
            FEntries.erase(it);
        }
    }

    std::size_t Count() const noexcept { return FEntries.size(); }

    void Fire(Args... args)
    {
        // The copy keeps removed entries allocated, so an entry added meanwhile can never
        // be taken for one of them.
        const std::vector<std::shared_ptr<THandler>> entries = FEntries;
        for (const auto &entry : entries) {
            if (std::find(FEntries.begin(), FEntries.end(), entry) == FEntries.end()) {
                continue;
            }
            try {
                (*entry)(args...);
            } catch (...) {
                // One handler's failure never stops the others.
            }
        }
    }

private:
    std::vector<std::shared_ptr<THandler>> FEntries;
};

} // namespace kelvara
