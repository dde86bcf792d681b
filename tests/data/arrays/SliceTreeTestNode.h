#pragma once

#include "data/arrays/TJxSliceTreeItem.h"

#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace kelvara::testing {

// A minimal slice-tree node with storage: the root holds the values, slices read them under
// the read lock, and a node cut loose copies its covered range (like a stored array).
class TTestNode final : public TJxSliceTreeItem, public IInterface
{
public:
    static inline std::atomic<int> Instances{0};

    // Element i of a new root is ValueOf(i).
    static std::int64_t ValueOf(std::int64_t i) { return i * 3 + 1; }

    static TComPtr<TTestNode> CreateRoot(std::int64_t low, std::int64_t high)
    {
        auto *node = new TTestNode(nullptr);
        node->FLow = low;
        node->FHigh = high;
        node->SetHighMax(high);
        for (std::int64_t i = low; i <= high; ++i) {
            node->FValues.push_back(ValueOf(i));
        }
        return TComPtr<TTestNode>(node);
    }

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == IInterface::IID) {
            *obj = static_cast<IInterface *>(this);
            AddRefNode();
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    std::int32_t _AddRef() noexcept override { return AddRefNode(); }
    std::int32_t _Release() noexcept override { return ReleaseNode(); }
    std::string ClassName() const override { return "TTestNode"; }

    TComPtr<TTestNode> Slice(std::int64_t low, std::int64_t high)
    {
        return TComPtr<TTestNode>::Attach(static_cast<TTestNode *>(SliceFromTo(low, high)));
    }

    std::int64_t Get(std::int64_t i)
    {
        if (IsRoot()) {
            return FValues[static_cast<std::size_t>(i - FLow)];
        }
        auto lock = BeginReadCurrent(FLock);
        auto *root = static_cast<TTestNode *>(FindRoot());
        std::int64_t value = root->FValues[static_cast<std::size_t>(i - root->FLow)];
        lock->EndRead();
        return value;
    }

    std::size_t StoredCount() const { return FValues.size(); }

protected:
    TJxSliceTreeItem *CreateRelative() override { return new TTestNode(this); }

    void BeforeDetach() override
    {
        auto *root = static_cast<TTestNode *>(FindRoot());
        auto first = root->FValues.begin() + (FLow - root->FLow);
        FValues.assign(first, first + (NodeHighMax() - FLow + 1));
    }

private:
    explicit TTestNode(TTestNode *relative)
        : TJxSliceTreeItem(relative)
    {
        ++Instances;
    }
    ~TTestNode() override { --Instances; }

    std::vector<std::int64_t> FValues;
};

// Checks the tree invariants of the tree below `root` (call under its lock or with no
// other thread running): order, placement, non-touching siblings, covered highs, parent
// links and one shared lock.
inline void ExpectTreeValid(TJxSliceTreeItem *root)
{
    ASSERT_EQ(root->NodeParent(), nullptr);
    ASSERT_TRUE(root->IsRoot());
    auto lock = root->NodeLock();
    std::vector<TJxSliceTreeItem *> pending{root};
    while (!pending.empty()) {
        TJxSliceTreeItem *node = pending.back();
        pending.pop_back();
        SCOPED_TRACE("node [" + std::to_string(node->NodeLow()) + ".."
                     + std::to_string(node->NodeHigh()) + "]");
        EXPECT_EQ(node->NodeLock(), lock);
        std::int64_t highMax = node->NodeHigh();
        TJxSliceTreeItem *previous = nullptr;
        for (auto *child = node->NodeFirstChild(); child; child = child->NodeNextSibling()) {
            EXPECT_EQ(child->NodeParent(), node);
            EXPECT_FALSE(child->IsRoot());
            EXPECT_GE(child->NodeLow(), node->NodeLow());
            EXPECT_LE(child->NodeLow(), node->NodeHigh() + 1);
            if (previous) {
                EXPECT_GT(child->NodeLow(), previous->NodeHighMax() + 1);
            }
            highMax = std::max(highMax, child->NodeHighMax());
            previous = child;
            pending.push_back(child);
        }
        if (previous) {
            EXPECT_EQ(node->NodeHighMax(), std::max(node->NodeHigh(), previous->NodeHighMax()));
        } else {
            EXPECT_EQ(node->NodeHighMax(), node->NodeHigh());
        }
    }
}

// The children's ranges of a node as "[low..high]" texts, for compact expectations.
inline std::vector<std::string> ChildRanges(TJxSliceTreeItem *node, std::int64_t offset = 0)
{
    std::vector<std::string> result;
    for (auto *child = node->NodeFirstChild(); child; child = child->NodeNextSibling()) {
        result.push_back("[" + std::to_string(child->NodeLow() - offset) + ".."
                         + std::to_string(child->NodeHigh() - offset) + "]");
    }
    return result;
}

} // namespace kelvara::testing
