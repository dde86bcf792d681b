/*
 * Checks that an interface pointer can be traced back to the TObject behind it, and that pointers
 * to different interfaces of one object compare as the same object.
 */
#include "foundation/InterfaceRoutines.h"

#include "FoundationFakes.h"
#include "platform/com/TInterfacedObject.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::IProbe;
using test::TProbe;

class TPlainObject final : public TInterfacedObject<IInterface>
{};

TEST(InterfaceRoutinesTest, ObjectsBehindInterfaces)
{
    {
        TComPtr<IProbe> probe(CreateObject<TProbe>());
        const TComPtr<IHide> hide = Query<IHide>(probe);
        ASSERT_TRUE(hide);
        EXPECT_EQ(InterfaceToObject(probe.Get()), dynamic_cast<TObject *>(probe.Get()));
        EXPECT_NE(InterfaceToObject(hide.Get()), nullptr);
        EXPECT_TRUE(SameInterfaceObject(probe.Get(), hide.Get()));
        EXPECT_TRUE(SameInterfaceObject(hide.Get(), hide.Get()));

        TComPtr<IProbe> other(CreateObject<TProbe>());
        EXPECT_FALSE(SameInterfaceObject(probe.Get(), other.Get()));
        EXPECT_FALSE(SameInterfaceObject(probe.Get(), nullptr));
        EXPECT_TRUE(SameInterfaceObject(nullptr, nullptr));

        const auto list = InterfaceListOf(hide.Get());
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list.front().Get(), static_cast<IInterface *>(hide.Get()));
    }
    EXPECT_EQ(InterfaceToObject(nullptr), nullptr);
    TComPtr<TPlainObject> plain(new TPlainObject);
    // TPlainObject is built on TInterfacedObject alone, so a live, non-null interface can still
    // have no TObject behind it, and callers must expect null here.
    EXPECT_EQ(InterfaceToObject(plain.Get()), nullptr);
    // The inner block has released its probes, and plain is not counted, so nothing may be left.
    EXPECT_EQ(test::gAlive, 0);
}

} // namespace
} // namespace kelvara
