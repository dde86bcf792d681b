#pragma once

#include "instruments/hw/TCustomChannel.h"
#include "instruments/hw/TCustomHW.h"
#include "signals/TCustomSink.h"

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace kelvara::test {

// An instrument with its own value table behind the indexed operations: every part (-1
// the instrument, 0 .. C - 1 the channels) keeps 64 values per group, readable and
// writable as its masks (indices 0 and 1, which only the test changes) say. A write stores the value and reports the
// change to the part's settings object of that group. The native masks are the same for
// every part; every native-supports question is logged.
class TTestInstrument : public TCustomHW
{
public:
    using TValues = std::array<std::int64_t, 64>;

    TTestInstrument(std::int32_t channelCount,
                    std::uint64_t nativeGet = ~std::uint64_t{0},
                    std::uint64_t nativeSet = ~std::uint64_t{0})
        : NativeGet(nativeGet)
        , NativeSet(nativeSet)
    {
        for (std::int32_t i = 0; i < channelCount; ++i) {
            CreateObject<TCustomChannel>(this, i);
        }
    }

    std::int64_t &Value(TSettingsGroup group, std::int32_t part, int index)
    {
        auto &table = group == TSettingsGroup::sgCur ? Current : Next;
        auto [it, fresh] = table.try_emplace(part);
        if (fresh) {
            it->second.fill(0);
            it->second[0] = -1;
            it->second[1] = -1;
        }
        return it->second[static_cast<std::size_t>(index)];
    }

    TSettingMask GetNativeSupports(std::uint32_t options, TSettingsGroup) override
    {
        Options.push_back(options);
        return TSettingMask::FromBits((options & 1) ? NativeSet : NativeGet);
    }
    HRESULT PutCurrentSetting(TSettingIndex s, std::int32_t part, std::int64_t v) override
    {
        return Put(TSettingsGroup::sgCur, s, part, v);
    }
    HRESULT PutNextSetting(TSettingIndex s, std::int32_t part, std::int64_t v) override
    {
        return Put(TSettingsGroup::sgNext, s, part, v);
    }
    HRESULT GetCurrentSetting(TSettingIndex s, std::int32_t part, std::int64_t &v) override
    {
        return Get(TSettingsGroup::sgCur, s, part, v);
    }
    HRESULT GetNextSetting(TSettingIndex s, std::int32_t part, std::int64_t &v) override
    {
        return Get(TSettingsGroup::sgNext, s, part, v);
    }

    // Tells the part's settings object of the group that values changed.
    void Report(TSettingsGroup group, std::int32_t part, std::uint64_t bits)
    {
        TCachedSettings *settings = part < 0
                                        ? static_cast<TCachedSettings *>(InstrumentSettingsObject(group))
                                        : ChannelObject(part)->ChannelSettingsObject(group);
        if (settings) {
            settings->Changed(TSettingMask::FromBits(bits));
        }
    }

    std::uint64_t NativeGet;
    std::uint64_t NativeSet;
    std::vector<std::uint32_t> Options;
    std::map<std::int32_t, TValues> Current;
    std::map<std::int32_t, TValues> Next;

private:
    HRESULT Put(TSettingsGroup group, TSettingIndex s, std::int32_t part, std::int64_t v)
    {
        const HRESULT check = group == TSettingsGroup::sgCur
                                  ? TCustomHW::PutCurrentSetting(s, part, v)
                                  : TCustomHW::PutNextSetting(s, part, v);
        if (check != E_NOTIMPL) {
            return check;
        }
        const auto index = static_cast<int>(s);
        // The masks are the device's own.
        if (index <= 1
            || !(static_cast<std::uint64_t>(Value(group, part, 1)) & (std::uint64_t{1} << index))) {
            return E_NOTIMPL;
        }
        Value(group, part, index) = v;
        Report(group, part, std::uint64_t{1} << index);
        return S_OK;
    }
    HRESULT Get(TSettingsGroup group, TSettingIndex s, std::int32_t part, std::int64_t &v)
    {
        const HRESULT check = group == TSettingsGroup::sgCur
                                  ? TCustomHW::GetCurrentSetting(s, part, v)
                                  : TCustomHW::GetNextSetting(s, part, v);
        if (check != E_NOTIMPL) {
            return check;
        }
        const auto index = static_cast<int>(s);
        if (index > 1
            && !(static_cast<std::uint64_t>(Value(group, part, 0)) & (std::uint64_t{1} << index))) {
            return E_NOTIMPL;
        }
        v = Value(group, part, index);
        return S_OK;
    }
};

// A sink that accepts every source; `AutoSave` gives it the automatic-saving sink's class
// identifier.
class TPlainSink : public TCustomSink
{
public:
    KELVARA_CLASS_GUID("{3E8B1D64-7A20-4C95-B6F3-09D2E5A17C48}")

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TPlainSink>(); }
};

class TAutoSaveLikeSink : public TPlainSink
{
public:
    KELVARA_CLASS_GUID("{24A0D302-D91C-4A8E-9DEF-AE15A9E47240}")

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TAutoSaveLikeSink>(); }
};

// A counted object made for a test and held by an interface reference, so that references
// taken and dropped during the test do not end it; it ends with the holder.
template <class T>
struct THeld
{
    T *Object;
    TComPtr<IInterface> Hold;
    T *operator->() const noexcept { return Object; }
    T &operator*() const noexcept { return *Object; }
    T *get() const noexcept { return Object; }
};

template <class T, class... Args>
THeld<T> MakeHeld(Args &&...args)
{
    T *object = CreateObject<T>(std::forward<Args>(args)...);
    return {object, TComPtr<IInterface>(object->Self())};
}

} // namespace kelvara::test
