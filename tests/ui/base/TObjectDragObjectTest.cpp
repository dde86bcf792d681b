/*
 * Drives a drag of signal objects from one painted control to another and checks what the target's
 * handlers can read from it. BeginObjectDrag packs interface pointers into a drag object and
 * ObjectDragOf finds them again on the target's side. The drag machine is reached through a static
 * accessor and is fed mouse positions directly, so no real mouse is involved. A drag still running
 * would stay in that shared machine after the test, which is why the first drag is dropped and the
 * second cancelled.
 */
#include "ui/base/TObjectDragObject.h"

#include "common/RangeVariant.h"
#include "platform/gui/TPaintedControl.h"
#include "signals/SignalTestSupport.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

// Signal sources need the range variant type.
class ObjectDragObjectTest : public ::testing::Test
{
protected:
    ObjectDragObjectTest() { RegisterRangeVariantType(); }
    ~ObjectDragObjectTest() override { UnregisterRangeVariantType(); }
};

TEST_F(ObjectDragObjectTest, CarriesTheObjectsToTheControlWhereTheyAreDropped)
{
    TPaintedControl source, target;
    source.resize(20, 20);
    target.resize(20, 20);
    std::vector<const TObjectDrag *> seen;
    std::int32_t dropped = -1;
    // ObjectDragOf answers null for a drag without signal objects, so its result also decides
    // whether the target accepts.
    target.OnDragOver = [&](TDragClient &, TDragObject *object, TPoint, TDragState, bool &accept) {
        seen.push_back(ObjectDragOf(object));
        accept = seen.back() != nullptr;
    };
    target.OnDragDrop = [&](TDragClient &, TDragObject *object, TPoint) {
        dropped = ObjectDragOf(object)->GetObjectCount();
    };

    const TComPtr<TBufferSource> a(CreateObject<TBufferSource>());
    const TComPtr<TBufferSource> b(CreateObject<TBufferSource>());
    // Nil entries are left out; nothing left starts no drag.
    EXPECT_FALSE(BeginObjectDrag(source, {nullptr}));
    EXPECT_EQ(TPaintedControl::DragMachine().Phase(), TDragMachine::TPhase::None);
    ASSERT_TRUE(BeginObjectDrag(source,
                                {TComPtr<IInterface>(static_cast<ISource *>(a.Get())),
                                 nullptr,
                                 TComPtr<IInterface>(static_cast<ISource *>(b.Get()))},
                                /*immediate=*/true));
    TDragMachine &machine = TPaintedControl::DragMachine();
    machine.MouseMove({5, 5}, &target);
    EXPECT_TRUE(machine.Accepted());
    const TObjectDrag *drag = ObjectDragOf(machine.Object());
    ASSERT_NE(drag, nullptr);
    // The null entry takes no place: b was given third but is object 1, and the drop counts 2.
    EXPECT_EQ(drag->GetObject(1).Get(), static_cast<IInterface *>(static_cast<ISource *>(b.Get())));
    machine.MouseUp({5, 5}, &target);
    EXPECT_EQ(dropped, 2);

    // A drag of no signal objects is none for the drop targets.
    source.BeginDrag(/*immediate=*/true);
    TPaintedControl::DragMachine().MouseMove({5, 5}, &target);
    EXPECT_EQ(seen.back(), nullptr);
    EXPECT_FALSE(TPaintedControl::DragMachine().Accepted());
    TPaintedControl::DragMachine().Cancel();
}

} // namespace
} // namespace kelvara
