/*
 * Collects the blocks of several inputs and hands the work the index range they share. SyncInputs
 * first joins new blocks to the pending ones, then intersects the ranges, then cuts; when it
 * returns early, the result is empty and the pending blocks stay. RunHooksOnSyncedInputs puts the
 * cut parts in place of the call's inputs before the hooks run.
 */
#include "signals/TJXDataWorkerMIO.h"

#include "data/objects/JXJoinData.h"
#include "data/objects/JXSubData.h"

#include <algorithm>
#include <limits>

namespace kelvara {

void TJXDataWorkerMIO::InvalidateCache()
{
    TJXDataWorkerIO::InvalidateCache();
    FSyncInputCache.clear();
}

void TJXDataWorkerMIO::SyncInputs(TIJXDataDynArray &result)
{
    result.clear();
    std::int32_t n = FInputCount;
    if (FSyncInputCountMax > 0) {
        n = std::min(FSyncInputCountMax, FInputCount);
    }
    const auto count = static_cast<std::size_t>(std::max(n, 0));
    // The cache only grows here, so a call with fewer inputs keeps what the missing ones have
    // pending.
    if (FSyncInputCache.size() < count) {
        FSyncInputCache.resize(count);
    }

    for (std::size_t i = 0; i < count; ++i) {
        const TComPtr<IJXData> &input = FInput[i];
        const TComPtr<IJXData> plain = GetUnscaledData(input.Get());
        TComPtr<IArrayNew> plainArray = plain ? plain->GetArray() : nullptr;
        // Data without array has no index range to take part with.
        if (!plainArray) {
            continue;
        }
        TSyncInputCache &entry = FSyncInputCache[i];
        if (!entry.Data) {
            entry.Data = input;
            entry.ExplicitDataArray = std::move(plainArray);
            continue;
        }
        if (!Supports<IJXDataLinear>(input->GetBase().Get())) {
            continue;
        }
        // Blocks that do not join (other scaling or axis) are dropped like those without a
        // linear base: the pending data stays as it is.
        if (TComPtr<IJXData> joined = CatDataNested(entry.Data.Get(), input.Get())) {
            entry.ExplicitDataArray = joined->GetArray();
            entry.Data = std::move(joined);
        }
    }
    // Tested after the joining, so that the blocks of a call with too few inputs are kept.
    if (n < FSyncInputCountMin) {
        return;
    }

    // The largest low and the smallest high bound the common range: 0..99 and 50..149 give 50..99,
    // while 0..49 and 50..99 give low 50 above high 49, which is no range.
    std::int64_t low = std::numeric_limits<std::int64_t>::min();
    std::int64_t high = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const TSyncInputCache &entry = FSyncInputCache[i];
        if (!entry.Data) {
            return;
        }
        low = std::max(low, entry.ExplicitDataArray->GetLow());
        high = std::min(high, entry.ExplicitDataArray->GetHigh());
    }
    if (high < low) {
        return;
    }

    // With 0..99 and 0..149 the range is 0..99: the first input is handed on whole, the second is
    // cut to 100 samples and keeps 99..149. If the first then delivers 100..199, the next range
    // starts at 100 and index 99 is not handed out twice.
    TIJXDataDynArray parts(count);
    for (std::size_t i = 0; i < count; ++i) {
        TSyncInputCache &entry = FSyncInputCache[i];
        const std::int64_t entryLow = entry.ExplicitDataArray->GetLow();
        const std::int64_t entryHigh = entry.ExplicitDataArray->GetHigh();
        if (entryLow == low && entryHigh == high) {
            parts[i] = std::move(entry.Data);
            entry = {};
            continue;
        }
        parts[i] = SubData(entry.Data.Get(), low, high - low + 1);
        if (entryHigh == high) {
            entry = {};
        } else {
            // The remainder repeats the range's last index; the next range, starting at the
            // largest low, cuts it off again when the other inputs continue seamlessly.
            entry.Data = SubData(entry.Data.Get(), high, entryHigh - high + 1);
            entry.ExplicitDataArray = entry.Data->GetArray();
        }
    }
    result = std::move(parts);
}

std::span<const TComPtr<IJXData>>
TJXDataWorkerMIO::HoldInputs(std::span<const PIJXData> slots,
                             std::span<const TComPtr<IJXData>> inputs,
                             TIJXDataDynArray &held)
{
    // Compares the addresses of the variables: a slot that merely holds the same data as an input
    // does no harm when cleared.
    const auto isInput = [inputs](PIJXData slot) {
        return std::any_of(
            inputs.begin(), inputs.end(), [slot](const auto &input) { return &input == slot; });
    };
    if (std::any_of(slots.begin(), slots.end(), isInput)) {
        held.assign(inputs.begin(), inputs.end());
        return held;
    }
    return inputs;
}

void TJXDataWorkerMIO::RunHooksOnSyncedInputs()
{
    // FInput is only a view of this array, so it has to outlive RunHooks and is declared outside
    // the condition.
    TIJXDataDynArray synced;
    if (FSyncInputs) {
        SyncInputs(synced);
        if (synced.empty()) {
            return;
        }
        FInput = synced;
        FInputCount = static_cast<std::int32_t>(synced.size());
    }
    RunHooks();
}

} // namespace kelvara
