/*
 * Gives an axis its start, step and values through a linear axis array. FArray owns that array,
 * and FArrayVirtualLinear is an unowned, typed pointer to the same object, so SetArray must change
 * both together. Start and step go through the typed pointer, while values are read through
 * FArray.
 */
#include "data/objects/TJXDataLinear.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TArrayLinear.h"
#include "platform/rtl/Exception.h"

#include <typeinfo>

namespace kelvara {

TJXDataLinear::TJXDataLinear(bool continuous)
{
    TComPtr<TJXVirtualArrayLinearFloat64> axis = TJXVirtualArrayLinearFloat64::Create();
    FArrayVirtualLinear = axis.Get();
    FArray = TComPtr<IArrayNew>(static_cast<IArrayNew *>(axis.Get()));
    if (continuous) {
        FFlags |= 1;
    }
}

TJXDataLinear::TJXDataLinear(TComPtr<IArrayNew> array, bool continuous)
{
    SetArray(std::move(array));
    if (continuous) {
        FFlags |= 1;
    }
}

void TJXDataLinear::SetArray(TComPtr<IArrayNew> array)
{
    // The old typed pointer is dropped before the class check, because the base may already have
    // released the array behind it; a throw then leaves null, not a dangling pointer.
    TJXDataNumeric::SetArray(array);
    FArrayVirtualLinear = nullptr;
    if (array) {
        // The axis class is final: its exact class decides, without a dynamic cast, which
        // runs for every block of a stream.
        if (typeid(*array.Get()) != typeid(TJXVirtualArrayLinearFloat64)) {
            throw EInvalidCast();
        }
        FArrayVirtualLinear = static_cast<TJXVirtualArrayLinearFloat64 *>(array.Get());
    }
}

double TJXDataLinear::GetValue(std::int64_t nIndex)
{
    if (!FArray) {
        throw EJXDInvalidData();
    }
    double value = 0;
    // There is no bounds check as in the base class: with start 10 and step 0.5, index -4 gives 8.
    FArray->GetItemRaw(nIndex, &value);
    return value;
}

double TJXDataLinear::GetDelta()
{
    return FArrayVirtualLinear ? FArrayVirtualLinear->GetDelta() : 0.0;
}

double TJXDataLinear::GetStart()
{
    return FArrayVirtualLinear ? FArrayVirtualLinear->GetStart() : 0.0;
}

void TJXDataLinear::SetDelta(double value)
{
    if (!FArrayVirtualLinear) {
        throw EJXDInvalidData();
    }
    FArrayVirtualLinear->SetDelta(value);
}

void TJXDataLinear::SetStart(double value)
{
    if (!FArrayVirtualLinear) {
        throw EJXDInvalidData();
    }
    FArrayVirtualLinear->SetStart(value);
}

} // namespace kelvara
