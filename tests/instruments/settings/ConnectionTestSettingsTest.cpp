/*
 * Checks the connection-test settings of a channel and of an instrument over a fake device that
 * keeps its values in an indexed table. The channel-independent object holds its result itself and
 * announces changes to its handlers; the other two objects relay to the device's table. Each test
 * builds its own device, so values and refusals do not carry over.
 */
#include "instruments/SettingsFakes.h"
#include "instruments/settings/TConTestChanIndependent.h"
#include "instruments/settings/TConTestIns.h"

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

TEST(ConnectionTestSettingsTest, ChannelKeepsItsResult)
{
    TFakeDevice device;
    TOwned<TConTestChanIndependent> settings =
        CreateOwned<TConTestChanIndependent>(device.Owner.Get());
    TChangeLog changes;
    settings->AddChangeHandler(changes.Handler());
    EXPECT_EQ(settings->GetConnectionState(), TTriState::tsUndefined);
    // 0xB has bits 0, 1 and 3: the two masks and the result at index 3.
    EXPECT_EQ(settings->GetNativeSupportsGet().Bits(), 0xBu);
    EXPECT_EQ(settings->GetSupportsGet().Bits(), 0xBu);
    EXPECT_EQ(settings->GetSupportsSet().Bits(), 0u);

    settings->SetConnectionState(TTriState::tsTrue);
    EXPECT_EQ(settings->GetConnectionState(), TTriState::tsTrue);
    // Setting the state it already has is silent, so the log keeps one entry, 0x8, the bit of
    // index 3.
    settings->SetConnectionState(TTriState::tsTrue);
    EXPECT_EQ(changes.Masks, (std::vector<std::uint64_t>{0x8}));

    // Nobody writes the result through the settings.
    EXPECT_EQ(settings->Put(contest_channel_index::Connected, 1), E_NOTIMPL);
    EXPECT_EQ(settings->GetConnectionState(), TTriState::tsTrue);
    std::int64_t value = 7;
    // Index 2 is missing from 0xB, so the read fails, and the 7 is still overwritten with 0.
    EXPECT_EQ(settings->Get(TSettingIndex::si2, value), E_NOTIMPL);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(changes.Masks.size(), 1u);
}

// A relaying channel object answers only the two real states.
TEST(ConnectionTestSettingsTest, RelayedStates)
{
    TFakeDevice device;
    device.Values[0] = 0xB;
    TOwned<TConTestChan> settings = device.MakeSettings<TConTestChan>();
    const struct
    {
        std::int64_t Stored;
        bool Refused;
        TTriState Expected;
    } cases[] = {
        {1, false, TTriState::tsFalse},
        {2, false, TTriState::tsTrue},
        {0, false, TTriState::tsUndefined},
        {3, false, TTriState::tsUndefined},
        {-1, false, TTriState::tsUndefined},
        {2, true, TTriState::tsUndefined},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stored);
        device.Values[3] = c.Stored;
        device.RefuseGet.clear();
        if (c.Refused) {
            // The stored 2 would read as true, so the refusal decides the answer here, not the
            // value.
            device.RefuseGet.insert(3);
        }
        EXPECT_EQ(settings->GetConnectionState(), c.Expected);
    }
}

TEST(ConnectionTestSettingsTest, InstrumentIntervalAndAllChannels)
{
    TFakeDevice device;
    // 23 is 0x17: the masks at 0 and 1, the interval at 2 and the all-channels flag at 4.
    device.Values[0] = 23;
    TOwned<TConTestIns> settings = device.MakeSettings<TConTestIns>();
    settings->SetCachable(TSettingMask::FromBits(23));
    TComPtr<IInstrumentConnectionTest> test;
    ASSERT_EQ(
        settings->QueryInterface(IInstrumentConnectionTest::IID, reinterpret_cast<void **>(&test)),
        S_OK);
    test->SetTestInterval(5);
    test->SetTestAllChannels(true);
    EXPECT_EQ(device.Values[2], 5);
    EXPECT_EQ(device.Values[4], 1);
    EXPECT_EQ(test->GetTestInterval(), 5);
    EXPECT_TRUE(test->GetTestAllChannels());
    device.RefuseGet.insert(2);
    // The interval 5 is cachable and was just read, so it has to be dropped before the refusal at
    // index 2 can show as 0.
    settings->Invalidate(TSettingMask::All());
    EXPECT_EQ(test->GetTestInterval(), 0);
}

} // namespace
} // namespace kelvara::test
