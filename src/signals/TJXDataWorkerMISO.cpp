/*
 * Routes a call either to one plain run or, for nested inputs, to one run per pass over their
 * leaves. Process chooses the path, ProcessNested walks the inputs in step and joins the results,
 * and both reach the hooks through ProcessInputs. FNestedCache keeps an iterator per input between
 * calls, and its not being empty is what holds the worker in nested mode; the data in it is
 * released after each nested call.
 */
#include "signals/TJXDataWorkerMISO.h"

#include "data/objects/JXDataCreation.h"
#include "data/objects/JXJoinData.h"
#include "data/objects/JXNestedData.h"
#include "platform/rtl/Exception.h"
#include "signals/TJXDataNestedIterator.h"

#include <algorithm>

namespace kelvara {
namespace {

// Limits of the joined nested data: elements of up to a million samples, levels of up to a
// hundred thousand elements.
constexpr std::int32_t NestedMaxLength = 1000000;
constexpr std::int32_t NestedMaxCount = 100000;

// Also true for an empty list.
bool AllNil(std::span<const TComPtr<IJXData>> inputs)
{
    return std::none_of(
        inputs.begin(), inputs.end(), [](const auto &input) { return static_cast<bool>(input); });
}

} // namespace

TJXDataWorkerMISO::TJXDataWorkerMISO() noexcept
{
    // Fixed here because no call sets it.
    FOutputCount = 1;
}

void TJXDataWorkerMISO::Process(TComPtr<IJXData> &result, std::span<const TComPtr<IJXData>> inputs)
{
    TIJXDataDynArray held;
    const PIJXData slot = &result;
    // Done before result is cleared below, since result may itself be one of the inputs.
    inputs = HoldInputs({&slot, 1}, inputs, held);
    if (AllNil(inputs)) {
        result = nullptr;
        return;
    }
    if (FCanHandleNesting) {
        ProcessInputs(result, inputs);
        return;
    }
    result = nullptr;
    const bool nested =
        !FNestedCache.empty() || std::any_of(inputs.begin(), inputs.end(), [](const auto &input) {
            return IsNestedData(input.Get());
        });
    if (nested) {
        ProcessNested(result, inputs);
    } else {
        ProcessInputs(result, inputs);
    }
}

void TJXDataWorkerMISO::ProcessInputs(TComPtr<IJXData> &result,
                                      std::span<const TComPtr<IJXData>> inputs)
{
    // Repeated here because this method is public and can be reached without Process.
    TIJXDataDynArray held;
    const PIJXData slot = &result;
    inputs = HoldInputs({&slot, 1}, inputs, held);
    FInputCount = static_cast<std::int32_t>(inputs.size());
    RunCall(inputs, {&slot, 1}, [this, inputs] {
        // Tested inside RunCall, so the result is cleared even when no hook runs.
        if (!AllNil(inputs)) {
            RunHooksOnSyncedInputs();
        }
    });
}

void TJXDataWorkerMISO::ProcessNested(TComPtr<IJXData> &result,
                                      std::span<const TComPtr<IJXData>> inputs)
{
    FNestedCache.resize(inputs.size());
    for (TNestedCacheItem &entry : FNestedCache) {
        if (!entry.DataIterator) {
            entry.DataIterator = TComPtr<IJXDataIterator>(new TJXDataNestedIterator(nullptr));
        }
    }
    TComPtr<IJXData> joined;
    TComPtr<IJXData> joinedCapacity;
    try {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            TNestedCacheItem &entry = FNestedCache[i];
            // Data is nil at this point, as the previous call released it, so blocks of separate
            // calls are not joined.
            entry.Data = AlignNestedData(entry.Data.Get(),
                                         inputs[i].Get(),
                                         entry.DataCapacity,
                                         0,
                                         NestedMaxLength,
                                         NestedMaxCount);
            entry.DataIterator->SetData(entry.Data.Get());
        }
        TIJXDataDynArray pass(inputs.size());
        // Inputs with 3 leaves and 1 leaf give the passes (a1, b1), (a2, nil), (a3, nil); the
        // fourth round advances nothing and ends the loop. Next is called again on an iterator
        // that has already ended, so it must keep answering false.
        for (;;) {
            bool advanced = false;
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                IJXDataIterator *iterator = FNestedCache[i].DataIterator.Get();
                if (iterator->Next()) {
                    pass[i] = iterator->GetCurrent();
                    advanced = true;
                } else {
                    pass[i] = nullptr;
                }
            }
            if (!advanced) {
                break;
            }
            TComPtr<IJXData> passResult;
            ProcessInputs(passResult, pass);
            // A result that does not continue the stream replaces everything joined so far: if the
            // second of three passes continues and the third does not, only the third remains. The
            // spare room belongs to the replaced data and goes with it.
            if (!passResult || (passResult->GetFlags() & DataFlagContinues)) {
                joined = AlignNestedData(joined.Get(),
                                         passResult.Get(),
                                         joinedCapacity,
                                         0,
                                         NestedMaxLength,
                                         NestedMaxCount);
            } else {
                joined = std::move(passResult);
                joinedCapacity = nullptr;
            }
        }
    } catch (...) {
        // A partly joined result would pass for a whole one: the result stays nil, and the
        // inputs of the failed call are not joined to those of the next.
        ReleaseNestedData();
        throw;
    }
    ReleaseNestedData();
    // The caller's variable is written only here, after every pass has succeeded.
    result = std::move(joined);
}

// The iterators stay for the next call but must let go of the data too.
void TJXDataWorkerMISO::ReleaseNestedData() noexcept
{
    for (TNestedCacheItem &entry : FNestedCache) {
        entry.Data = nullptr;
        entry.DataCapacity = nullptr;
        if (entry.DataIterator) {
            entry.DataIterator->SetData(nullptr);
        }
    }
}

bool TJXDataWorkerMISO::HasEmptyResult()
{
    return false;
}

TComPtr<IJXData> TJXDataWorkerMISO::GetEmptyResult()
{
    throw EAbstractError();
}

} // namespace kelvara
