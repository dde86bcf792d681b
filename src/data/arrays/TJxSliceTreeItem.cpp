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
    : FLock(relative ? relative->FLock.Load()
                     : TComPtr<ILock>(new TJxMultiReadExclusiveWriteSynchronizer))
    , FRooted(relative == nullptr)
{}

std::int32_t TJxSliceTreeItem::ReleaseNode() noexcept
{
    std::int32_t count = FRefCount.fetch_sub(1) - 1;
    if (count != 0) {
        return count;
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

TJxSliceTreeItem *TJxSliceTreeItem::FindRoot() noexcept
{
    TJxSliceTreeItem *node = this;
    while (node->FParent) {
        node = node->FParent;
    }
    return node;
}

TJxSliceTreeItem *TJxSliceTreeItem::InsertSlice(std::int64_t nLow, std::int64_t nHigh)
{
    if (nLow == FLow && nHigh == FHigh) {
        AddRefReached(this);
        return this;
    }
    TJxSliceTreeItem **link = &FFirstChild;
    while (TJxSliceTreeItem *child = *link) {
        if (child->FLow == nLow && child->FHigh < nHigh) {
            break;
        }
        if (nLow >= child->FLow && nLow <= child->FHighMax + 1) {
            return child->InsertSlice(nLow, nHigh);
        }
        if (nLow < child->FLow) {
            break;
        }
        link = &child->FNextSibling;
    }

    TJxSliceTreeItem *r = CreateRelative();
    r->AddRefNode();
    r->FLow = nLow;
    r->FHigh = nHigh;
    r->FHighMax = nHigh;
    r->FParent = this;
    r->FNextSibling = *link;
    *link = r;

    r->AdoptTouchingSiblings(r);
    for (TJxSliceTreeItem *m = this; m && m->FHighMax < r->FHighMax; m = m->FParent) {
        r->AdoptTouchingSiblings(m);
    }
    for (TJxSliceTreeItem *m = this; m && m->FHighMax < r->FHighMax; m = m->FParent) {
        m->FHighMax = r->FHighMax;
    }
    r->AfterAttach();
    return r;
}

// Moves the run of m's following siblings that start at or below this node's high + 1 to
// the end of this node's children.
void TJxSliceTreeItem::AdoptTouchingSiblings(TJxSliceTreeItem *m) noexcept
{
    TJxSliceTreeItem *first = m->FNextSibling;
    if (!first || first->FLow > FHigh + 1) {
        return;
    }
    TJxSliceTreeItem *last = first;
    last->FParent = this;
    while (last->FNextSibling && last->FNextSibling->FLow <= FHigh + 1) {
        last = last->FNextSibling;
        last->FParent = this;
    }
    TJxSliceTreeItem **tail = &FFirstChild;
    while (*tail) {
        tail = &(*tail)->FNextSibling;
    }
    *tail = first;
    FHighMax = std::max(FHighMax, last->FHighMax);
    m->FNextSibling = last->FNextSibling;
    last->FNextSibling = nullptr;
}

// Lowers the covered high to max(value, High) when that is lower, and carries the new
// covered high up while this node is its parent's last child.
void TJxSliceTreeItem::LowerHighMax(std::int64_t value) noexcept
{
    TJxSliceTreeItem *node = this;
    for (;;) {
        std::int64_t lowered = std::max(value, node->FHigh);
        if (lowered >= node->FHighMax) {
            return;
        }
        node->FHighMax = lowered;
        if (node->FNextSibling || !node->FParent) {
            return;
        }
        value = lowered;
        node = node->FParent;
    }
}

void TJxSliceTreeItem::BeforeDestruction() noexcept
{
    if (!FParent) {
        DetachChildrenAsRoots(FFirstChild, /*keepFirstLock=*/true);
        FFirstChild = nullptr;
        return;
    }
    TJxSliceTreeItem *parent = FParent;
    TJxSliceTreeItem **link = &parent->FFirstChild;
    while (*link != this) {
        link = &(*link)->FNextSibling;
    }
    if (!FFirstChild) {
        *link = FNextSibling;
        if (!FNextSibling) {
            parent->LowerHighMax(parent->FHigh);
        }
    } else if (FHigh <= parent->FHigh) {
        // The children take this node's place in order.
        *link = FFirstChild;
        TJxSliceTreeItem *last = FFirstChild;
        for (TJxSliceTreeItem *child = FFirstChild; child; child = child->FNextSibling) {
            child->FParent = parent;
            last = child;
        }
        last->FNextSibling = FNextSibling;
        if (!FNextSibling) {
            parent->LowerHighMax(last->FHighMax);
        }
    } else {
        RemoveWithChildrenBeyondParent(link);
    }
    FFirstChild = nullptr;
    FParent = nullptr;
    FNextSibling = nullptr;
}

// This node reaches beyond its parent (it is the parent's last child). Its children go to
// the nearest ancestor whose own range they touch, in order, after that ancestor's last
// child; those that touch no ancestor up to the root become roots with new locks.
void TJxSliceTreeItem::RemoveWithChildrenBeyondParent(TJxSliceTreeItem **link) noexcept
{
    TJxSliceTreeItem *a = FParent;
    TJxSliceTreeItem *pending = nullptr;
    if (FFirstChild->FLow <= a->FHigh + 1) {
        *link = FFirstChild;
    } else {
        *link = nullptr;
        a->FHighMax = a->FHigh;
    }
    TJxSliceTreeItem *c = FFirstChild;
    while (c) {
        if (c->FLow <= a->FHigh + 1) {
            TJxSliceTreeItem *x = c->FNextSibling;
            if (!x || x->FLow > a->FHigh + 1) {
                // c ends the run that stays with a.
                if (!pending) {
                    if (!x) {
                        a->LowerHighMax(c->FHighMax);
                    } else {
                        a->FHighMax = std::max(a->FHigh, c->FHighMax);
                    }
                }
                c->FNextSibling = pending;
            }
            c->FParent = a;
            c = x;
        } else if (!a->FParent) {
            DetachChildrenAsRoots(c, /*keepFirstLock=*/false);
            return;
        } else {
            TJxSliceTreeItem *b = a->FParent;
            pending = a->FNextSibling;
            if (c->FLow <= b->FHigh + 1) {
                a->FNextSibling = c;
            } else {
                b->FHighMax = std::max(b->FHigh, a->FHighMax);
            }
            a = b;
        }
    }
}

// Makes `first` and its following siblings roots, each taking its elements first; all but
// the first (or all, without keepFirstLock) get new locks.
void TJxSliceTreeItem::DetachChildrenAsRoots(TJxSliceTreeItem *first, bool keepFirstLock) noexcept
{
    bool keepLock = keepFirstLock;
    for (TJxSliceTreeItem *child = first; child;) {
        TJxSliceTreeItem *next = child->FNextSibling;
        child->BeforeDetach();
        child->FNextSibling = nullptr;
        child->FParent = nullptr;
        child->FRooted.store(true, std::memory_order_release);
        if (!keepLock) {
            NewSubtreeLock(child);
        }
        keepLock = false;
        child = next;
    }
}

void TJxSliceTreeItem::NewSubtreeLock(TJxSliceTreeItem *node)
{
    TComPtr<ILock> lock(new TJxMultiReadExclusiveWriteSynchronizer);
    lock->BeginWrite();
    SetSubtreeLock(node, lock);
    lock->EndWrite();
}

void TJxSliceTreeItem::SetSubtreeLock(TJxSliceTreeItem *node, const TComPtr<ILock> &lock)
{
    node->FLock.Store(lock);
    for (TJxSliceTreeItem *child = node->FFirstChild; child; child = child->FNextSibling) {
        SetSubtreeLock(child, lock);
    }
}

} // namespace kelvara
