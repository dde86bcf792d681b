#pragma once

#include "data/arrays/TCustomArrayImplicit.h"

namespace kelvara {

// A computed array of element type D over a source array of element type S, which it keeps
// alive. A root takes the source's range once, at construction. A new slice takes its part of
// the tree root's source, which covers the whole tree, so making a slice fails before the
// tree changes.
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
    // A source covering Low..HighMax (slices filed beneath a node after it was made may reach
    // beyond its own source); FSource when nothing covers more. Under the write lock.
    TComPtr<IArrayNewOf<S>> CoveringSource();

    // Never changes once the node is complete: element reads use it without a lock.
    TComPtr<IArrayNewOf<S>> FSource;

private:
    // On a node cut loose while its covered range reached beyond FSource: the tree root's
    // source over Low..HighMax. Used only under the write lock.
    TComPtr<IArrayNewOf<S>> FCoverSource;
    // On the root, while a slice is being made under the write lock: the root's source from
    // the slice's first index through the covered high of the tree.
    TComPtr<IArrayNewOf<S>> FPendingSource;
};

} // namespace kelvara
