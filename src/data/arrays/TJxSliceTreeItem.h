#pragma once

#include "data/arrays/TInterfacedObjectPart.h"
#include "data/arrays/TJxMultiReadExclusiveWriteSynchronizer.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

namespace kelvara {

// A node of a slice tree: the root owns the element storage, every slice covers an index
// range [Low..High] of it and reads and writes the root's elements at the same indices.
// Children are kept in ascending order; siblings' subtrees neither overlap nor touch; a
// node's covered high (HighMax) is the highest index of it and its descendants. The links
// do not count: a node lives while interface references to it exist and may outlive its
// parent and the root. When a node goes, its children move to the nearest ancestor they
// touch or become roots of their own (with their elements, taken in BeforeDetach).
//
// Children sit in a set ordered by low index, so that a slice is found and placed without a
// walk over its siblings, and every node keeps a pointer to its tree's root, so that a read
// through a slice costs the same however deep the slice hangs.
//
// Touching slices cut in ascending order from the root nest as a chain of only children,
// each reaching beyond its parent, so that every new one would raise the covered high of all
// nodes above it. The root therefore remembers the last such chain: a new slice that starts
// inside its bottom node and reaches beyond it hangs below that node straight away, and the
// covered high of every node above the bottom (up to the chain's top) is read from the
// bottom instead of being stored; releasing the bottom shortens the chain. Any other change
// of the tree first stores the chain's covered highs and forgets the chain.
//
// All nodes of a tree share one reader/writer lock; structure changes run under its write
// lock, reads of the root pointer under its read lock. A new root has no lock object until
// something first locks it (most arrays are made, filled, read through the root and freed
// without ever being sliced); the first taker installs one. A cut-loose subtree gets a new
// lock, so every user of a node's lock checks after getting it that the node still refers
// to it (BeginWriteCurrent, BeginReadCurrent). Reference counts change atomically; links
// and ranges change only under the write lock. Descendants implement IInterface by
// forwarding to AddRefNode and ReleaseNode.
class TJxSliceTreeItem : public TInterfacedObjectPart
{
public:
    // A root of a new tree, without a lock yet, when `relative` is nil; otherwise a node
    // that shares relative's lock (which a tree being sliced has). Links are nil and the
    // range is [0..0] until the creator sets them.
    explicit TJxSliceTreeItem(TJxSliceTreeItem *relative);

    std::int32_t AddRefNode() noexcept { return FRefCount.fetch_add(1) + 1; }
    // At 0 destroys the node under the tree's write lock, unless another thread revived it
    // meanwhile through a slice request for exactly its range. A root that no slice was ever
    // cut from goes without the lock: with its last reference gone nobody can reach it.
    std::int32_t ReleaseNode() noexcept;

    // The node for [nLow..nHigh] below this node, existing or new, carrying one reference
    // for the caller. Raises Exception "<class>.SliceFromTo : Slice ([nLow..nHigh]) out of
    // bounds ([Low..High])!" for a range outside this node's or of negative length
    // (nHigh < nLow - 1); the tree is then unchanged. nHigh = nLow - 1 gives an empty node.
    TJxSliceTreeItem *SliceFromTo(std::int64_t nLow, std::int64_t nHigh);

    // The root of the tree, which holds the storage; call under the tree's read lock.
    TJxSliceTreeItem *FindRoot() const noexcept { return FRoot; }

    // True for a root. Safe without the lock: a root never becomes a slice again, and a
    // slice that becomes a root has taken its elements before this turns true.
    bool IsRoot() const noexcept { return FRooted.load(std::memory_order_acquire); }

    // True for a root that no slice was ever cut from: it has no children. Safe without
    // the lock for a caller holding a reference to the root.
    bool IsLoneRoot() const noexcept { return FLoneRoot.load(std::memory_order_relaxed); }

    // The class name used in messages.
    virtual std::string ClassName() const = 0;

    // Inspection; links and the covered high are stable only under the tree's lock.
    std::int64_t NodeLow() const noexcept { return FLow; }
    std::int64_t NodeHigh() const noexcept { return FHigh; }
    std::int64_t NodeHighMax() const noexcept
    {
        return FInChain ? FRoot->FChainBottom->FHighMax : FHighMax;
    }
    TJxSliceTreeItem *NodeParent() const noexcept { return FParent; }
    TJxSliceTreeItem *NodeFirstChild() const noexcept
    {
        return FChildren.empty() ? nullptr : *FChildren.begin();
    }
    TJxSliceTreeItem *NodeNextSibling() const noexcept;
    // The tree's lock; one is installed first on a root that has none.
    TComPtr<IJxMultiReadExclusiveWriteSynchronizer> NodeLock() const noexcept;

protected:
    ~TJxSliceTreeItem() override = default;

    // Called on a new slice once it is linked into its tree, under the write lock.
    virtual void AfterAttach() {}
    // Called on a node about to become a root, under the write lock, while its parent
    // chain and the root with its storage are intact: it takes the elements of its covered
    // range [Low..HighMax].
    virtual void BeforeDetach() {}
    // Virtual constructor: a new node of this node's class that shares its lock, with
    // count 0.
    virtual TJxSliceTreeItem *CreateRelative() = 0;

    // Adds a reference to a node reached through the tree links rather than through a
    // reference the caller holds; under the tree's lock. When the count was 0 (its last
    // release waits for the lock), a second reference is added for that release.
    static void AddRefReached(TJxSliceTreeItem *node) noexcept;

    // Orders children by their low index, which never changes; siblings never share one.
    struct TByLow
    {
        using is_transparent = void;
        bool operator()(const TJxSliceTreeItem *a, const TJxSliceTreeItem *b) const noexcept
        {
            return a->FLow < b->FLow;
        }
        bool operator()(const TJxSliceTreeItem *a, std::int64_t low) const noexcept
        {
            return a->FLow < low;
        }
        bool operator()(std::int64_t low, const TJxSliceTreeItem *b) const noexcept
        {
            return low < b->FLow;
        }
    };
    using TChildren = std::set<TJxSliceTreeItem *, TByLow>;

    // Sets the covered high; on a node in a tree, under its write lock, first stores the
    // covered highs of the tree's chain.
    void SetHighMax(std::int64_t value) noexcept
    {
        if (FParent || FRoot == this) {
            FRoot->SettleChain();
        }
        FHighMax = value;
    }

    // Empty on a root until first locked; mutable, as reading under the lock installs it.
    mutable TJxLockRef FLock;
    TJxSliceTreeItem *FParent = nullptr;
    TChildren FChildren;
    std::int64_t FLow = 0;
    std::int64_t FHigh = 0;

private:
    // Read through NodeHighMax: a node of the root's chain above its bottom stores a stale
    // value.
    std::int64_t FHighMax = 0;
    // On a node above the bottom of its root's chain (see FChainBottom).
    bool FInChain = false;
    // On a root: the top and the bottom of its chain, or nil. The top is its parent's last
    // child, and no node of the chain ends above the parent's covered high; every node of the
    // chain but the bottom has exactly one child, the next node, which ends above it; the
    // bottom has no children.
    TJxSliceTreeItem *FChainTop = nullptr;
    TJxSliceTreeItem *FChainBottom = nullptr;

    std::atomic<bool> FRooted;
    // A root made as such that no slice was ever cut from: it is the whole tree. Cleared
    // under the write lock by the first slice, by a thread holding a reference to the root,
    // so the thread that releases the last reference sees it.
    std::atomic<bool> FLoneRoot;
    // This node for a root, otherwise the root of its tree; changes under the write lock.
    TJxSliceTreeItem *FRoot;
    // The last of the children (nil for none), so that chains of only children are walked
    // without the set.
    TJxSliceTreeItem *FLastChild = nullptr;

    TJxSliceTreeItem *InsertSlice(std::int64_t nLow, std::int64_t nHigh);
    TJxSliceTreeItem *AppendToChain(std::int64_t nLow, std::int64_t nHigh);
    bool LeaveChain() noexcept;
    void SettleChain() noexcept;
    void AdoptTouchingSiblings(TJxSliceTreeItem *m);
    void AdoptChild(TJxSliceTreeItem *child) noexcept;
    bool IsLastChild() const noexcept;
    // Sets FLastChild after a change of the children.
    void SyncLastChild() noexcept;
    static void RefreshHighMax(TJxSliceTreeItem *node, TJxSliceTreeItem *through) noexcept;
    void BeforeDestruction() noexcept;
    static void
    DetachAsRoots(TChildren::iterator first, TChildren::iterator last, bool keepFirstLock) noexcept;
    void RemoveWithChildrenBeyondParent() noexcept;
    static void SetSubtreeRoot(TJxSliceTreeItem *root,
                               const TComPtr<IJxMultiReadExclusiveWriteSynchronizer> &lock);
};

} // namespace kelvara
