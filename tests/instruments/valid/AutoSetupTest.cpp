/*
 * Checks how auto setup objects share one set of defaults and how an object takes an instrument.
 * The SetAutoSetupDefault functions change the defaults and also update listed objects, so old and
 * new objects agree. FreeAutoSetupList cuts that link and brings back the built-in values. The
 * fixture calls it after a test, so changed defaults don't reach the next one.
 */
#include "common/RangeVariant.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/trigger/TestTriggerInstrument.h"
#include "instruments/valid/TAutoSetup.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

class AutoSetupTest : public TextTablesFixture
{
protected:
    AutoSetupTest() { RegisterRangeVariantType(); }
    ~AutoSetupTest() override { FreeAutoSetupList(); }
};

TEST_F(AutoSetupTest, NewObjectsTakeTheDefaultsAndExistingOnesFollowThem)
{
    TAutoSetup first;
    EXPECT_EQ(first.GetSetupKinds(), TSetupKinds::All());
    // Six kinds exist, one per low bit.
    EXPECT_EQ(first.GetSetupKinds().Bits(), 0x3Fu);
    EXPECT_EQ(first.GetSetupStrategy(), TSetupStrategy::ssTwoStep);
    EXPECT_EQ(first.GetMeasureTimeMaxOnce(), 2.0);
    EXPECT_EQ(first.GetMeasureTimeMaxContinuous(), 0.5);
    EXPECT_FALSE(first.Busy());

    // 0x1F clears bit 5, so the result differs from the built-in 0x3F.
    SetAutoSetupDefaultKinds(TSetupKinds::FromBits(0x1F));
    SetAutoSetupDefaultMeasureTimeMaxOnce(3);
    SetAutoSetupDefaultMeasureTimeMaxContinuous(0.25);
    TAutoSetup second;
    for (const TAutoSetup *setup : {&first, &second}) {
        EXPECT_EQ(setup->GetSetupKinds().Bits(), 0x1Fu);
        EXPECT_EQ(setup->GetMeasureTimeMaxOnce(), 3);
        EXPECT_EQ(setup->GetMeasureTimeMaxContinuous(), 0.25);
    }

    // Shutdown drops the list and the defaults.
    FreeAutoSetupList();
    // The first object is off the list and keeps 3, while an object created later takes 5.
    SetAutoSetupDefaultMeasureTimeMaxOnce(5);
    EXPECT_EQ(first.GetMeasureTimeMaxOnce(), 3);
    TAutoSetup third;
    EXPECT_EQ(third.GetSetupKinds().Bits(), 0x3Fu);
    EXPECT_EQ(third.GetMeasureTimeMaxOnce(), 5);
    EXPECT_EQ(third.GetMeasureTimeMaxContinuous(), 0.5);
}

TEST_F(AutoSetupTest, OnlyInstrumentsWithATriggerSystemAreTaken)
{
    TAutoSetup setup;
    auto plain = MakeHeld<TTestInstrument>(1);
    try {
        setup.SetInstrument(Query<IInstrument>(plain->Self()).Get());
        // FAIL returns from the test, so the later checks don't run without the exception.
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot perform autosetup because the instrument does not support "
                  "triggering.");
    }
    // A refused instrument is not kept.
    EXPECT_FALSE(setup.GetInstrument());

    auto scope = MakeHeld<TTestTriggerInstrument>(2, 0, 0);
    const TComPtr<IInstrument> instrument = Query<IInstrument>(scope->Self());
    setup.SetInstrument(instrument.Get());
    EXPECT_EQ(setup.GetInstrument(), instrument);
    // The reference is weak: the instrument's end empties it.
    scope->HideNotify();
    EXPECT_FALSE(setup.GetInstrument());
    // Starting without an instrument neither throws nor leaves the object busy.
    setup.Start(true);
    EXPECT_FALSE(setup.Busy());
}

} // namespace
} // namespace kelvara::test
