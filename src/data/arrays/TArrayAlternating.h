#pragma once

#include "data/arrays/TCustomArrayImplicit.h"

namespace kelvara {

// A computed array that holds two values: element k (absolute index) is the even value when k
// is even and the odd value when k is odd. Edge streams keep their levels in it, as
// consecutive edges always alternate. Slices take both values from their parent when made;
// the stored copy is filled by the same rule. Instantiated for WordBool only.
template <class T>
class TArrayAlternating : public TInterfaced<TCustomArrayImplicit<T>, IArrayNewAlternating>
{
    using Inherited = TInterfaced<TCustomArrayImplicit<T>, IArrayNewAlternating>;

public:
    // A root [nLow..nLow + nLength - 1].
    static TComPtr<IArrayNewOf<T>>
    Create(T valueEvenIndex, T valueOddIndex, std::int32_t nLength, std::int64_t nLow);

    T GetItem(std::int64_t nIndex) override { return FValues[nIndex & 1]; }
    std::string ClassName() const override { return BaseClassName(); }

protected:
    using Inherited::Inherited;

    void AfterAttach() override;
    TJxSliceTreeItem *CreateRelative() override { return new TArrayAlternating<T>(this); }
    const char *BaseClassName() const override { return "TArrayAlternating"; }
    void FillExplicit() override;

    // The values of the even and of the odd indices.
    T FValues[2]{};
};

} // namespace kelvara
