#pragma once

#include "data/objects/TJXDataNumeric.h"

namespace kelvara {

class TJXVirtualArrayLinearFloat64;

// A linear axis: its array is an unbounded linear axis array (or a slice of one) whose
// start and step are the data's; value i = start + i * step.
class TJXDataLinear : public TJXDataInterfaced<TJXDataNumeric, IJXDataLinear>
{
public:
    // A fresh unbounded axis with start 0 and step 0; continuous sets flag bit 0.
    explicit TJXDataLinear(bool continuous);
    // An axis over array, a linear axis array or a slice of one (EInvalidCast for any other
    // array); continuous sets flag bit 0. Saves making the unbounded axis that SetArray would
    // replace at once.
    TJXDataLinear(TComPtr<IArrayNew> array, bool continuous);

    // Takes a linear axis array or nil. Any other array raises EInvalidCast; the data then
    // holds that array but no axis to report start and step from.
    void SetArray(TComPtr<IArrayNew> array) override;
    // start + nIndex * step, for any index; EJXDInvalidData without an array.
    double GetValue(std::int64_t nIndex) override;
    // 0 without an axis.
    double GetDelta() override;
    double GetStart() override;
    // Raise EJXDInvalidData without an axis.
    void SetDelta(double value);
    void SetStart(double value);

protected:
    // The axis behind FArray (FArray keeps it alive); nil when FArray is not one.
    TJXVirtualArrayLinearFloat64 *FArrayVirtualLinear = nullptr;
};

} // namespace kelvara
