/*
 * Keeps numbers in use in two lists matched by index, so Get and Return must add and remove
 * entries in both together.
 */
#include "foundation/TObjectNumbers.h"

#include <algorithm>

namespace kelvara {

std::uint32_t TObjectNumbers::Get(const TGUID &aGUID)
{
    int index = FGuids.IndexOf(aGUID);
    if (index < 0) {
        index = FGuids.Add(aGUID);
        FNumbers.emplace_back();
    }
    std::vector<std::uint32_t> &numbers = FNumbers[static_cast<std::size_t>(index)];
    // Each number is the last plus one, so the list stays ascending and its end is the maximum.
    // With 1, 2, 3 in use, returning 2 makes the next 4; returning 3 instead makes it 3 again.
    const std::uint32_t number = numbers.empty() ? 1 : numbers.back() + 1;
    numbers.push_back(number);
    return number;
}

void TObjectNumbers::Return(const TGUID &aGUID, std::uint32_t nNumber)
{
    const int index = FGuids.IndexOf(aGUID);
    if (index < 0) {
        return;
    }
    std::vector<std::uint32_t> &numbers = FNumbers[static_cast<std::size_t>(index)];
    const auto found = std::find(numbers.begin(), numbers.end(), nNumber);
    if (found == numbers.end()) {
        return;
    }
    numbers.erase(found);
    if (numbers.empty()) {
        FNumbers.erase(FNumbers.begin() + index);
        FGuids.Delete(index);
    }
}

TObjectNumbers &GetObjectNumbers()
{
    static TObjectNumbers numbers;
    return numbers;
}

} // namespace kelvara
