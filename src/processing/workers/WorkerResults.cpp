/*
 * Sets up result objects for workers: one function makes a numeric result with a value range, the
 * other gives a result its place, flags and time stamp and returns the new array to fill.
 */
#include "processing/workers/WorkerResults.h"

#include "data/arrays/TJXArray.h"
#include "data/objects/TJXDataRanged.h"

namespace kelvara {

TComPtr<TJXDataNumeric> NewRangedResult(double min, double max)
{
    TComPtr<TJXDataRanged> result = NewData<TJXDataRanged>();
    result->SetMin(min);
    result->SetMax(max);
    return result;
}

TComPtr<IArrayNew> PlaceResult(TJXDataNumeric &result,
                               IJXData *plain,
                               TJXVarType type,
                               std::int32_t count,
                               std::int64_t low,
                               std::uint32_t flags)
{
    // The base and time stamp are read straight from plain, so it must not be null.
    result.SetBase(plain->GetBase());
    TComPtr<IArrayNew> values = TJXArray::CreateForOverwrite(type, count, low);
    result.SetArray(values);
    result.SetFlags(flags);
    result.SetTimeStamp(plain->GetTimeStamp());
    return values;
}

} // namespace kelvara
