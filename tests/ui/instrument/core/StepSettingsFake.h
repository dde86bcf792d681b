#pragma once

#include "instruments/settings/TCachedSettings.h"
#include "platform/com/TInterfacedObject.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelvara::test {

// An instrument's or channel's settings with value lists read by position, as the step and
// switch buttons see them: every setting readable and writable unless a test says
// otherwise. A write reports its setting as changed; `Take` decides what the instrument
// makes of a written value (by default it takes it). Counts the reads.
struct TStepSettingsFake
{
    std::array<std::int64_t, 64> Values{};
    std::map<int, std::vector<std::int64_t>> Lists;
    std::set<int> RefuseGet;
    std::set<int> RefusePut;
    std::set<std::pair<int, std::int64_t>> RefuseEntry;
    std::function<std::int64_t(int index, std::int64_t value)> Take;
    TSettingMask NativeGet = TSettingMask::All();
    TSettingMask NativeSet = TSettingMask::All();
    std::vector<std::string> Puts;
    int Reads = 0;
    TComPtr<IInterface> Owner{new TInterfacedObject<IInterface>()};
    TOwned<TCachedSettings> Settings;

    TStepSettingsFake()
    {
        Values[0] = -1;
        Values[1] = -1;
        Settings = CreateOwned<TCachedSettings>(Owner.Get(),
                                                TPutFunction(this, &TStepSettingsFake::Put),
                                                TGetFunction(this, &TStepSettingsFake::Get),
                                                TGetSupports(this, &TStepSettingsFake::Supports),
                                                TGetFunction{});
    }

    // Sets a list and its count setting.
    void SetList(TSettingIndex list, TSettingIndex count, std::vector<std::int64_t> entries)
    {
        Values[static_cast<std::size_t>(count)] = static_cast<std::int64_t>(entries.size());
        Lists[static_cast<int>(list)] = std::move(entries);
    }
    std::int64_t &Value(TSettingIndex index) { return Values[static_cast<std::size_t>(index)]; }
    void SetReadable(std::uint64_t mask) { Values[0] = static_cast<std::int64_t>(mask); }
    void SetWritable(std::uint64_t mask) { Values[1] = static_cast<std::int64_t>(mask); }

    HRESULT Put(TSettingIndex setting, std::int64_t value)
    {
        const int index = static_cast<int>(setting);
        Puts.push_back(std::to_string(index) + "=" + std::to_string(value));
        if (RefusePut.contains(index)) {
            return E_INVALIDARG;
        }
        Values[static_cast<std::size_t>(index)] = Take ? Take(index, value) : value;
        Settings->Changed(TSettingMask::FromBits(std::uint64_t{1} << index));
        return S_OK;
    }
    HRESULT Get(TSettingIndex setting, std::int64_t &value)
    {
        ++Reads;
        const int index = static_cast<int>(setting);
        if (RefuseGet.contains(index)) {
            return E_NOTIMPL;
        }
        if (const auto list = Lists.find(index); list != Lists.end()) {
            if (value < 0 || value >= static_cast<std::int64_t>(list->second.size())
                || RefuseEntry.contains({index, value})) {
                return E_INVALIDARG;
            }
            value = list->second[static_cast<std::size_t>(value)];
            return S_OK;
        }
        value = Values[static_cast<std::size_t>(index)];
        return S_OK;
    }
    TSettingMask Supports(std::uint32_t options) { return (options & 1) ? NativeSet : NativeGet; }
};

} // namespace kelvara::test
