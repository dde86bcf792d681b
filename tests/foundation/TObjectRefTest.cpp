/*
 * Follows references to objects from connection to the object's end, using probes whose live
 * number is kept in the shared counter gAlive. A test creates a probe, points a TObjectRef or
 * TObjectReferences at it and then releases the last count, which makes the dying object notify
 * its references. These fire hiding, removing and removed, and a listener logs the order or
 * interferes by throwing, freeing or changing the list. Reference counts then show whether a
 * reference gave back exactly what it took. The final test covers the multicast event on its own.
 */
#include "foundation/TObjectRef.h"

#include "FoundationFakes.h"
#include "common/OleCheck.h"
#include "foundation/TMultiCastEvent.h"
#include "foundation/TObjectReferences.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kelvara {
namespace {

using test::gAlive;
using test::IProbe;
using test::TProbe;

using TRefEventLog = std::vector<std::string>;

// Records the events of references into one log.
struct TRefListener
{
    TRefEventLog Log;
    // The event whose logged text equals this throws. For list events the text includes the index,
    // as in "removed 0".
    std::string Raise;
    TObjectRef *FreeOnRemoved = nullptr;
    // Set only if the freed reference could still be read inside its own handler, with its object
    // already let go.
    bool FreedReferenceAliveInHandler = false;

    void Hiding(TObject *) { Note("hiding"); }
    void Removing(TObject *) { Note("removing"); }
    void Removed(TObject *)
    {
        Note("removed");
        if (FreeOnRemoved) {
            FreeOnRemoved->Free();
            // Reads the reference after Free, so its memory has to last until the event returns.
            // The gAlive part shows that the object itself still exists while it notifies.
            FreedReferenceAliveInHandler = gAlive > 0 && FreeOnRemoved->HasRef() == false;
        }
    }
    void ListHiding(TObject *, IInterface *) { Note("hiding"); }
    void Added(TObject *, IInterface *, std::int32_t i) { Note("added " + std::to_string(i)); }
    void ListRemoving(TObject *, IInterface *, std::int32_t i)
    {
        Note("removing " + std::to_string(i));
    }
    void ListRemoved(TObject *, IInterface *, std::int32_t i)
    {
        Note("removed " + std::to_string(i));
    }

    void Note(const std::string &what)
    {
        // Logged before the throw, so a failing handler leaves its entry behind too.
        Log.push_back(what);
        if (what == Raise) {
            throw std::runtime_error("handler fails");
        }
    }

    // The handlers point at this listener, so it must outlive the last event of the reference.
    void Attach(TObjectRef &ref)
    {
        ref.OnObjectHiding = TNotifyEvent(this, &TRefListener::Hiding);
        ref.OnObjectRemoving = TNotifyEvent(this, &TRefListener::Removing);
        ref.OnObjectRemoved = TNotifyEvent(this, &TRefListener::Removed);
    }
    void Attach(TObjectReferences &refs)
    {
        refs.OnObjectHiding = TNotifyIUnknown(this, &TRefListener::ListHiding);
        refs.OnObjectAdded = TNotifyIUnknownIndex(this, &TRefListener::Added);
        refs.OnObjectRemoving = TNotifyIUnknownIndex(this, &TRefListener::ListRemoving);
        refs.OnObjectRemoved = TNotifyIUnknownIndex(this, &TRefListener::ListRemoved);
    }
};

class TObjectRefTest : public ::testing::Test
{
protected:
    // Runs after the locals of the test body are destroyed, so a count that was taken and not
    // given back shows up here. Listener is a fixture member and still exists when those locals
    // fire their last events.
    void TearDown() override { EXPECT_EQ(gAlive, 0); }
    TRefListener Listener;
};

TEST_F(TObjectRefTest, WeakReferenceDropsTheObjectWhenItsLastReferenceGoes)
{
    TComPtr<IProbe> probe(CreateObject<TProbe>());
    std::unique_ptr<TObjectRef, TFreeDeleter> ref(new TObjectRef(probe.Get()));
    Listener.Attach(*ref);
    EXPECT_TRUE(ref->HasRef());
    // The count is the one held by probe. A reference made without keepAlive adds none.
    EXPECT_EQ(static_cast<TProbe *>(probe.Get())->RefCount(), 1);

    // Notification is synchronous: all three events have been logged by the time the assignment
    // returns.
    probe = nullptr;
    EXPECT_EQ(gAlive, 0);
    EXPECT_EQ(Listener.Log, (TRefEventLog{"hiding", "removing", "removed"}));
    EXPECT_FALSE(ref->HasRef());
}

TEST_F(TObjectRefTest, WeakReferencesHideInConnectionOrderAndMayBeFreedInTheirEvents)
{
    TProbe *object = CreateObject<TProbe>();
    // The owner holds an interface reference, as an object with count 0 ends at the first
    // release of any reference taken to it.
    TComPtr<IInterface> own(object->Self());
    TRefListener second;
    // A raw pointer, because the removed handler frees this reference. A unique_ptr would free it
    // a second time.
    auto *first = new TObjectRef(object->Self());
    std::unique_ptr<TObjectRef, TFreeDeleter> later(new TObjectRef(object->Self()));
    Listener.Attach(*first);
    second.Attach(*later);
    Listener.FreeOnRemoved = first;
    object->Free();
    own = nullptr;
    EXPECT_EQ(Listener.Log, (TRefEventLog{"hiding", "removing", "removed"}));
    EXPECT_TRUE(Listener.FreedReferenceAliveInHandler);
    // Freeing the first reference in the middle of the notice must not cost the next one its
    // events.
    EXPECT_EQ(second.Log, (TRefEventLog{"hiding", "removing", "removed"}));
    // `first` is gone now; LeakSanitizer and AddressSanitizer watch that it went once.
}

TEST_F(TObjectRefTest, FreedReferencesLetGoOfTheirObjectsAtOnce)
{
    TComPtr<IProbe> probe(CreateObject<TProbe>());
    auto *object = static_cast<TProbe *>(probe.Get());
    auto *ref = new TObjectRef(probe.Get(), /*keepAlive=*/true);
    auto *refs = new TObjectReferences;
    refs->Add(probe.Get());
    refs->SetKeepAlive(true);
    Listener.Attach(*ref);
    Listener.Attach(*refs);
    // One count each for probe, the keepAlive reference and the keepAlive list.
    EXPECT_EQ(object->RefCount(), 3);

    ref->Free();
    refs->Free();
    // Discards whatever the two Free calls logged themselves, so that an entry found below can
    // only come from the object's end.
    Listener.Log.clear();
    // The object's hide notification must reach neither freed listener.
    EXPECT_EQ(object->RefCount(), 1);
    probe = nullptr;
    EXPECT_EQ(gAlive, 0);
    EXPECT_TRUE(Listener.Log.empty());
}

// Calls the sinks directly, as the object's connection point would. The probe stays alive
// throughout, so it is the call alone that makes the references let go.
TEST_F(TObjectRefTest, DispatchCallOfTheHideEventDropsTheObject)
{
    TComPtr<IProbe> probe(CreateObject<TProbe>());
    TObjectRef ref(probe.Get());
    TObjectReferences refs;
    refs.Add(probe.Get());
    Variant args[] = {Variant(probe)};
    // One positional argument and no named ones.
    TDispParams params{args, nullptr, 1, 0};
    auto call = [&](TCustomEventSink &sink, DISPID dispId) {
        return sink.Invoke(
            dispId, GUID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
    };
    EXPECT_EQ(call(ref, 402), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(call(refs, 402), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(call(ref, IJXHideEvents::DispIdOnHiding), S_OK);
    EXPECT_EQ(call(refs, IJXHideEvents::DispIdOnHiding), S_OK);
    EXPECT_FALSE(ref.HasRef());
    EXPECT_EQ(refs.Count(), 0);
    // A call without its argument fails.
    params.ArgCount = 0;
    EXPECT_THROW(call(ref, IJXHideEvents::DispIdOnHiding), EOleSysError);
}

TEST_F(TObjectRefTest, RaisingHandlerStillCompletesTheDisconnection)
{
    // Throws at each of the three stages in turn. The exception must not escape from the release
    // of probe, the reference must still end up empty, and the reference connected after it must
    // get its notice as well.
    for (const char *raise : {"hiding", "removing", "removed"}) {
        SCOPED_TRACE(raise);
        TRefListener listener;
        listener.Raise = raise;
        TComPtr<IProbe> probe(CreateObject<TProbe>());
        TObjectRef ref(probe.Get());
        TObjectRef after(probe.Get());
        listener.Attach(ref);
        probe = nullptr;
        EXPECT_EQ(gAlive, 0);
        EXPECT_FALSE(ref.HasRef());
        EXPECT_FALSE(after.HasRef());
    }
}

TEST_F(TObjectRefTest, KeepAliveHoldsOneCount)
{
    TComPtr<IProbe> probe(CreateObject<TProbe>());
    auto *object = static_cast<TProbe *>(probe.Get());
    TObjectRef ref(probe.Get(), /*keepAlive=*/true);
    EXPECT_EQ(object->RefCount(), 2);
    // Setting the same state again takes no second count.
    ref.SetKeepAlive(true);
    EXPECT_EQ(object->RefCount(), 2);
    ref.SetKeepAlive(false);
    EXPECT_EQ(object->RefCount(), 1);
    ref.SetKeepAlive(true);
    // The reference now holds the only count, so the probe survives until the retargeting to null
    // gives it back.
    probe = nullptr;
    EXPECT_EQ(gAlive, 1);
    ref.SetIFace(nullptr);
    EXPECT_EQ(gAlive, 0);
}

TEST_F(TObjectRefTest, ObjectWithoutHidePointsCannotBeReferenced)
{
    TComPtr<IInterface> plain(CreateObject<TOwnInterfacedObject>()->Self());
    // A weak reference learns of its object's end through the hide events, so an object that
    // offers none is refused at connection.
    EXPECT_THROW(TObjectRef ref(plain.Get()), Exception);
    TObjectReferences refs;
    EXPECT_THROW(refs.Add(plain.Get()), Exception);
}

TEST_F(TObjectRefTest, ReferenceListCountsRepeatedAddsAndDropsAHidingObjectEntirely)
{
    TComPtr<IProbe> a(CreateObject<TProbe>());
    TComPtr<IProbe> b(CreateObject<TProbe>());
    TObjectReferences refs;
    Listener.Attach(refs);
    for (int i = 0; i < 3; ++i) {
        refs.Add(a.Get());
    }
    refs.Add(b.Get());
    refs.Add(b.Get());
    // Count is the number of distinct objects: five adds of two objects make two entries.
    EXPECT_EQ(refs.Count(), 2);
    EXPECT_EQ(static_cast<TProbe *>(a.Get())->RefCount(), 1);

    // b was added twice, so the first Remove only lowers its tally from 2 to 1. The entry stays
    // and no removal event fires.
    EXPECT_TRUE(refs.Remove(b.Get()));
    EXPECT_EQ(refs.Count(), 2);
    EXPECT_EQ(Listener.Log, (TRefEventLog{"added 0", "added 1"}));

    Listener.Log.clear();
    // A hiding object leaves at once whatever its tally: a was added three times, yet one set of
    // events fires. b then moves from index 1 to 0.
    a = nullptr;
    EXPECT_EQ(Listener.Log, (TRefEventLog{"hiding", "removing 0", "removed 0"}));
    EXPECT_EQ(refs.Count(), 1);
    // Compared by identity, since one object may be reached through different interface pointers.
    EXPECT_EQ(Identity(refs.Objects(0)), Identity(b.Get()));

    refs.SetKeepAlive(true);
    EXPECT_EQ(static_cast<TProbe *>(b.Get())->RefCount(), 2);
    refs.SetKeepAlive(false);
    EXPECT_EQ(static_cast<TProbe *>(b.Get())->RefCount(), 1);
    refs.Clear();
    EXPECT_EQ(refs.Count(), 0);
}

// Owners end references with Free from any of their events, not only those of a hide
// notice: also while retargeting, removing, adding, and while being freed already.
TEST_F(TObjectRefTest, ReferencesMayBeFreedInTheEventsOfAnyOfTheirOperations)
{
    struct TFreeing
    {
        TObjectRef *Ref = nullptr;
        TObjectReferences *Refs = nullptr;
        void FreeRef(TObject *) { Ref->Free(); }
        void FreeRefs(TObject *, IInterface *, std::int32_t) { Refs->Free(); }
    };
    TComPtr<IProbe> a(CreateObject<TProbe>());
    TComPtr<IProbe> b(CreateObject<TProbe>());
    // These plain pointers hold no count and dangle once a and b are released, which is why the
    // last step reads only gAlive.
    auto *probeA = static_cast<TProbe *>(a.Get());
    auto *probeB = static_cast<TProbe *>(b.Get());
    TFreeing freeing;

    // Retargeting, freed as the old object is removed: the new one is not taken.
    freeing.Ref = new TObjectRef(a.Get());
    freeing.Ref->OnObjectRemoving = TNotifyEvent(&freeing, &TFreeing::FreeRef);
    // Free arrives while SetIFace is still running, so the deletion has to wait until SetIFace has
    // returned.
    freeing.Ref->SetIFace(b.Get());
    EXPECT_EQ(probeA->RefCount(), 1);
    EXPECT_EQ(probeB->RefCount(), 1);

    // Freed, and freed again by the handler of its last event.
    freeing.Ref = new TObjectRef(a.Get(), /*keepAlive=*/true);
    freeing.Ref->OnObjectRemoved = TNotifyEvent(&freeing, &TFreeing::FreeRef);
    freeing.Ref->Free();
    EXPECT_EQ(probeA->RefCount(), 1);

    // Lists freed while removing and while adding an object.
    freeing.Refs = new TObjectReferences;
    freeing.Refs->Add(a.Get());
    freeing.Refs->OnObjectRemoving = TNotifyIUnknownIndex(&freeing, &TFreeing::FreeRefs);
    EXPECT_TRUE(freeing.Refs->Remove(a.Get()));
    // With keepAlive, Add takes a count on b, which must be returned although the list is freed
    // before Add ends.
    freeing.Refs = new TObjectReferences(/*keepAlive=*/true);
    freeing.Refs->OnObjectAdded = TNotifyIUnknownIndex(&freeing, &TFreeing::FreeRefs);
    freeing.Refs->Add(b.Get());
    EXPECT_EQ(probeA->RefCount(), 1);
    EXPECT_EQ(probeB->RefCount(), 1);

    // A list freed late in one hide notice, after a nested one has ended.
    struct TNested
    {
        TComPtr<IProbe> *Other;
        TObjectReferences *Refs;
        // Releasing b while a is being removed runs the hide notice of b inside that of a, on the
        // same list.
        void Removing(TObject *, IInterface *, std::int32_t) { *Other = nullptr; }
        void Removed(TObject *, IInterface *, std::int32_t) { Refs->Free(); }
    } nested{&b, new TObjectReferences};
    nested.Refs->Add(a.Get());
    nested.Refs->Add(b.Get());
    nested.Refs->OnObjectRemoving = TNotifyIUnknownIndex(&nested, &TNested::Removing);
    nested.Refs->OnObjectRemoved = TNotifyIUnknownIndex(&nested, &TNested::Removed);
    a = nullptr;
    EXPECT_EQ(gAlive, 0);
}

// Handlers of a removal may change the list: clear it, or remove an object before the one
// leaving. Every object leaves once, with its count given back once.
TEST_F(TObjectRefTest, ListChangedByTheHandlersOfARemoval)
{
    struct TChanging
    {
        TObjectReferences *Refs;
        bool ClearAll;
        IInterface *RemoveFirst;
        std::size_t Removals = 0;
        void Removing(TObject *, IInterface *, std::int32_t)
        {
            // Counted before the list is changed, because Clear and Remove fire this handler again
            // for the objects they take out.
            ++Removals;
            if (ClearAll) {
                Refs->Clear();
            } else if (RemoveFirst) {
                // The field is emptied before the call, since Remove re-enters this handler and
                // would otherwise ask for the same object again.
                Refs->Remove(std::exchange(RemoveFirst, nullptr));
            }
        }
    };
    for (bool clear : {true, false}) {
        for (bool byHide : {false, true}) {
            SCOPED_TRACE(std::to_string(clear) + std::to_string(byHide));
            std::vector<TComPtr<IProbe>> probes;
            TObjectReferences refs;
            for (int i = 0; i < 3; ++i) {
                probes.emplace_back(CreateObject<TProbe>());
                refs.Add(probes.back().Get());
            }
            TChanging changing{&refs, clear, clear ? nullptr : probes[0].Get(), 0};
            refs.OnObjectRemoving = TNotifyIUnknownIndex(&changing, &TChanging::Removing);
            if (byHide) {
                probes[1] = nullptr;
            } else {
                refs.Remove(probes[1].Get());
            }
            EXPECT_EQ(refs.Count(), clear ? 0 : 1);
            // With Clear all three objects leave. Otherwise probes[1] and probes[0] do, which is 2
            // removals and leaves probes[2] in the list.
            EXPECT_EQ(changing.Removals, clear ? 3u : 2u);
            for (const TComPtr<IProbe> &probe : probes) {
                // In the hide case the slot of probes[1] is null.
                if (probe) {
                    EXPECT_EQ(static_cast<TProbe *>(probe.Get())->RefCount(), 1);
                }
            }
        }
    }
}

struct THandlers
{
    TMultiCastEvent<int> *Event = nullptr;
    TRefEventLog Log;

    void First(int v)
    {
        Log.push_back("first " + std::to_string(v));
        // Matches by object and method, so an equal handler built on the spot finds the one added
        // earlier.
        Event->Remove(TMultiCastEvent<int>::THandler(this, &THandlers::Second));
        Event->Add(TMultiCastEvent<int>::THandler(this, &THandlers::Added));
    }
    void Second(int v) { Log.push_back("second " + std::to_string(v)); }
    void Raising(int) { throw std::runtime_error("handler fails"); }
    void Added(int v) { Log.push_back("added " + std::to_string(v)); }
};

TEST(TMultiCastEventTest, FiresOverACopyAndSwallowsFailures)
{
    TMultiCastEvent<int> event;
    THandlers h;
    h.Event = &event;
    using THandler = TMultiCastEvent<int>::THandler;
    event.Add(THandler(&h, &THandlers::Raising));
    event.Add(THandler(&h, &THandlers::First));
    event.Add(THandler(&h, &THandlers::Second));
    event.Fire(1);
    // Raising fails first and First still runs. Second, removed during this round, is no longer
    // called, and Added has to wait for the next Fire.
    EXPECT_EQ(h.Log, (TRefEventLog{"first 1"}));

    event.Remove(THandler(&h, &THandlers::First));
    event.Remove(THandler(&h, &THandlers::Raising));
    event.Fire(2);
    EXPECT_EQ(h.Log, (TRefEventLog{"first 1", "added 2"}));

    // A handler added twice is removed once at a time.
    event.Add(THandler(&h, &THandlers::Added));
    event.Remove(THandler(&h, &THandlers::Added));
    EXPECT_EQ(event.Count(), 1u);
}

} // namespace
} // namespace kelvara
