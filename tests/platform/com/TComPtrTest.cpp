/*
 * Checks the reference arithmetic of TComPtr against an object that counts for itself. TCounted
 * starts at zero references, deletes itself when the count falls back to zero and raises the
 * caller's counter on the way. The tests copy, move, query, attach and detach pointers and read
 * the count through a raw TCounted pointer. That raw pointer holds no reference, so it may be used
 * only while something else keeps the object alive.
 */
#include "platform/com/TComPtr.h"

#include <gtest/gtest.h>

#include <atomic>

namespace kelvara {
namespace {

class IFoo : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{11111111-2222-3333-4444-555555555555}");
    virtual int Foo() = 0;

protected:
    // Protected and non-virtual, so a holder of an IFoo can't delete it and has to end its use
    // through _Release.
    ~IFoo() = default;
};

class IBar : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{66666666-7777-8888-9999-AAAAAAAAAAAA}");
    virtual int Bar() = 0;

protected:
    ~IBar() = default;
};

class IBaz : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{BBBBBBBB-CCCC-DDDD-EEEE-FFFFFFFFFFFF}");

protected:
    ~IBaz() = default;
};

// Counts its references and its destruction; implements IFoo and IBar.
class TCounted final : public IFoo, public IBar
{
public:
    explicit TCounted(int *destroyed)
        : FDestroyed(destroyed)
    {}
    ~TCounted() { ++*FDestroyed; }

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        // IFoo and IBar each bring their own IInterface part, so IInterface is answered with the
        // IFoo side every time. A varying answer would break the identity comparison further down.
        if (iid == IInterface::IID || iid == IFoo::IID) {
            *obj = static_cast<IFoo *>(this);
        } else if (iid == IBar::IID) {
            *obj = static_cast<IBar *>(this);
        } else {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        _AddRef();
        return S_OK;
    }
    std::int32_t _AddRef() noexcept override { return ++FCount; }
    std::int32_t _Release() noexcept override
    {
        // Kept in a local because FCount no longer exists once the object has deleted itself.
        const std::int32_t count = --FCount;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    int Foo() override { return 1; }
    int Bar() override { return 2; }
    std::int32_t Count() const { return FCount; }

private:
    std::atomic<std::int32_t> FCount{0};
    int *FDestroyed;
};

TEST(TComPtrTest, CopiesMovesAndResetsCountReferences)
{
    int destroyed = 0;
    auto *object = new TCounted(&destroyed);
    {
        TComPtr<IFoo> a = static_cast<IFoo *>(object);
        EXPECT_EQ(object->Count(), 1);
        TComPtr<IFoo> b = a;
        EXPECT_EQ(object->Count(), 2);
        TComPtr<IFoo> c = std::move(b);
        EXPECT_EQ(object->Count(), 2);
        EXPECT_FALSE(b);
        b = c; // copy-assign into an empty pointer
        EXPECT_EQ(object->Count(), 3);
        b = b; // self-assignment keeps the count
        EXPECT_EQ(object->Count(), 3);
        c = nullptr;
        EXPECT_EQ(object->Count(), 2);
        TComPtr<IInterface> up = a; // up-cast adds a reference
        EXPECT_EQ(object->Count(), 3);
        EXPECT_EQ(a->Foo(), 1);
    }
    // At the closing brace a, b and up held the last three references, so the count ran from 3 to
    // 0 and the destructor ran once.
    EXPECT_EQ(destroyed, 1);
}

TEST(TComPtrTest, QueriesFollowTheObjectsInterfaceTable)
{
    int destroyed = 0;
    TComPtr<IFoo> foo = static_cast<IFoo *>(new TCounted(&destroyed));
    auto *object = static_cast<TCounted *>(foo.Get());

    TComPtr<IBar> bar = Query<IBar>(foo);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->Bar(), 2);
    EXPECT_EQ(object->Count(), 2);

    TComPtr<IBaz> baz;
    EXPECT_EQ(baz.QueryFrom(foo.Get()), E_NOINTERFACE);
    EXPECT_FALSE(baz);
    EXPECT_FALSE(Supports<IBaz>(foo.Get()));
    EXPECT_EQ(object->Count(), 2);

    // A failed query into a filled pointer releases what it held.
    TComPtr<IBaz> none;
    TComPtr<IBar> reused = bar;
    EXPECT_EQ(object->Count(), 3);
    EXPECT_FALSE(Supports(nullptr, reused));
    EXPECT_FALSE(reused);
    EXPECT_EQ(object->Count(), 2);

    // Both references name one object: the identities match.
    EXPECT_EQ(Identity(foo.Get()), Identity(bar.Get()));
    // Taking the identities must leave no reference behind: foo and bar still account for both.
    EXPECT_EQ(object->Count(), 2);

    bar = nullptr;
    foo = nullptr;
    EXPECT_EQ(destroyed, 1);
}

TEST(TComPtrTest, AttachAndDetachTransferWithoutCounting)
{
    int destroyed = 0;
    auto *object = new TCounted(&destroyed);
    // Attach takes over a reference without adding one, so the fresh object, still at zero, gets
    // its first one by hand.
    object->_AddRef();
    TComPtr<IFoo> owned = TComPtr<IFoo>::Attach(object);
    EXPECT_EQ(object->Count(), 1);
    IFoo *raw = owned.Detach();
    EXPECT_EQ(object->Count(), 1);
    EXPECT_FALSE(owned);
    // Detach left the one reference with raw. This release takes it from 1 to 0 and destroys the
    // object; without it the object would leak.
    raw->_Release();
    EXPECT_EQ(destroyed, 1);
}

} // namespace
} // namespace kelvara
