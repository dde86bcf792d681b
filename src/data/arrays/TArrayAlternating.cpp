/*
 * Makes roots of a two-valued array, hands both values on to each new slice, and writes the stored
 * copy by the same parity rule that GetItem uses.
 */
#include "data/arrays/TArrayAlternating.h"

#include "data/arrays/ArrayNew_p.h"

namespace kelvara {

template class TCustomArrayImplicit<WordBool>;

template <class T>
TComPtr<IArrayNewOf<T>>
TArrayAlternating<T>::Create(T valueEvenIndex, T valueOddIndex, std::int32_t nLength, std::int64_t nLow)
{
    auto *array = new TArrayAlternating<T>(nullptr);
    TComPtr<IArrayNewOf<T>> result(array);
    array->FLow = nLow;
    array->SetLength(nLength);
    array->FValues[0] = valueEvenIndex;
    array->FValues[1] = valueOddIndex;
    return result;
}

template <class T>
void TArrayAlternating<T>::AfterAttach()
{
    TCustomArrayImplicit<T>::AfterAttach();
    const auto *parent = static_cast<TArrayAlternating<T> *>(this->FParent);
    FValues[0] = parent->FValues[0];
    FValues[1] = parent->FValues[1];
}

template <class T>
void TArrayAlternating<T>::FillExplicit()
{
    T *values = this->ExplicitValues();
    const std::int64_t low = this->FLow;
    const std::int64_t count = this->NodeHighMax() - low + 1;
    for (std::int64_t k = 0; k < count; ++k) {
        // Parity comes from the absolute index, not from k: with low = 3, k = 0 takes FValues[1],
        // the odd value. The mask also holds below zero, as -1 & 1 is 1.
        values[k] = FValues[(low + k) & 1];
    }
}

template class TArrayAlternating<WordBool>;

} // namespace kelvara
