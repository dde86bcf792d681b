#pragma once

#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJxGuardedRef.h"
#include "platform/com/TInterfaced.h"

namespace kelvara {

// Base of the computed arrays: elements are computed by GetItem, and a stored copy
// (TArrayNew<T>) with the same indices and values is made once on demand for raw access.
// The copy is made over the covered range Low..HighMax so that slices below reuse slices of
// it; a slice whose ancestor already has a copy takes a slice of that copy.
template <class T>
class TCustomArrayImplicit
    : public TInterfaced<TCustomArrayNewOf<T>, IArrayNewImplicit, IArrayNewImplicitOf<T>>
{
    using Inherited = TInterfaced<TCustomArrayNewOf<T>, IArrayNewImplicit, IArrayNewImplicitOf<T>>;

public:
    TComPtr<IArrayNew> GetExplicit() override;
    TComPtr<IArrayNewOf<T>> GetExplicitTyped() override;
    // The accessor of the stored copy.
    TComPtr<IArrayNewAccessor> GetAccessor() override;

protected:
    using Inherited::Inherited;
    ~TCustomArrayImplicit() override = default;

    // Writes the values for indices Low..HighMax into FExplicit (element k of its storage is
    // the value for index Low + k). Runs under the tree's write lock.
    virtual void FillExplicit() = 0;
    // Element k of the copy being filled, for FillExplicit.
    T *ExplicitValues() noexcept { return FExplicit->FValues->data(); }

    // The copy being filled; nil at all other times.
    TArrayNew<T> *FExplicit = nullptr;

private:
    TComPtr<IArrayNewOf<T>> GetOverSizedExplicit();
    void ClearChildExplicits() noexcept;

    // The copy of Low..HighMax; changed only under the write lock.
    TComPtr<IArrayNewOf<T>> FExplicitRefOverSized;
    // The copy of Low..High (a slice of the former); read without the lock.
    TJxGuardedRef<IArrayNewOf<T>> FExplicitRef;
};

} // namespace kelvara
