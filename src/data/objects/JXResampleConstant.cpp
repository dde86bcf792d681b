/*
 * Resampling first works out which input element each output position repeats and gathers those
 * elements into a new array. It then builds data modelled on the input around that array. Ratio,
 * array and size are checked before anything is allocated, and exceptions raised while the result
 * is being built turn into nil.
 */
#include "data/objects/JXResampleConstant.h"

#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/TArrayNew.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataLinear.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace kelvara {

TComPtr<IJXData> ResampleConstant(IJXData *data, double ratio)
{
    if (!data || !std::isfinite(ratio) || ratio <= 0) {
        return nullptr;
    }
    if (ratio == 1) {
        return TComPtr<IJXData>(data);
    }
    TComPtr<IArrayNew> source = data->GetArray();
    if (!source) {
        return nullptr;
    }
    const double count = std::nearbyint(static_cast<double>(source->GetLength()) * ratio);
    const double low = std::nearbyint(static_cast<double>(source->GetLow()) * ratio);
    constexpr double MaxCount = std::numeric_limits<std::int32_t>::max();
    // Both limits are tested while the values are still doubles, because casting an out-of-range
    // double to an integer is undefined.
    if (count > MaxCount || std::abs(low) > 0x1p62) {
        return nullptr;
    }
    const auto n = static_cast<std::int32_t>(count);
    const std::int32_t last = source->GetLength() - 1;
    auto positions = std::make_shared<TStorage<TIndex32>>(static_cast<std::size_t>(n), TIndex32{});
    for (std::int32_t j = 0; j < n; ++j) {
        // Three samples at ratio 1.5 give nearbyint(4.5) = 4 outputs, which take offsets 0, 0, 1
        // and 2. The clamp covers a quotient that rounds up to the length. An empty source skips
        // the loop, so its last of -1 goes unused.
        const double at = std::floor(static_cast<double>(j) / ratio);
        const std::int64_t offset = std::min<std::int64_t>(static_cast<std::int64_t>(at), last);
        (*positions)[static_cast<std::size_t>(j)].nIndex =
            static_cast<std::int32_t>(source->GetLow() + offset);
    }
    TComPtr<IArrayNew> indices =
        TArrayNew<TIndex32>::Create(std::move(positions), static_cast<std::int64_t>(low));
    TComPtr<IArrayNew> samples = GatherArrayElements(source.Get(), indices.Get());
    if (!samples) {
        return nullptr;
    }
    try {
        TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
        factory->SetArray(samples);
        TComPtr<IJXData> base = data->GetBase();
        TComPtr<IJXDataLinear> linear = Query<IJXDataLinear>(base);
        if (linear) {
            auto axis = NewData<TJXDataLinear>((base->GetFlags() & 1) != 0);
            axis->SetStart(linear->GetStart());
            // Index times step is preserved: at ratio 2, index 10 with step 0.5 becomes index 20
            // with step 0.25, both 5 past the start.
            axis->SetDelta(linear->GetDelta() / ratio);
            axis->SetUnit(Query<IJXDataNumeric>(base)->GetUnit());
            axis->SetTimeStamp(base->GetTimeStamp());
            factory->SetBase(axis);
        } else {
            factory->SetBase(nullptr);
        }
        return factory->Build();
    } catch (const std::exception &) {
        return nullptr;
    }
}

} // namespace kelvara
