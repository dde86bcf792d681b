/*
 * Keeps trigger settings in two maps, one for the current and one for the next group, and hands
 * out callbacks bound to this object in place of a real driver. Code under test writes and reads
 * through the callbacks, while the test looks at the same values through Cur and Nxt. The
 * callbacks hold a plain pointer to the device, so it must outlive the objects that use them and
 * must not move.
 */
#pragma once

#include "foundation/CommonInterfaces.h"
#include "instruments/settings/TCustomSettings.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelvara::test {

// The trigger values of a device, kept per group and part index, with the options of every
// native-supports question. A part's values start with every index readable and writable.
struct TFakeTriggerDevice
{
    using TValues = std::array<std::int64_t, 64>;
    std::map<std::int32_t, TValues> Current;
    std::map<std::int32_t, TValues> Next;
    std::vector<std::uint32_t> Options;
    TSettingMask Native = TSettingMask::All();

    static TValues Fresh()
    {
        TValues values{};
        // Indices 0 and 1 are the access masks; -1 sets every bit in them. The other values start
        // at zero.
        values[0] = -1;
        values[1] = -1;
        return values;
    }
    TValues &Part(std::map<std::int32_t, TValues> &group, std::int32_t index)
    {
        // A part comes into being on first access, even by a read. References stay valid when
        // further parts are added, because map nodes do not move.
        return group.try_emplace(index, Fresh()).first->second;
    }
    std::int64_t &Cur(std::int32_t index, int setting)
    {
        return Part(Current, index)[static_cast<std::size_t>(setting)];
    }
    std::int64_t &Nxt(std::int32_t index, int setting)
    {
        return Part(Next, index)[static_cast<std::size_t>(setting)];
    }

    // The log keeps the order of the questions, and the answer is the same for each of them.
    TSettingMask Supports(std::uint32_t options)
    {
        Options.push_back(options);
        return Native;
    }
    HRESULT PutCurrent(TSettingIndex s, std::int32_t index, std::int64_t value)
    {
        Cur(index, static_cast<int>(s)) = value;
        return S_OK;
    }
    HRESULT GetCurrent(TSettingIndex s, std::int32_t index, std::int64_t &value)
    {
        value = Cur(index, static_cast<int>(s));
        return S_OK;
    }
    HRESULT PutNext(TSettingIndex s, std::int32_t index, std::int64_t value)
    {
        Nxt(index, static_cast<int>(s)) = value;
        return S_OK;
    }
    HRESULT GetNext(TSettingIndex s, std::int32_t index, std::int64_t &value)
    {
        value = Nxt(index, static_cast<int>(s));
        return S_OK;
    }

    TGetSupports SupportsFunction() { return {this, &TFakeTriggerDevice::Supports}; }
    TPutFunctionIndex CurrentPut() { return {this, &TFakeTriggerDevice::PutCurrent}; }
    TGetFunctionIndex CurrentGet() { return {this, &TFakeTriggerDevice::GetCurrent}; }
    TPutFunctionIndex NextPut() { return {this, &TFakeTriggerDevice::PutNext}; }
    TGetFunctionIndex NextGet() { return {this, &TFakeTriggerDevice::GetNext}; }
};

} // namespace kelvara::test
