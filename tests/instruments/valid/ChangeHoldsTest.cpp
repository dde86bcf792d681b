#include "instruments/SettingsFakes.h"
#include "instruments/valid/ChangeHolds_p.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara::test {
namespace {

using valid_detail::TChangeHolds;

// Appends its name to a shared log for every delivery it receives.
struct TNamedLog
{
    std::string Name;
    std::vector<std::string> *Order = nullptr;
    void OnChanged(IInterface *, TSettingMask) { Order->push_back(Name); }
    TSettingsChangeHandler Handler() { return {this, &TNamedLog::OnChanged}; }
};

// A batch that holds more objects than fit beside it: nothing is delivered while held, and
// the release lets every object go once, the last held first.
TEST(ChangeHoldsTest, ReleasesEveryHoldOnceLastFirst)
{
    constexpr int Count = 6;
    TFakeDevice device;
    std::vector<TOwned<TCachedSettings>> settings;
    std::vector<TNamedLog> logs(Count);
    std::vector<std::string> order;
    for (int i = 0; i < Count; ++i) {
        settings.push_back(device.MakeSettings());
        logs[i].Name = std::to_string(i);
        logs[i].Order = &order;
        settings.back()->AddChangeHandler(logs[i].Handler());
    }
    {
        TChangeHolds holds;
        for (auto &s : settings) {
            holds.Hold(*s);
            s->Changed(TSettingMask::FromBits(4));
        }
        EXPECT_TRUE(order.empty());
        holds.Release();
        EXPECT_EQ(order, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
        // Released holds are gone: ending the batch delivers nothing more.
    }
    EXPECT_EQ(order.size(), static_cast<std::size_t>(Count));
    // Nothing stays held: a later change is delivered at once.
    settings[5]->Changed(TSettingMask::FromBits(4));
    EXPECT_EQ(order.back(), "5");
    EXPECT_EQ(order.size(), static_cast<std::size_t>(Count + 1));
}

// A batch left by an exception releases its holds when it ends.
TEST(ChangeHoldsTest, AnAbandonedBatchReleasesItsHolds)
{
    TFakeDevice device;
    std::vector<TOwned<TCachedSettings>> settings;
    std::vector<TNamedLog> logs(5);
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
        settings.push_back(device.MakeSettings());
        logs[i].Name = std::to_string(i);
        logs[i].Order = &order;
        settings.back()->AddChangeHandler(logs[i].Handler());
    }
    try {
        TChangeHolds holds;
        for (auto &s : settings) {
            holds.Hold(*s);
        }
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(order, (std::vector<std::string>{"4", "3", "2", "1", "0"}));
}

} // namespace
} // namespace kelvara::test
