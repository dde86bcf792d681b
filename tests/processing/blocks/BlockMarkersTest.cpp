/*
 * Checks that IsHeldDataSource finds held data by the block that contains a source: it says yes
 * for an output of a hold block, and for an output of a logarithm block whose own input is such an
 * output.
 */
#include "processing/blocks/BlockMarkers.h"

#include "common/RangeVariant.h"
#include "support/BlockMarkerFakes.h"
#include "support/SignalGraphTestSupport.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using block_test::TFakeLogBlock;
using block_test::TFakeMemHold;
using graph_test::TSampleSource;

TEST(BlockMarkersTest, HeldDataIsAHoldOutputOrALogarithmOfOne)
{
    RegisterRangeVariantType();
    TComPtr<TFakeMemHold> hold = CreateObject<TFakeMemHold>();
    TComPtr<TFakeLogBlock> logOfHold = CreateObject<TFakeLogBlock>();
    TComPtr<TFakeLogBlock> logOfLive = CreateObject<TFakeLogBlock>();
    TComPtr<TSampleSource> live = CreateObject<TSampleSource>();
    TComPtr<TSampleSource> held = CreateObject<TSampleSource>();
    TComPtr<TSampleSource> logHeld = CreateObject<TSampleSource>();
    TComPtr<TSampleSource> logLive = CreateObject<TSampleSource>();
    // The sources become outputs of the fake blocks through their containers. live gets no
    // container, so it stands for plain data.
    held->SetContainer(static_cast<ISink *>(hold.Get()));
    logHeld->SetContainer(static_cast<ISink *>(logOfHold.Get()));
    logLive->SetContainer(static_cast<ISink *>(logOfLive.Get()));
    ASSERT_EQ(0, logOfHold->ConnectSource(held.Get()));
    ASSERT_EQ(0, logOfLive->ConnectSource(live.Get()));

    EXPECT_FALSE(IsHeldDataSource(nullptr));
    EXPECT_FALSE(IsHeldDataSource(live.Get()));
    EXPECT_TRUE(IsHeldDataSource(held.Get()));
    EXPECT_TRUE(IsHeldDataSource(logHeld.Get()));
    EXPECT_FALSE(IsHeldDataSource(logLive.Get()));

    // Connections hold references both ways, so the inputs are disconnected before the pointers
    // go. That also sets up the last check.
    EXPECT_EQ(0, logOfHold->DisconnectSources());
    EXPECT_EQ(0, logOfLive->DisconnectSources());
    // Without its input a logarithm block shows nothing held.
    EXPECT_FALSE(IsHeldDataSource(logHeld.Get()));
}

} // namespace
} // namespace kelvara
