/*
 * Checks that TInterfaced adds interfaces to a base class while leaving counting and identity to
 * that base. TCountedBase answers IInterface itself and passes other queries to the virtual
 * GetInterface. One test class offers a single interface, the other stacks two TInterfaced layers
 * whose interfaces refine each other virtually. The tests query through Asked, which leaves one
 * reference on the object per successful call, and then compare pointers and the total count.
 */
#include "platform/com/TInterfaced.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class IOfferedFirst : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{0C1D2E3F-4A5B-6C7D-8E9F-A0B1C2D3E4F5}");
    virtual int First() = 0;

protected:
    ~IOfferedFirst() = default;
};

// Refines IOfferedFirst virtually, as the data interfaces refine each other.
class IOfferedRefined : public virtual IOfferedFirst
{
public:
    static constexpr TGUID IID = TGUID::FromText("{1C2D3E4F-5A6B-7C8D-9EAF-B0C1D2E3F405}");
    virtual int Refined() = 0;

protected:
    ~IOfferedRefined() = default;
};

class IOfferedNever : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{2C3D4E5F-6A7B-8C9D-AEBF-C0D1E2F30415}");

protected:
    ~IOfferedNever() = default;
};

// The least base TInterfaced asks for: one count, identity and an empty interface table.
class TCountedBase : public IInterface
{
public:
    virtual ~TCountedBase() = default;

    // GetInterface has to store the pointer and return true without counting, because the one
    // reference for the caller is added here. On failure the output is cleared and the count stays
    // untouched.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == IInterface::IID) {
            *obj = static_cast<IInterface *>(this);
        } else if (!GetInterface(iid, obj)) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        _AddRef();
        return S_OK;
    }
    std::int32_t _AddRef() noexcept override { return ++Count; }
    // Nothing is deleted at zero, so the tests can keep these objects on the stack and end with
    // references outstanding.
    std::int32_t _Release() noexcept override { return --Count; }

    std::int32_t Count = 0;

protected:
    virtual bool GetInterface(const TGUID &, void **) noexcept { return false; }
};

class TPlainEntries : public TInterfaced<TCountedBase, IOfferedFirst>
{
public:
    int First() override { return 1; }
};

// Both layers name their interface as virtual, so IOfferedFirst and the IOfferedFirst inside
// IOfferedRefined are one part. With separate parts, converting the object to IOfferedFirst would
// be ambiguous.
class TVirtualEntries
    : public TInterfaced<TInterfaced<TCountedBase, TVirtualInterface<IOfferedFirst>>,
                         TVirtualInterface<IOfferedRefined>>
{
public:
    int First() override { return 2; }
    int Refined() override { return 3; }
};

template <class I, class T>
I *Asked(T &object)
{
    void *obj = nullptr;
    EXPECT_EQ(object.QueryInterface(I::IID, &obj), S_OK);
    return static_cast<I *>(obj);
}

TEST(TInterfacedTest, OffersItsInterfacesOnTheBaseCount)
{
    TPlainEntries plain;
    EXPECT_EQ(Asked<IOfferedFirst>(plain), static_cast<IOfferedFirst *>(&plain));
    // The two Asked calls bring the count to 2, and _AddRef through the interface makes it 3, so
    // the interface counts on the base's field.
    EXPECT_EQ(Asked<IOfferedFirst>(plain)->_AddRef(), 3);
    EXPECT_EQ(plain.Count, 3);
    // Starts out non-null, so that the null afterwards proves the failed query cleared it.
    void *obj = &plain;
    EXPECT_EQ(plain.QueryInterface(IOfferedNever::IID, &obj), E_NOINTERFACE);
    EXPECT_EQ(obj, nullptr);
}

TEST(TInterfacedTest, VirtualEntriesShareOnePartAlongTheHierarchy)
{
    TVirtualEntries object;
    IOfferedFirst *first = Asked<IOfferedFirst>(object);
    EXPECT_EQ(first, static_cast<IOfferedFirst *>(Asked<IOfferedRefined>(object)));
    EXPECT_EQ(first->First(), 2);
    EXPECT_EQ(Asked<IOfferedRefined>(object)->Refined(), 3);
    EXPECT_EQ(object.Count, 3);
}

} // namespace
} // namespace kelvara
