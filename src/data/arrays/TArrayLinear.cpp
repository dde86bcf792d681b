/*
 * Makes linear roots, copies start and step into each new slice, and computes the stored copy.
 * Since a slice holds its own two numbers, a later change on the parent does not reach it.
 */
#include "data/arrays/TArrayLinear.h"

#include "data/arrays/ArrayNew_p.h"

namespace kelvara {

template <class T>
void TArrayLinear<T>::AfterAttach()
{
    TCustomArrayImplicit<T>::AfterAttach();
    auto *parent = static_cast<TArrayLinear<T> *>(this->FParent);
    FStart = parent->FStart;
    FDelta = parent->FDelta;
}

template class TArrayLinear<double>;

TComPtr<IArrayNewOf<double>>
TArrayLinearFloat64::Create(double start, double delta, std::int32_t nLength, std::int32_t nLow)
{
    auto *array = new TArrayLinearFloat64(nullptr);
    TComPtr<IArrayNewOf<double>> result(array);
    // FLow goes first because SetLength derives the high bound from it: nLow = 10 and nLength = 5
    // give High = 14.
    array->FLow = nLow;
    array->SetLength(nLength);
    array->FStart = start;
    array->FDelta = delta;
    return result;
}

// The same expression as GetItem, so that the copy equals the element reads bit for bit.
void TArrayLinearFloat64::FillExplicit()
{
    double *values = ExplicitValues();
    const std::int64_t count = NodeHighMax() - FLow + 1;
    for (std::int64_t k = 0; k < count; ++k) {
        values[k] = FStart + static_cast<double>(FLow + k) * FDelta;
    }
}

TComPtr<TJXVirtualArrayLinearFloat64> TJXVirtualArrayLinearFloat64::Create()
{
    auto *array = new TJXVirtualArrayLinearFloat64(nullptr);
    TComPtr<TJXVirtualArrayLinearFloat64> result(array);
    array->FLow = FixedLow;
    // The bounds are set directly because the count, 2^63 - 1, does not fit the 32-bit length that
    // SetLength takes.
    array->FHigh = FixedHigh;
    array->SetHighMax(FixedHigh);
    return result;
}

bool TJXVirtualArrayLinearFloat64::GetInterface(const TGUID &iid, void **obj) noexcept
{
    // The cast moves the pointer to the IJXArrayLinear base, whose table callers of either
    // interface use; no reference is counted here.
    if (iid == IJXArrayImplicit::IID || iid == IJXArrayLinear::IID) {
        *obj = static_cast<IJXArrayLinear *>(this);
        return true;
    }
    return TArrayLinearFloat64::GetInterface(iid, obj);
}

} // namespace kelvara
