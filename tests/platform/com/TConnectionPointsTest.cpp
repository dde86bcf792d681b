/*
 * Checks how connection points store sinks, hand out cookies and share the life of the object that
 * contains them. TSource owns a TConnectionPoints with two points and answers container queries by
 * forwarding to it, while sinks are plain counted objects. The tests advise and unadvise sinks,
 * then compare reference counts with the number of holders. Since TSource is itself a
 * TCountedSink, one static counter covers sources and sinks, and the fixture expects it to be back
 * at zero after each test.
 */
#include "platform/com/TConnectionPoints.h"

#include <atomic>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

constexpr TGUID kEventsA = TGUID::FromText("{0A0A0A0A-0000-0000-0000-000000000001}");
constexpr TGUID kEventsB = TGUID::FromText("{0B0B0B0B-0000-0000-0000-000000000002}");

// A plain counted object; counts its live instances.
class TCountedSink : public IInterface
{
public:
    static inline int Alive = 0;
    TCountedSink() { ++Alive; }
    // Virtual because _Release deletes through TCountedSink, and the object may be a TSource whose
    // points have to be destroyed too.
    virtual ~TCountedSink() { --Alive; }

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == IInterface::IID) {
            *obj = static_cast<IInterface *>(this);
            // The caller receives a counted reference, so it is added before success is reported.
            _AddRef();
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    std::int32_t _AddRef() noexcept override { return ++FRefCount; }
    std::int32_t _Release() noexcept override
    {
        std::int32_t count = --FRefCount;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    std::int32_t RefCount() const { return FRefCount; }

private:
    std::atomic<std::int32_t> FRefCount = 0;
};

// An object with a connection-point container, answering IConnectionPointContainer.
class TSource final : public TCountedSink, public IConnectionPointContainer
{
public:
    // The TCountedSink base is complete before FPoints is built, so its address can be passed on
    // here. The cast picks the side whose IInterface serves as the object's identity.
    TSource()
        : FPoints(static_cast<TCountedSink *>(this))
    {
        A = FPoints.CreateConnectionPoint(kEventsA);
        B = FPoints.CreateConnectionPoint(kEventsB);
    }

    // Overrides the method of both bases, so a query through either side finds the container
    // interface first and then falls back to the sink's answer. _AddRef and _Release likewise lead
    // both sides to one count.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == IConnectionPointContainer::IID) {
            *obj = static_cast<IConnectionPointContainer *>(this);
            _AddRef();
            return S_OK;
        }
        return TCountedSink::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() noexcept override { return TCountedSink::_AddRef(); }
    std::int32_t _Release() noexcept override { return TCountedSink::_Release(); }
    HRESULT EnumConnectionPoints(std::vector<TComPtr<IConnectionPoint>> &points) noexcept override
    {
        return FPoints.EnumConnectionPoints(points);
    }
    HRESULT FindConnectionPoint(const TGUID &iid,
                                TComPtr<IConnectionPoint> &point) noexcept override
    {
        return FPoints.FindConnectionPoint(iid, point);
    }

    TConnectionPoints FPoints;
    // A and B are borrowed: FPoints owns the points, so these pointers hold no reference and are
    // valid only while their point exists.
    TConnectionPoint *A = nullptr;
    TConnectionPoint *B = nullptr;
};

class TConnectionPointsTest : public ::testing::Test
{
protected:
    // Runs after the test body has returned, so its local pointers are already gone. Dropping
    // Source first leaves nothing that should be alive, and any remaining instance is a leaked
    // reference.
    void TearDown() override
    {
        Source = nullptr;
        EXPECT_EQ(TCountedSink::Alive, 0);
    }

    TComPtr<TSource> Source{new TSource};
};

TEST_F(TConnectionPointsTest, CookiesNameSlotsAndFreedSlotsAreReusedInPlace)
{
    TConnectionPoint &point = *Source->A;
    TComPtr<TCountedSink> sinks[3] = {new TCountedSink, new TCountedSink, new TCountedSink};
    std::uint32_t cookies[3] = {};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(point.Advise(sinks[i].Get(), &cookies[i]), S_OK);
        // A cookie is the slot index plus one: the sink in slot 0 gets 1, the one in slot 2 gets
        // 3.
        EXPECT_EQ(cookies[i], static_cast<std::uint32_t>(i + 1));
        EXPECT_EQ(sinks[i]->RefCount(), 2);
    }

    ASSERT_EQ(point.Unadvise(2), S_OK);
    EXPECT_EQ(sinks[1]->RefCount(), 1);
    // SinkCount counts slots, freed ones included. Cookie 2 emptied slot 1, yet slot 2 stays where
    // it was, so cookie 3 remains valid.
    EXPECT_EQ(point.SinkCount(), 3u);
    EXPECT_EQ(point.Sink(0), sinks[0].Get());
    EXPECT_EQ(point.Sink(1), nullptr);
    EXPECT_EQ(point.Sink(2), sinks[2].Get());

    std::uint32_t cookie = 0;
    ASSERT_EQ(point.Advise(sinks[1].Get(), &cookie), S_OK);
    EXPECT_EQ(cookie, 2u);
    ASSERT_EQ(point.Advise(sinks[1].Get(), &cookie), S_OK);
    // The same sink may be advised twice. Slot 1 was refilled just before under cookie 2, so no
    // slot is free and a fourth one is appended.
    EXPECT_EQ(cookie, 4u);
    EXPECT_EQ(point.Sink(99), nullptr);
}

TEST_F(TConnectionPointsTest, UnadviseOfAnUnknownCookieFails)
{
    TConnectionPoint &point = *Source->A;
    TComPtr<TCountedSink> sink(new TCountedSink);
    std::uint32_t cookie = 0;
    ASSERT_EQ(point.Advise(sink.Get(), &cookie), S_OK);
    // Cookies start at 1, so 0 names no slot; 2 and 1000 lie past the single slot in use.
    for (std::uint32_t bad : {0u, 2u, 1000u}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(point.Unadvise(bad), CONNECT_E_NOCONNECTION);
    }
    EXPECT_EQ(point.Unadvise(cookie), S_OK);
    // The slot is empty after the first call, so repeating a cookie is an error and releases
    // nothing a second time.
    EXPECT_EQ(point.Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point.Advise(nullptr, &cookie), E_POINTER);
}

TEST_F(TConnectionPointsTest, PointsAreFoundByInterfaceAndCountOnTheirObject)
{
    TComPtr<IConnectionPointContainer> container =
        Query<IConnectionPointContainer>(static_cast<TCountedSink *>(Source.Get()));
    TComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(kEventsB, point), S_OK);
    EXPECT_EQ(point.Get(), Source->B);
    TGUID iid;
    ASSERT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, kEventsB);
    // Three references: Source, container and point, all on the one object.
    EXPECT_EQ(Source->RefCount(), 3);

    TComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(point->GetConnectionPointContainer(back), S_OK);
    EXPECT_EQ(back, container);

    constexpr TGUID unknown = TGUID::FromText("{0C0C0C0C-0000-0000-0000-000000000003}");
    EXPECT_EQ(container->FindConnectionPoint(unknown, point), CONNECT_E_NOCONNECTION);
    // A failed search also clears the output pointer, which still held point B from the search
    // above.
    EXPECT_FALSE(point);

    std::vector<TComPtr<IConnectionPoint>> all;
    ASSERT_EQ(container->EnumConnectionPoints(all), S_OK);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].Get(), Source->A);
    EXPECT_EQ(all[1].Get(), Source->B);
}

TEST_F(TConnectionPointsTest, FreeingAPointReleasesItsSinks)
{
    TComPtr<TCountedSink> sink(new TCountedSink);
    std::uint32_t cookie = 0;
    ASSERT_EQ(Source->A->Advise(sink.Get(), &cookie), S_OK);
    ASSERT_EQ(Source->B->Advise(sink.Get(), &cookie), S_OK);
    // One reference belongs to the local pointer and one to each of the two points.
    EXPECT_EQ(sink->RefCount(), 3);
    Source->FPoints.FreeConnectionPoint(Source->A);
    EXPECT_EQ(sink->RefCount(), 2);
    TComPtr<IConnectionPoint> point;
    EXPECT_EQ(Source->FPoints.FindConnectionPoint(kEventsA, point), CONNECT_E_NOCONNECTION);
    // The container releases the rest when its object ends.
    Source = nullptr;
    // Source was the last holder of its object, so point B is destroyed with it and gives up its
    // reference, taking the count from 2 to 1.
    EXPECT_EQ(sink->RefCount(), 1);
}

} // namespace
} // namespace kelvara
