#include "data/arrays/TJxSliceTreeItem.h"

#include "platform/rtl/Exception.h"

#include <algorithm>

namespace kelvara {

namespace {

using ILock = IJxMultiReadExclusiveWriteSynchronizer;

// Gives a write level back when the scope ends, also on an exception.
class TWriteLevel
{
public:
    explicit TWriteLevel(TComPtr<ILock> lock) noexcept
        : FLock(std::move(lock))
    {}
    TWriteLevel(const TWriteLevel &) = delete;
    TWriteLevel &operator=(const TWriteLevel &) = delete;
    ~TWriteLevel() { FLock->EndWrite(); }

private:
    TComPtr<ILock> FLock;
};

} // namespace

TJxSliceTreeItem::TJxSliceTreeItem(TJxSliceTreeItem *relative)
    : FLock(relative ? relative->FLock.Load() : TComPtr<ILock>())
    , FRooted(relative == nullptr)
    , FLoneRoot(relative == nullptr)
    , FRoot(relative ? relative->FRoot : this)
{}

std::int32_t TJxSliceTreeItem::ReleaseNode() noexcept
{
    std::int32_t count = FRefCount.fetch_sub(1) - 1;
    if (count != 0) {
        return count;
    }
    if (FLoneRoot.load(std::memory_order_relaxed)) {
        // No other node shares the lock and no reference is left to reach this one.
        delete this;
        return 0;
    }
    TComPtr<ILock> lock = BeginWriteCurrent(FLock);
    if (FRefCount.load() > 0) {
        // Revived by InsertSlice while this thread waited; consume its extra reference.
        count = ReleaseNode();
    } else {
        BeforeDestruction();
        delete this;
    }
    lock->EndWrite();
    return count;
}

void TJxSliceTreeItem::AddRefReached(TJxSliceTreeItem *node) noexcept
{
    if (node->FRefCount.fetch_add(1) == 0) {
        node->FRefCount.fetch_add(1);
    }
}

TJxSliceTreeItem *TJxSliceTreeItem::SliceFromTo(std::int64_t nLow, std::int64_t nHigh)
{
    // A node never changes its own bounds, so they are read before locking. A request of
    // negative length is refused: no caller can use such a node.
    if (nLow < FLow || nHigh > FHigh || nHigh < nLow - 1) {
        throw Exception(ClassName() + ".SliceFromTo : Slice ([" + std::to_string(nLow) + ".."
                        + std::to_string(nHigh) + "]) out of bounds ([" + std::to_string(FLow)
                        + ".." + std::to_string(FHigh) + "])!");
    }
    TWriteLevel level(BeginWriteCurrent(FLock));
    return InsertSlice(nLow, nHigh);
}

TComPtr<ILock> TJxSliceTreeItem::NodeLock() const noexcept
{
    return CurrentLock(FLock);
}

TJxSliceTreeItem *TJxSliceTreeItem::NodeNextSibling() const noexcept
{
    if (!FParent) {
        return nullptr;
    }
    auto next = FParent->FChildren.upper_bound(FLow);
    return next == FParent->FChildren.end() ? nullptr : *next;
}

void TJxSliceTreeItem::SyncLastChild() noexcept
{
    FLastChild = FChildren.empty() ? nullptr : *FChildren.rbegin();
}

bool TJxSliceTreeItem::IsLastChild() const noexcept
{
    return FParent && FParent->FLastChild == this;
}

TJxSliceTreeItem *TJxSliceTreeItem::InsertSlice(std::int64_t nLow, std::int64_t nHigh)
{
    if (TJxSliceTreeItem *r = AppendToChain(nLow, nHigh)) {
        return r;
    }
    FRoot->SettleChain();
    // Siblings neither overlap nor touch, so the only child that can take the request is the
    // last one starting at or below nLow. A child at nLow that ends below nHigh gives way: the
    // new node takes its place and adopts it.
    TJxSliceTreeItem *n = this;
    for (;;) {
        if (nLow == n->FLow && nHigh == n->FHigh) {
            AddRefReached(n);
            return n;
        }
        if (n->FChildren.empty()) {
            break;
        }
        // Touching slices cut in order hang in a chain of only children: take a single child
        // or the last one before searching.
        TJxSliceTreeItem *child = n->FLastChild;
        if (child->FLow > nLow) {
            auto after = n->FChildren.upper_bound(nLow);
            if (after == n->FChildren.begin()) {
                break;
            }
            child = *std::prev(after);
        }
        if ((child->FLow == nLow && child->FHigh < nHigh) || nLow > child->FHighMax + 1) {
            break;
        }
        n = child;
    }

    TJxSliceTreeItem *r = n->CreateRelative();
    FRoot->FLoneRoot.store(false, std::memory_order_relaxed);
    r->FLow = nLow;
    r->FHigh = nHigh;
    r->FHighMax = nHigh;
    r->FParent = n;
    r->FRoot = n->FRoot;
    auto sameLow = n->FChildren.find(nLow);
    try {
        // The one allocation comes first, so that a failure leaves the tree as it was.
        if (sameLow == n->FChildren.end()) {
            n->FChildren.insert(r);
        } else {
            r->FChildren.insert(*sameLow);
        }
    } catch (...) {
        delete r;
        throw;
    }
    r->AddRefNode();
    if (sameLow != n->FChildren.end()) {
        // r takes the place of the child it adopts.
        TJxSliceTreeItem *child = *sameLow;
        TChildren::node_type handle = n->FChildren.extract(sameLow);
        handle.value() = r;
        n->FChildren.insert(std::move(handle));
        r->SyncLastChild();
        child->FParent = r;
        r->FHighMax = std::max(r->FHighMax, child->FHighMax);
    }
    n->SyncLastChild();

    r->AdoptTouchingSiblings(r);
    for (TJxSliceTreeItem *m = n; m && m->FHighMax < r->FHighMax; m = m->FParent) {
        r->AdoptTouchingSiblings(m);
    }
    for (TJxSliceTreeItem *m = n; m && m->FHighMax < r->FHighMax; m = m->FParent) {
        m->FHighMax = r->FHighMax;
    }
    if (r->FChildren.empty() && r->IsLastChild()) {
        // The start of a chain that touching slices may extend.
        FRoot->FChainTop = r;
        FRoot->FChainBottom = r;
    }
    r->AfterAttach();
    return r;
}

// Called on a root: hangs [nLow..nHigh] below the bottom of the chain when the general
// placement would put it there without adopting any node. Such a slice starts inside the
// bottom (above its low), so the walk from the root would reach the bottom, which has no
// children; it ends above every node of the chain, whose covered highs it would raise, and at
// or below the covered high of the chain top's parent, where the raising would stop; and the
// nodes of the chain have no following siblings to adopt. Answers nil otherwise.
TJxSliceTreeItem *TJxSliceTreeItem::AppendToChain(std::int64_t nLow, std::int64_t nHigh)
{
    TJxSliceTreeItem *bottom = FChainBottom;
    if (FRoot != this || !bottom || nLow <= bottom->FLow || nLow > bottom->FHighMax + 1
        || nHigh <= bottom->FHighMax || nHigh > FChainTop->FParent->FHighMax) {
        return nullptr;
    }
    TJxSliceTreeItem *r = bottom->CreateRelative();
    r->FLow = nLow;
    r->FHigh = nHigh;
    r->FHighMax = nHigh;
    r->FParent = bottom;
    r->FRoot = this;
    try {
        bottom->FChildren.insert(r);
    } catch (...) {
        delete r;
        throw;
    }
    r->AddRefNode();
    bottom->FLastChild = r;
    bottom->FInChain = true;
    FChainBottom = r;
    r->AfterAttach();
    return r;
}

// Takes this node, the bottom of its root's chain below the top, out of the chain and the
// tree: its parent becomes the bottom. Answers false, changing nothing, for any other node.
bool TJxSliceTreeItem::LeaveChain() noexcept
{
    TJxSliceTreeItem *root = FRoot;
    if (root->FChainBottom != this || root->FChainTop == this) {
        return false;
    }
    TJxSliceTreeItem *parent = FParent;
    parent->FChildren.clear();
    parent->FLastChild = nullptr;
    parent->FInChain = false;
    parent->FHighMax = parent->FHigh;
    root->FChainBottom = parent;
    FParent = nullptr;
    return true;
}

// Called on a root: stores the covered high of every node of the chain and forgets it.
void TJxSliceTreeItem::SettleChain() noexcept
{
    TJxSliceTreeItem *bottom = FChainBottom;
    if (!bottom) {
        return;
    }
    for (TJxSliceTreeItem *m = bottom->FParent; m && m->FInChain; m = m->FParent) {
        m->FHighMax = bottom->FHighMax;
        m->FInChain = false;
    }
    FChainTop = nullptr;
    FChainBottom = nullptr;
}

// Moves the run of m's following siblings that start at or below this node's high + 1 to
// the end of this node's children.
void TJxSliceTreeItem::AdoptTouchingSiblings(TJxSliceTreeItem *m)
{
    if (!m->FParent || m->IsLastChild()) {
        return;
    }
    TChildren &siblings = m->FParent->FChildren;
    auto next = siblings.upper_bound(m->FLow);
    while (next != siblings.end() && (*next)->FLow <= FHigh + 1) {
        TJxSliceTreeItem *sibling = *next;
        ++next;
        AdoptChild(sibling);
        FHighMax = std::max(FHighMax, sibling->FHighMax);
    }
}

// Moves `child` from its parent's children to this node's; no memory is allocated.
void TJxSliceTreeItem::AdoptChild(TJxSliceTreeItem *child) noexcept
{
    TJxSliceTreeItem *parent = child->FParent;
    TChildren::node_type handle = parent->FChildren.extract(child);
    parent->SyncLastChild();
    child->FParent = this;
    FChildren.insert(FChildren.end(), std::move(handle));
    SyncLastChild();
}

// Sets the covered high of `node` and of its ancestors up to `through` from their own highs
// and their last children, then carries a change further up while the changed node is its
// parent's last child.
void TJxSliceTreeItem::RefreshHighMax(TJxSliceTreeItem *node, TJxSliceTreeItem *through) noexcept
{
    bool below = true;
    for (;;) {
        std::int64_t value = node->FHigh;
        if (!node->FChildren.empty()) {
            value = std::max(value, node->FLastChild->FHighMax);
        }
        const bool changed = value != node->FHighMax;
        node->FHighMax = value;
        if (node == through) {
            below = false;
        }
        if (!node->FParent || (!below && (!changed || !node->IsLastChild()))) {
            return;
        }
        node = node->FParent;
    }
}

void TJxSliceTreeItem::BeforeDestruction() noexcept
{
    if (LeaveChain()) {
        return;
    }
    FRoot->SettleChain();
    if (!FParent) {
        DetachAsRoots(FChildren.begin(), FChildren.end(), /*keepFirstLock=*/true);
        FChildren.clear();
        return;
    }
    TJxSliceTreeItem *parent = FParent;
    parent->FChildren.erase(this);
    parent->SyncLastChild();
    if (FChildren.empty() || FHigh <= parent->FHigh) {
        // The children take this node's place in order.
        for (TJxSliceTreeItem *child : FChildren) {
            child->FParent = parent;
        }
        parent->FChildren.merge(FChildren);
        parent->SyncLastChild();
        RefreshHighMax(parent, parent);
    } else {
        RemoveWithChildrenBeyondParent();
    }
    FChildren.clear();
    FParent = nullptr;
}

// This node reaches beyond its parent (it was the parent's last child and is already taken
// out of its parent's children). Its children go to the nearest ancestor whose own range
// they touch, in order; those that touch no ancestor up to the root become roots with new
// locks.
void TJxSliceTreeItem::RemoveWithChildrenBeyondParent() noexcept
{
    TJxSliceTreeItem *a = FParent;
    auto c = FChildren.begin();
    while (c != FChildren.end()) {
        TJxSliceTreeItem *child = *c;
        if (child->FLow <= a->FHigh + 1) {
            ++c;
            a->AdoptChild(child);
        } else if (!a->FParent) {
            DetachAsRoots(c, FChildren.end(), /*keepFirstLock=*/false);
            break;
        } else {
            a = a->FParent;
        }
    }
    RefreshHighMax(FParent, a);
}

// Makes the children in [first, last) roots, each taking its elements first; all but the
// first (or all, without keepFirstLock) get new locks. They stay in the set they came from,
// which the caller clears.
void TJxSliceTreeItem::DetachAsRoots(TChildren::iterator first,
                                     TChildren::iterator last,
                                     bool keepFirstLock) noexcept
{
    bool keepLock = keepFirstLock;
    for (auto it = first; it != last; ++it) {
        TJxSliceTreeItem *child = *it;
        child->BeforeDetach();
        child->FParent = nullptr;
        child->FRooted.store(true, std::memory_order_release);
        if (keepLock) {
            SetSubtreeRoot(child, nullptr);
        } else {
            TComPtr<ILock> lock(new TJxMultiReadExclusiveWriteSynchronizer);
            lock->BeginWrite();
            SetSubtreeRoot(child, lock);
            lock->EndWrite();
        }
        keepLock = false;
    }
}

// Makes `root` the root of every node of its subtree and, when given, gives them `lock`. The
// walk keeps no stack of its own: a chain of touching slices may be deep.
void TJxSliceTreeItem::SetSubtreeRoot(TJxSliceTreeItem *root, const TComPtr<ILock> &lock)
{
    TJxSliceTreeItem *node = root;
    for (;;) {
        node->FRoot = root;
        if (lock) {
            node->FLock.Store(lock);
        }
        if (!node->FChildren.empty()) {
            node = *node->FChildren.begin();
            continue;
        }
        TJxSliceTreeItem *next = nullptr;
        while (node != root && !(next = node->NodeNextSibling())) {
            node = node->FParent;
        }
        if (node == root) {
            return;
        }
        node = next;
    }
}

} // namespace kelvara
