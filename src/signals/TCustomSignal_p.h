#pragma once

#include "foundation/ISignal.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelvara::signal_detail {

// Holds the changes of two signals, both announcing, and releases them in the same order
// on every way out.
class THoldBoth
{
public:
    THoldBoth(ISignal *first, ISignal *second)
        : FFirst(first)
        , FSecond(second)
    {
        FFirst->HoldChanges(/*bFireChanging=*/true);
        FSecond->HoldChanges(/*bFireChanging=*/true);
    }
    THoldBoth(const THoldBoth &) = delete;
    THoldBoth &operator=(const THoldBoth &) = delete;
    ~THoldBoth()
    {
        FFirst->ReleaseChanges();
        FSecond->ReleaseChanges();
    }

private:
    TComPtr<ISignal> FFirst;
    TComPtr<ISignal> FSecond;
};

// How often `partner` stands in `list`.
template <class I>
std::int32_t CountOf(const std::vector<TComPtr<I>> &list, I *partner) noexcept
{
    return static_cast<std::int32_t>(
        std::count_if(list.begin(), list.end(), [&](const auto &p) { return p.Get() == partner; }));
}

// Removes the last entry of `partner` from `list`.
template <class I>
void RemoveLast(std::vector<TComPtr<I>> &list, I *partner) noexcept
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->Get() == partner) {
            list.erase(std::next(it).base());
            return;
        }
    }
}

// The partner lists `self` (through its count and entry accessors) at least as often as
// `own` lists the partner: a connection that only one side counts is rolled back.
template <class Own, class Self, class Count, class Entry>
bool PartnerInStep(const std::vector<TComPtr<Own>> &own,
                   Own *partner,
                   Self *self,
                   Count partnerCount,
                   Entry partnerEntry)
{
    std::int32_t listed = 0;
    const std::int32_t count = (partner->*partnerCount)();
    for (std::int32_t i = 0; i < count; ++i) {
        if ((partner->*partnerEntry)(i).Get() == self) {
            ++listed;
        }
    }
    return listed >= CountOf(own, partner);
}

} // namespace kelvara::signal_detail
