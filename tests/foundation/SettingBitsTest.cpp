/*
 * Tests TransferSettingBits and ClearSettingBits, which copy or zero the settings selected by a
 * 64-bit mask within one settings group of a device. A transfer reads a setting from the source,
 * writes it to the target and reads it back from the target. The returned mask holds the settings
 * whose values differ between the two sides afterwards. The fake device hands out one fake
 * settings object for the current group and one for the next, so a test can prepare the values and
 * then inspect both sides.
 */
#include "foundation/SettingBits.h"

#include "platform/com/TInterfacedObject.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace kelvara {
namespace {

// Settings holding values only for some indices; Put may adjust (clamp to Limit) or
// refuse (indices in Refused). Logs every call as "+i" (Put) and "?i" (Get).
class TFakeSettings final : public TInterfacedObject<ISettings>
{
public:
    // An index missing here is an unsupported setting: Put answers E_INVALIDARG and adds no entry,
    // Get answers E_NOTIMPL.
    std::map<int, std::int64_t> Values;
    std::int64_t Limit = INT64_MAX;
    std::vector<int> Refused;
    // Not owned, and null means no logging. Source and target may share one log, which makes the
    // order of calls across both visible.
    std::vector<std::string> *Log = nullptr;

    void AddChangeHandler(const TSettingsChangeHandler &) override {}
    void RemoveChangeHandler(const TSettingsChangeHandler &) override {}
    void HoldChanges() override {}
    void ReleaseChanges() override {}
    TComPtr<IInterface> GetController() override { return nullptr; }
    // The support masks are empty even for indices held in Values, so the transfers tested below
    // cannot depend on them.
    TSettingMask GetSupportsGet() override { return {}; }
    TSettingMask GetSupportsSet() override { return {}; }
    TSettingMask GetNativeSupportsGet() override { return {}; }
    TSettingMask GetNativeSupportsSet() override { return {}; }
    HRESULT Put(TSettingIndex setting, std::int64_t value) override
    {
        const int i = static_cast<int>(setting);
        // Logged before the checks, so refused calls appear in the log too.
        Note("+", i);
        if (!Values.contains(i) || std::find(Refused.begin(), Refused.end(), i) != Refused.end()) {
            return E_INVALIDARG;
        }
        // A clamped write returns S_FALSE, which is still a success code. With Limit 50, putting
        // 100 stores 50, and only the code or a read back reveals it.
        Values[i] = std::min(value, Limit);
        return value > Limit ? S_FALSE : S_OK;
    }
    HRESULT Get(TSettingIndex setting, std::int64_t &value) override
    {
        const int i = static_cast<int>(setting);
        Note("?", i);
        const auto found = Values.find(i);
        if (found == Values.end()) {
            return E_NOTIMPL;
        }
        value = found->second;
        return S_OK;
    }

private:
    void Note(const char *what, int i)
    {
        if (Log != nullptr) {
            Log->push_back(what + std::to_string(i));
        }
    }
};

class TFakeDevice final : public TInterfacedObject<ICurNext>
{
public:
    TComPtr<TFakeSettings> Current{new TFakeSettings};
    TComPtr<TFakeSettings> Next{new TFakeSettings};
    // Counts GetSettings calls only; GetCurrent and GetNext leave it alone.
    int GroupRequests = 0;

    TComPtr<ISettings> GetCurrent() override { return Current; }
    TComPtr<ISettings> GetNext() override { return Next; }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx group) override
    {
        ++GroupRequests;
        switch (group) {
        case TSettingsGroupEx::sgCur:
            return Current;
        case TSettingsGroupEx::sgNext:
            return Next;
        default:
            return nullptr;
        }
    }
};

TSettingMask Bits(std::uint64_t bits)
{
    return TSettingMask::FromBits(bits);
}

TEST(SettingBitsTest, TransferReportsWhatDidNotArrive)
{
    TComPtr<TFakeDevice> source(new TFakeDevice);
    TComPtr<TFakeDevice> target(new TFakeDevice);
    source->Next->Values = {{2, 5}, {3, 100}, {4, 7}, {63, -1}};
    // 2 arrives; 3 is clamped; 4 is refused; 5 exists only in the target; 6 in neither; 63
    // arrives.
    target->Next->Values = {{2, 0}, {3, 0}, {4, 0}, {5, 9}, {63, 0}};
    target->Next->Limit = 50;
    target->Next->Refused = {4};
    const std::uint64_t all =
        (1ull << 2) | (1ull << 3) | (1ull << 4) | (1ull << 5) | (1ull << 6) | (1ull << 63);
    // Setting 3 reads back 50 instead of 100, 4 stays 0 instead of 7, and 5 is 9 in the target
    // with no source value. Setting 6 fails on both sides, which counts as equal, so its bit is
    // not reported.
    EXPECT_EQ(TransferSettingBits(TSettingsGroupEx::sgNext, source.Get(), target.Get(), Bits(all)),
              Bits((1ull << 3) | (1ull << 4) | (1ull << 5)));
    EXPECT_EQ(target->Next->Values[2], 5);
    EXPECT_EQ(target->Next->Values[3], 50);
    EXPECT_EQ(target->Next->Values[63], -1);
    // A transfer within the next group must leave the target's current group untouched.
    EXPECT_TRUE(target->Current->Values.empty());
    EXPECT_GE(source->GroupRequests, 6); // asked afresh for every value

    // Other groups have no settings: nothing arrives, nothing is reported.
    EXPECT_EQ(
        TransferSettingBits(TSettingsGroupEx::sgDevice, source.Get(), target.Get(), Bits(all)),
        Bits(0));
}

TEST(SettingBitsTest, CallOrderAndEmptyMask)
{
    TComPtr<TFakeDevice> source(new TFakeDevice);
    TComPtr<TFakeDevice> target(new TFakeDevice);
    std::vector<std::string> log;
    source->Current->Log = &log;
    target->Current->Log = &log;
    source->Current->Values = {{1, 1}, {7, 7}};
    target->Current->Values = {{1, 0}, {7, 0}};
    EXPECT_EQ(TransferSettingBits(TSettingsGroupEx::sgCur, source.Get(), target.Get(), Bits(0)),
              Bits(0));
    EXPECT_TRUE(log.empty());
    // An empty mask does not even request the settings groups.
    EXPECT_EQ(source->GroupRequests + target->GroupRequests, 0);

    // 0x82 selects settings 1 and 7.
    EXPECT_EQ(TransferSettingBits(TSettingsGroupEx::sgCur, source.Get(), target.Get(), Bits(0x82)),
              Bits(0));
    // Each setting is finished before the next, in rising order: get from the source, put to the
    // target, get from the target.
    EXPECT_EQ(log, (std::vector<std::string>{"?1", "+1", "?1", "?7", "+7", "?7"}));

    log.clear();
    ClearSettingBits(TSettingsGroupEx::sgCur, target.Get(), Bits(0x82));
    // Clearing only writes; there is no read before or after it.
    EXPECT_EQ(log, (std::vector<std::string>{"+1", "+7"}));
    EXPECT_EQ(target->Current->Values[1], 0);
    EXPECT_EQ(target->Current->Values[7], 0);
}

TEST(SettingBitsTest, MissingObjectsCountAsHavingNoValues)
{
    TComPtr<TFakeDevice> device(new TFakeDevice);
    device->Next->Values = {{2, 5}};
    // Bits(4) is setting 2. One side has the value 5 and the missing side has none, so it is
    // reported whichever side is null. With both null the sides agree and the mask is empty.
    EXPECT_EQ(TransferSettingBits(TSettingsGroupEx::sgNext, device.Get(), nullptr, Bits(4)),
              Bits(4));
    EXPECT_EQ(TransferSettingBits(TSettingsGroupEx::sgNext, nullptr, device.Get(), Bits(4)),
              Bits(4));
    EXPECT_EQ(TransferSettingBits(TSettingsGroupEx::sgNext, nullptr, nullptr, Bits(4)), Bits(0));
    // Passes by returning normally: clearing without a target does nothing.
    ClearSettingBits(TSettingsGroupEx::sgNext, nullptr, Bits(4));
}

} // namespace
} // namespace kelvara
