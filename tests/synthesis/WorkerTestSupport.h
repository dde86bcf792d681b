#pragma once

// Inputs for the signal generator workers and a direct call of the sample routine to
// compare their blocks with.

#include "data/arrays/TArrayLinear.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/NestedDataTestSupport.h"
#include "synthesis/DoGenerate.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace kelvara::worker_test {

using namespace data_test;

// Linear data over a bounded index range (the program's own linear data span every
// index), so that a base can cover just the indices of a block.
class TBoundedAxis : public TJXDataInterfaced<TJXDataNumeric, IJXDataLinear>
{
public:
    TBoundedAxis(double start, double delta, std::int32_t count, std::int32_t low)
        : FStart(start)
        , FDelta(delta)
    {
        SetArray(TArrayLinearFloat64::Create(start, delta, count, low));
        SetUnit(u"s");
    }
    double GetDelta() override { return FDelta; }
    double GetStart() override { return FStart; }

private:
    double FStart;
    double FDelta;
};

inline TComPtr<IJXData> BoundedAxis(std::int64_t first, std::int64_t last, double delta = 1)
{
    return NewData<TBoundedAxis>(
        0.0, delta, static_cast<std::int32_t>(last - first + 1), static_cast<std::int32_t>(first));
}

// A time axis without base, continuous, with a time stamp.
inline TComPtr<IJXData> TimeAxis(double delta, std::int64_t timeStamp = 0)
{
    TComPtr<IJXData> axis = Axis(0, delta, u"s");
    dynamic_cast<TJXCustomData &>(*axis).SetTimeStamp(timeStamp);
    return axis;
}

// Numeric data over array on base, with the given flags.
inline TComPtr<TJXDataNumeric>
Over(TComPtr<IJXData> base, TComPtr<IArrayNew> array, std::uint32_t flags = 4)
{
    auto data = Numeric(std::move(array), u"Hz");
    data->SetBase(std::move(base));
    data->SetFlags(flags);
    return data;
}

// One call of the sample routine into Float64 samples, with Float64 modulation samples
// when `modulation` is given.
struct TRoutineCall
{
    std::vector<double> Samples;
    double Phase = 0;
    double RangeMin = 0;
    double RangeMax = 0;
};

inline TRoutineCall CallRoutine(std::int32_t count,
                                TSoftGeneratorSignalType signal,
                                double slope,
                                double increment,
                                double phase,
                                const std::vector<double> *modulation = nullptr,
                                double amplitude = 1,
                                double offset = 0,
                                double symmetry = 0.5)
{
    TRoutineCall call;
    call.Samples.assign(static_cast<std::size_t>(count), 0.0);
    call.Phase = phase;
    DoGenerateProc(modulation ? vtFloat64 : vtUndefined,
                   vtFloat64)(modulation ? modulation->data() : nullptr,
                              call.Samples.data(),
                              count,
                              call.RangeMin,
                              call.RangeMax,
                              signal,
                              slope,
                              increment,
                              call.Phase,
                              amplitude,
                              offset,
                              symmetry,
                              0);
    return call;
}

} // namespace kelvara::worker_test
