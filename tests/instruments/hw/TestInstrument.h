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

// The values of the parts of a device (-1 the device, 0 .. its other parts), 64 per group,
// each part starting with every index readable and writable. Writes of the masks (indices 0
// and 1) are refused: they are the device's own, which only the test changes. With
// `CheckMasks`, reads and writes outside the part's masks answer E_NOTIMPL.
struct TPartValues
{
    using TValues = std::array<std::int64_t, 64>;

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
    HRESULT Put(TSettingsGroup group, TSettingIndex s, std::int32_t part, std::int64_t v)
    {
        const auto index = static_cast<int>(s);
        if (index <= 1 || (CheckMasks && !Allows(group, part, 1, index))) {
            return E_NOTIMPL;
        }
        Value(group, part, index) = v;
        return S_OK;
    }
    HRESULT Get(TSettingsGroup group, TSettingIndex s, std::int32_t part, std::int64_t &v)
    {
        const auto index = static_cast<int>(s);
        if (index > 1 && CheckMasks && !Allows(group, part, 0, index)) {
            return E_NOTIMPL;
        }
        v = Value(group, part, index);
        return S_OK;
    }
    bool Allows(TSettingsGroup group, std::int32_t part, int mask, int index)
    {
        return (static_cast<std::uint64_t>(Value(group, part, mask)) >> index) & 1;
    }

    bool CheckMasks = true;
    std::map<std::int32_t, TValues> Current;
    std::map<std::int32_t, TValues> Next;
};

// An instrument of class Base with channels of class Channel and its own value table
// behind the indexed operations. A write stores the value and reports the change to the
// part's settings object of that group. The native masks are the same for every part; every
// native-supports question is logged.
template <class Base, class Channel>
class TTestInstrumentOf : public Base
{
public:
    TTestInstrumentOf(std::int32_t channelCount,
                      std::uint64_t nativeGet = ~std::uint64_t{0},
                      std::uint64_t nativeSet = ~std::uint64_t{0})
        : NativeGet(nativeGet)
        , NativeSet(nativeSet)
    {
        for (std::int32_t i = 0; i < channelCount; ++i) {
            CreateObject<Channel>(this, i);
        }
    }

    std::int64_t &Value(TSettingsGroup group, std::int32_t part, int index)
    {
        return Values.Value(group, part, index);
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
        TCachedSettings *settings =
            part < 0 ? static_cast<TCachedSettings *>(this->InstrumentSettingsObject(group))
                     : this->ChannelObject(part)->ChannelSettingsObject(group);
        if (settings) {
            settings->Changed(TSettingMask::FromBits(bits));
        }
    }

    std::uint64_t NativeGet;
    std::uint64_t NativeSet;
    std::vector<std::uint32_t> Options;
    TPartValues Values;

private:
    HRESULT Put(TSettingsGroup group, TSettingIndex s, std::int32_t part, std::int64_t v)
    {
        const HRESULT check = group == TSettingsGroup::sgCur ? Base::PutCurrentSetting(s, part, v)
                                                             : Base::PutNextSetting(s, part, v);
        const HRESULT result = check == E_NOTIMPL ? Values.Put(group, s, part, v) : check;
        if (result == S_OK) {
            Report(group, part, std::uint64_t{1} << static_cast<int>(s));
        }
        return result;
    }
    HRESULT Get(TSettingsGroup group, TSettingIndex s, std::int32_t part, std::int64_t &v)
    {
        const HRESULT check = group == TSettingsGroup::sgCur ? Base::GetCurrentSetting(s, part, v)
                                                             : Base::GetNextSetting(s, part, v);
        return check == E_NOTIMPL ? Values.Get(group, s, part, v) : check;
    }
};

using TTestInstrument = TTestInstrumentOf<TCustomHW, TCustomChannel>;

// A sink that accepts every source.
class TPlainSink : public TCustomSink
{
public:
    KELVARA_CLASS_GUID("{3E8B1D64-7A20-4C95-B6F3-09D2E5A17C48}")

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TPlainSink>(); }
};

// A sink with the automatic-saving sink's class identifier.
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
