/*
 * Runs a one-input, one-result worker either once over the whole input or once per nested element.
 * Nested input goes to ProcessNested, which calls Process again for each element, so deeper levels
 * unfold by recursion. Other input goes to RunCall, whose callback surrounds RunHooks with the
 * stream bookkeeping. FInStream outlives a call, so the blocks of one stream have to arrive in
 * order.
 */
#include "signals/TJXDataWorkerSISO.h"

#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/Exception.h"

namespace kelvara {

TJXDataWorkerSISO::TJXDataWorkerSISO() noexcept
{
    FInputCount = 1;
    FOutputCount = 1;
}

void TJXDataWorkerSISO::Process(TComPtr<IJXData> &result, IJXData *input)
{
    // Held for the call: result may be the very variable the input came from.
    const TComPtr<IJXData> held(input);
    if (!FCanHandleNesting && IsNestedData(held.Get())) {
        try {
            result = ProcessNested(held.Get());
        } catch (...) {
            result = nullptr;
            throw;
        }
        return;
    }
    const PIJXData slot = &result;
    RunCall({&held, 1}, {&slot, 1}, [this, &held] {
        if (!held) {
            if (FWorkHandlesEmptyInput) {
                RunHooks();
            }
            return;
        }
        const std::uint32_t flags = held->GetFlags();
        if (!(flags & DataFlagContinues)) {
            InvalidateCache();
        }
        RunHooks();
        if (flags & DataFlagEnds) {
            InvalidateCache();
        } else {
            // Reached only when the hooks return normally; a raising hook skips this step.
            FInStream = true;
        }
    });
}

TComPtr<IJXData> TJXDataWorkerSISO::ProcessNested(IJXData *input)
{
    TComPtr<IJXData> plain;
    TComPtr<IJXDataScaled> scaled;
    // The view comes off first: the loop needs the bare element array and applies the scaling to
    // each element.
    TryGetUnscaledArray(input, plain, scaled);
    const TComPtr<IArrayNew> elements = plain->GetArray();
    const std::int32_t length = elements->GetLength();
    // Keeps the index range of the input: three elements from low index 5 give results 5 to 7.
    const TComPtr<IArrayNew> results = TJXArray::Create(vtIJXData, length, elements->GetLow());
    {
        // The block ends both accessors before the array is handed to the nested object.
        const TComPtr<IArrayNewAccessor> source = elements->GetAccessor();
        const TComPtr<IArrayNewAccessor> target = results->GetAccessor();
        const auto *element = static_cast<const TComPtr<IJXData> *>(source->GetDataPointer());
        auto *elementResult = static_cast<TComPtr<IJXData> *>(target->GetDataPointer());
        for (std::int32_t i = 0; i < length; ++i) {
            Process(elementResult[i], ApplyScaling(element[i].Get(), scaled.Get()).Get());
        }
    }
    TComPtr<TJXCustomData> nested = CreateDataLike(plain.Get());
    nested->SetArray(results);
    if (FPackNested) {
        return FlattenNestedData(
            nested.Get(), /*bWithBase=*/true, FPackElementType, FPackRecordInfo, vtUndefined);
    }
    return nested;
}

bool TJXDataWorkerSISO::HasEmptyResult()
{
    return false;
}

TComPtr<IJXData> TJXDataWorkerSISO::GetEmptyResult()
{
    throw EAbstractError();
}

} // namespace kelvara
