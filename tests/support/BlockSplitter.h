#pragma once

// Cuts a record into the blocks of a stream, flagged 0, 2, …, 2, 6 (flag bit 0 kept), at
// given or seeded random points; each block keeps the record's sample indices and base, and
// a scaled record gives scaled blocks.

#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataScaler.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace kelvara::test {

// blocks − 1 distinct cut points in 1 .. length − 1, ascending.
inline std::vector<std::int64_t> RandomCuts(std::uint64_t seed, std::int64_t length, int blocks)
{
    std::mt19937_64 random(seed);
    std::vector<std::int64_t> cuts;
    while (static_cast<int>(cuts.size()) < blocks - 1 && static_cast<int>(cuts.size()) < length - 1) {
        const auto c = 1 + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(length - 1));
        if (std::find(cuts.begin(), cuts.end(), c) == cuts.end()) {
            cuts.push_back(c);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    return cuts;
}

// The blocks beginning at 0 and at every cut point.
inline std::vector<TComPtr<IJXData>> SplitBlocks(IJXData *record, const std::vector<std::int64_t> &cuts)
{
    TComPtr<IJXDataScaled> scaled;
    double gain = 1;
    double offset = 0;
    const TComPtr<IJXData> plain = GetDataScaling(record, scaled, gain, offset);
    const TComPtr<IArrayNew> array = plain->GetArray();
    std::vector<std::int64_t> starts{array->GetLow()};
    for (const std::int64_t c : cuts) {
        starts.push_back(array->GetLow() + c);
    }
    starts.push_back(array->GetHigh() + 1);
    std::vector<TComPtr<IJXData>> blocks;
    const std::size_t count = starts.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t type = 2;
        if (count == 1) {
            type = 4;
        } else if (i == 0) {
            type = 0;
        } else if (i + 1 == count) {
            type = 6;
        }
        TComPtr<IJXData> block = SubDataFromTo(plain.Get(), starts[i], starts[i + 1] - 1, sbmKeep);
        block = DataChangeFlags(block.Get(), 6, type);
        if (scaled) {
            block = NewData<TJXDataScaler>(block, gain, offset, WideString(u"V"));
        }
        blocks.push_back(block);
    }
    return blocks;
}

} // namespace kelvara::test
