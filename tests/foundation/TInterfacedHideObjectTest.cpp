/*
 * Checks the life of reference-counted objects that announce their end: how the last release, Free
 * and Hide notify the connected sinks, and when the memory goes. THolder plays the user that keeps
 * a strong reference and drops it on the notice, and can also fail or take a new reference there.
 * The objects write "destroyed" into the same log as the holders, so the order of notice and
 * destruction can be compared. Aggregated objects are covered too: they count on their controller
 * but keep their own identity and can outlive Free. TearDown requires gAlive to be 0, so a leak
 * fails the test that caused it.
 */
#include "foundation/TInterfacedHideObject.h"

#include "FoundationFakes.h"
#include "foundation/CommonInterfaces.h"
#include "foundation/TBaseOneSink.h"
#include "foundation/TInterfacedSimpleHideObject.h"
#include "foundation/TObjectRef.h"
#include "foundation/TOwnInterfacedObjectDispatch.h"
#include "platform/rtl/Variant.h"
#include "support/SoftCheckCapture.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using test::gAlive;
using test::IProbe;
using test::TProbe;

// A holder of one strong reference that lets go when the object hides; logs every notice.
class THolder final : public IHideEvents
{
public:
    // With raise the handler throws after logging; with keep it takes a new reference to the
    // object that is hiding.
    THolder(std::string name, std::vector<std::string> &log, bool raise = false, bool keep = false)
        : FName(std::move(name))
        , FLog(log)
        , FRaise(raise)
        , FKeep(keep)
    {}

    // Ends the connection of a holder whose handler raised, while its object still lives.
    void Unadvise()
    {
        (void)FPoint->Unadvise(FCookie);
        FPoint = nullptr;
    }

    // On return FHeld is the one counted reference left, since the container and the point are
    // released with the local variables. Tests that want the object to end by another release
    // clear FHeld after this call; the connection stays.
    void Hold(IInterface *object)
    {
        FHeld = object;
        // A raw pointer, used for comparison alone, so it does not keep the object alive.
        FIdentity = Identity(object).Get();
        TComPtr<IConnectionPointContainer> container = Query<IConnectionPointContainer>(object);
        TComPtr<IConnectionPoint> point;
        ASSERT_EQ(container->FindConnectionPoint(IHideEvents::IID, point), S_OK);
        ASSERT_EQ(point->Advise(this, &FCookie), S_OK);
        // Like every sink, the holder does not count the point: the object keeps it.
        FPoint = point.Get();
    }

    HRESULT OnHiding(IInterface *source) override
    {
        FLog.push_back(FName + (source == FIdentity ? " hiding" : " wrong"));
        // Throws before the connection is ended, so FPoint and FCookie stay set. If the object
        // lives on, the test must call Unadvise.
        if (FRaise) {
            throw std::runtime_error("handler fails");
        }
        (void)FPoint->Unadvise(FCookie);
        // Cleared before FHeld, because the point belongs to the object and may not outlast the
        // reference dropped next.
        FPoint = nullptr;
        FHeld = nullptr;
        if (FKeep) {
            // Taken after FHeld is gone, so this is a new reference made while the object is
            // already hiding.
            FKept = TComPtr<IInterface>(source);
        }
        return S_OK;
    }

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (iid == IInterface::IID || iid == IHideEvents::IID) {
            *obj = static_cast<IHideEvents *>(this);
            return S_OK;
        }
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    // The holder lives on the stack of its test, so references do not control its life. The fixed
    // results 2 and 1 keep a caller from seeing a count of 0.
    std::int32_t _AddRef() noexcept override { return 2; }
    std::int32_t _Release() noexcept override { return 1; }

    TComPtr<IInterface> FHeld;
    // With `keep`: a reference taken during the notice.
    TComPtr<IInterface> FKept;

private:
    std::string FName;
    std::vector<std::string> &FLog;
    bool FRaise;
    bool FKeep;
    IConnectionPoint *FPoint = nullptr;
    IInterface *FIdentity = nullptr;
    std::uint32_t FCookie = 0;
};

class TInterfacedHideObjectTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(gAlive, 0); }
    std::vector<std::string> Log;
};

// Takes and drops an interface reference to itself during construction and set-up.
class TSelfReferencing : public TProbe
{
public:
    // The count goes from 0 to 1 and back to 0 while the constructor runs. That return to 0 must
    // not be taken for a last release.
    TSelfReferencing() { TComPtr<IProbe> self(this); }

protected:
    void AfterConstruction() override
    {
        TProbe::AfterConstruction();
        TComPtr<IProbe> self(this);
        // Fails after the reference has come and gone. CreateObject has to destroy the object
        // before it passes the exception on, which TearDown checks through gAlive.
        if (Fail) {
            throw std::runtime_error("set-up fails");
        }
    }

public:
    static inline bool Fail = false;
};

TEST_F(TInterfacedHideObjectTest, ConstructionReferencesDoNotFreeTheNewObject)
{
    TSelfReferencing *object = CreateObject<TSelfReferencing>();
    EXPECT_EQ(gAlive, 1);
    // No reference is left over from construction, so the raw pointer is the sole owner and Free
    // ends the object at once.
    EXPECT_EQ(object->RefCount(), 0);
    EXPECT_FALSE(object->Destroying());
    object->Free();

    TSelfReferencing::Fail = true;
    EXPECT_THROW(CreateObject<TSelfReferencing>(), std::runtime_error);
    // The flag is static and would make later creations of this class fail as well.
    TSelfReferencing::Fail = false;
}

TEST_F(TInterfacedHideObjectTest, LastReleaseHidesAndDestroys)
{
    THolder holder("weak", Log);
    TComPtr<IProbe> probe(CreateObject<TProbe>(nullptr, &Log));
    holder.Hold(probe.Get());
    // The holder lets go on the notice; the object is destroyed by the last release.
    holder.FHeld = nullptr;
    probe = nullptr;
    EXPECT_EQ(Log, (std::vector<std::string>{"weak hiding", "destroyed"}));
}

TEST_F(TInterfacedHideObjectTest, AReferenceTakenDuringTheLastReleasesNoticeKeepsTheObject)
{
    for (const bool aggregated : {false, true}) {
        SCOPED_TRACE(aggregated ? "aggregated" : "free-standing");
        Log.clear();
        // A null controller makes the probe free-standing; otherwise the probe counts its
        // references on this second object.
        TComPtr<IProbe> controller(aggregated ? CreateObject<TProbe>() : nullptr);
        THolder keeper("keeper", Log, /*raise=*/false, /*keep=*/true);
        TProbe *object = CreateObject<TProbe>(controller.Get(), &Log);
        if (aggregated) {
            // An aggregated object ends through its controller's Free; the keeper's reference
            // then keeps its memory.
            keeper.Hold(object->Self());
            // Just the strong reference goes. The connection stays, so the keeper still gets the
            // notice and takes FKept from it.
            keeper.FHeld = nullptr;
            object->Free();
        } else {
            TComPtr<IProbe> probe(object);
            keeper.Hold(probe.Get());
            keeper.FHeld = nullptr;
            probe = nullptr;
        }
        EXPECT_EQ(Log, (std::vector<std::string>{"keeper hiding"}));
        // The object itself is alive in both cases, and the aggregated run adds its controller,
        // hence 2 instead of 1.
        EXPECT_EQ(gAlive, aggregated ? 2 : 1);
        // The kept reference was the last one, so the object goes now, without a second "hiding"
        // line.
        keeper.FKept = nullptr;
        EXPECT_EQ(Log, (std::vector<std::string>{"keeper hiding", "destroyed"}));
    }
}

// The counts change on any thread: references released on other threads while the owner
// frees the object, or without an owner, end it once, after the last of them.
TEST_F(TInterfacedHideObjectTest, ReferencesReleasedOnOtherThreadsEndTheObjectOnce)
{
    constexpr int Rounds = 200;
    for (int round = 0; round < Rounds; ++round) {
        TProbe *object = CreateObject<TProbe>(nullptr, &Log);
        // The owner's reference makes sure its Free comes before the last release.
        TComPtr<IProbe> own(object);
        // Holds the threads back until all three exist, which makes their releases more likely to
        // overlap.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            // The reference is taken on this thread before the new one starts, so the object
            // cannot end in between. With own there are 4 references at that point. The lambda is
            // mutable because it clears its captured ref.
            threads.emplace_back([&go, ref = TComPtr<IProbe>(object)]() mutable {
                while (!go.load()) {
                }
                // Each copy adds and drops one reference while ref holds another, so the count
                // changes often but cannot reach 0 in this loop.
                for (int i = 0; i < 50; ++i) {
                    const TComPtr<IProbe> copy(ref);
                }
                ref = nullptr;
            });
        }
        go = true;
        // Every other round the owner frees it meanwhile; otherwise the last release ends it.
        if (round % 2 == 1) {
            object->Free();
        }
        own = nullptr;
        for (std::thread &thread : threads) {
            thread.join();
        }
        // Read after the joins, when no thread can still be releasing the object.
        EXPECT_EQ(gAlive, 0);
    }
    // One entry per round, 200 in all: fewer would mean a lost end, more a double one.
    EXPECT_EQ(Log, std::vector<std::string>(Rounds, "destroyed"));
}

TEST_F(TInterfacedHideObjectTest, FreeNotifiesHoldersInConnectionOrderBeforeDestruction)
{
    TProbe *object = CreateObject<TProbe>(nullptr, &Log);
    THolder first("first", Log);
    THolder second("second", Log);
    first.Hold(object->Self());
    second.Hold(object->Self());
    // Two holders make two references; their connections add none.
    EXPECT_EQ(object->RefCount(), 2);

    object->Free();
    EXPECT_EQ(Log, (std::vector<std::string>{"first hiding", "second hiding", "destroyed"}));
    EXPECT_FALSE(first.FHeld);
}

TEST_F(TInterfacedHideObjectTest, FreedObjectStaysAllocatedUntilItsLastReference)
{
    TProbe *object = CreateObject<TProbe>(nullptr, &Log);
    // This reference has no sink behind it, so nothing drops it when the object hides.
    TComPtr<IProbe> stray(object);
    object->Free();
    test::TSoftCheckCapture softChecks;
    // After Free, new interfaces are refused with a soft check, while the pointer already held
    // still works, as the call to Value shows.
    EXPECT_FALSE(Query<IHide>(stray.Get()));
    EXPECT_EQ(softChecks.Messages(), std::vector<std::string>{"interface asked of a freed object"});
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(stray->Value(), 42);
    stray = nullptr;
    EXPECT_EQ(Log, (std::vector<std::string>{"destroyed"}));
}

TEST_F(TInterfacedHideObjectTest, RaisingSinkDoesNotStopTheNotification)
{
    TProbe *object = CreateObject<TProbe>();
    THolder raising("raising", Log, /*raise=*/true);
    THolder after("after", Log);
    raising.Hold(object->Self());
    after.Hold(object->Self());
    // The handler throws before it would drop FHeld, so the reference is dropped here. Otherwise
    // Free could not destroy the object and TearDown would find it alive.
    raising.FHeld = nullptr;
    object->Free();
    EXPECT_EQ(Log, (std::vector<std::string>{"raising hiding", "after hiding"}));
}

TEST_F(TInterfacedHideObjectTest, DispatchSinksFollowTheVTableSinks)
{
    TProbe *object = CreateObject<TProbe>();
    // Hide does not end the object, so a reference is needed to keep it through the test and to
    // end it afterwards.
    TComPtr<IInterface> own(object->Self());
    test::TDispatchLogSink dispatch(IJXHideEvents::IID, Log);
    // Connected first on purpose: the expected log still has it last, after both vtable sinks and
    // in spite of the exception.
    dispatch.Connect(object->Self());
    THolder raising("raising", Log, /*raise=*/true);
    raising.Hold(object->Self());
    raising.FHeld = nullptr;
    THolder holder("holder", Log);
    holder.Hold(object->Self());
    holder.FHeld = nullptr;
    object->Hide();
    EXPECT_EQ(
        Log,
        (std::vector<std::string>{"raising hiding", "holder hiding", "dispatch 401 identity"}));
    // The raising holder is still connected and is destroyed before own, as locals go in reverse
    // order. Without this call the last release would notify a holder that no longer exists.
    raising.Unadvise();
}

TEST_F(TInterfacedHideObjectTest, HideOnALiveObjectNotifiesAndKeepsItUsable)
{
    TComPtr<IProbe> probe(CreateObject<TProbe>());
    THolder holder("holder", Log);
    holder.Hold(probe.Get());
    Query<IHide>(probe.Get())->Hide();
    EXPECT_EQ(Log, (std::vector<std::string>{"holder hiding"}));
    EXPECT_EQ(probe->Value(), 42);
    // A second notice reaches the sinks connected then, here none.
    Query<IHide>(probe.Get())->Hide();
    EXPECT_EQ(Log.size(), 1u);
}

// A controller that aggregates a probe and offers IHide of its own.
class TController final : public TInterfaced<TOwnInterfacedObject, IHide>
{
public:
    // Passing Self() makes this object the probe's controller. The probe is held by a raw pointer,
    // so it has to be ended with Free.
    TController() { Inner = CreateObject<TProbe>(Self()); }
    ~TController() override { FreeInner(); }
    // Does nothing, but its presence gives the controller an IHide that differs from the probe's,
    // which the identity test relies on.
    void Hide() noexcept override {}
    void FreeInner(TObject * = nullptr)
    {
        if (Inner) {
            // Inner is emptied before the call, so a repeated or nested call, such as the one from
            // the destructor, finds null and does not free the probe twice.
            std::exchange(Inner, nullptr)->Free();
        }
    }
    TProbe *Inner;
};

TEST_F(TInterfacedHideObjectTest, AggregatedObjectCountsOnItsControllerButKeepsItsIdentity)
{
    TComPtr<IInterface> controller(CreateObject<TController>()->Self());
    // Goes from the interface back to the class to reach Inner. The temporary reference is gone
    // after this line, and controller keeps the object alive.
    TProbe *inner = static_cast<TController *>(Query<IControlledObject>(controller).Get())->Inner;
    // One reference is held by controller and this call adds the second, so the probe's creation
    // left none behind.
    ASSERT_EQ(controller->_AddRef(), 2);
    controller->_Release();

    TComPtr<IProbe> probe = Query<IProbe>(inner->Self());
    EXPECT_EQ(probe->Value(), 42);
    // The reference in probe is counted on the controller, so the inner object's own count stays 0
    // while it is held.
    EXPECT_EQ(inner->RefCount(), 0);
    EXPECT_EQ(static_cast<TOwnInterfacedObject *>(inner)->GetController(), controller);
    // IHide is the inner object's own; an interface it lacks comes from the controller.
    EXPECT_EQ(Query<IHide>(inner->Self()).Get(), static_cast<IHide *>(inner));
    EXPECT_EQ(Identity(probe.Get()).Get(), inner->Self());
    EXPECT_NE(Identity(probe.Get()), Identity(controller.Get()));
    probe = nullptr;
    // Back to 2, as before the query: dropping probe took its reference off the controller again.
    EXPECT_EQ(controller->_AddRef(), 2);
    controller->_Release();
}

TEST_F(TInterfacedHideObjectTest, AggregatedObjectFreedWhileHeldStaysUntilItsLastReference)
{
    auto *controller = CreateObject<TController>();
    TComPtr<IInterface> holdController(controller->Self());
    TProbe *inner = controller->Inner;
    // The controller made the probe without a log, so it is set here to catch the destruction.
    inner->Log = &Log;
    TComPtr<IProbe> probe = Query<IProbe>(inner->Self());
    // The first holder makes the controller free the object inside the object's own hide
    // notification; the notification still reaches the second holder.
    TObjectRef freeing(inner->Self());
    // TController::FreeInner takes a TObject pointer so that it can serve as this handler.
    freeing.OnObjectHiding = TNotifyEvent(controller, &TController::FreeInner);
    THolder holder("holder", Log);
    holder.Hold(inner->Self());
    holder.FHeld = nullptr;

    // The probe is freed while its sinks are being notified. The reference in probe keeps the
    // memory, so the loop can go on to the second holder.
    inner->Hide();
    EXPECT_EQ(controller->Inner, nullptr);
    EXPECT_FALSE(freeing.HasRef());
    EXPECT_EQ(Log, (std::vector<std::string>{"holder hiding"}));
    EXPECT_EQ(probe->Value(), 42);
    probe = nullptr;
    EXPECT_EQ(Log, (std::vector<std::string>{"holder hiding", "destroyed"}));
}

TEST_F(TInterfacedHideObjectTest, ClassIdentifiers)
{
    EXPECT_EQ(TOwnInterfacedObject::ClassGUID().ToText(), "{86B7D164-4A96-458A-AF3F-88F3129910CF}");
    EXPECT_EQ(TInterfacedHideObject::ClassGUID().ToText(),
              "{1D328B3D-2D91-40B0-BFF8-6B248B36F647}");
    TProbe *object = CreateObject<TProbe>();
    // Asked through the base class, the object must still answer with TProbe's identifier and
    // name, which shows that the calls are virtual.
    const TOwnInterfacedObject &base = *object;
    EXPECT_EQ(base.GetClassGUID(), TProbe::ClassGUID());
    EXPECT_EQ(base.ClassName(), "TProbe");
    object->Free();
}

class TSimpleProbe final : public TInterfacedSimpleHideObject
{
public:
    TSimpleProbe() { ++gAlive; }
    ~TSimpleProbe() override { --gAlive; }
};

TEST_F(TInterfacedHideObjectTest, SimpleHideObjectMakesItsPointsOnDemandAndHidesAtItsEnd)
{
    TComPtr<IHide> object(CreateObject<TSimpleProbe>());
    // Hiding must also work before anyone has asked for a connection point; Hold below is the
    // first to do so.
    object->Hide();
    THolder holder("holder", Log);
    holder.Hold(object.Get());
    holder.FHeld = nullptr;
    object = nullptr;
    EXPECT_EQ(Log, (std::vector<std::string>{"holder hiding"}));
}

TEST_F(TInterfacedHideObjectTest, DispatchBaseOffersNoLateBoundCalls)
{
    TComPtr<IJXHideEvents> object(CreateObject<TOwnInterfacedObjectDispatch<IJXHideEvents>>());
    // The 7 and the address in info are marks: the checks at the end show that the refused calls
    // left their output arguments untouched.
    std::uint32_t count = 7;
    void *info = &count;
    TDispParams params;
    EXPECT_EQ(object->GetTypeInfoCount(&count), E_NOTIMPL);
    EXPECT_EQ(object->GetTypeInfo(0, 0, &info), E_NOTIMPL);
    EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, nullptr, 0, 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(object->Invoke(1, GUID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr),
              E_NOTIMPL);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(info, &count);
}

TEST(BitRoutinesTest, LowestSetBitIndex)
{
    // Zero has no set bit and gives -1. In 0b1100 bits 2 and 3 are set, so the result is 2; the
    // last two cases cover the highest bit alone and all bits set.
    const std::pair<std::uint64_t, int> cases[] = {
        {0, -1}, {1, 0}, {0b1100, 2}, {1ull << 63, 63}, {~0ull, 0}};
    for (auto [value, index] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(LowestSetBitIndex(value), index);
    }
}

} // namespace
} // namespace kelvara
