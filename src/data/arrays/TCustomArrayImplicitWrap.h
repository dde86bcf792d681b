#pragma once

#include "data/arrays/TCustomArrayImplicit.h"

namespace kelvara {

// A computed array of element type D over a source array of element type S, which it keeps
// alive. A root takes the source's range once, at construction. Every node's source covers
// the node's covered range Low..HighMax; a new slice takes its part of the tree root's
// source, which covers the whole tree, so making a slice fails before the tree changes.
template <class S, class D>
class TCustomArrayImplicitWrap : public TCustomArrayImplicit<D>
{
public:
    TComPtr<IArrayNewOf<D>> SliceFromToTyped(std::int64_t nLow, std::int64_t nHigh) override;

protected:
    using TCustomArrayImplicit<D>::TCustomArrayImplicit;

    // Completes a new root over `source`: its source, first index and length.
    void InitSource(TComPtr<IArrayNewOf<S>> source);
    void AfterAttach() override;
    void BeforeDetach() override;

    TComPtr<IArrayNewOf<S>> FSource;

private:
    // On the root, while a slice is being made under the write lock: the root's source from
    // the slice's first index through the covered high of the tree.
    TComPtr<IArrayNewOf<S>> FPendingSource;
};

} // namespace kelvara
