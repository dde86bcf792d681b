#pragma once

#include "SignalTestSupport.h"
#include "common/SampleRoutines.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "signals/ChannelTrigger.h"
#include "signals/ISource2.h"

#include <cstring>
#include <vector>

namespace kelvara::signal_test {

// The unit texts that axes take, installed for one test.
class TUnitTextsScope
{
public:
    TUnitTextsScope()
    {
        EnglishTexts.AddItem(0x1000A2, u"s");
        EnglishTexts.AddItem(0x1000A3, u"Hz");
        EnglishTexts.AddItem(0x1000A4, u"V");
        InitUnitTexts();
    }
    ~TUnitTextsScope() { DoneUnitTexts(); }
    TUnitTextsScope(const TUnitTextsScope &) = delete;
    TUnitTextsScope &operator=(const TUnitTextsScope &) = delete;
};

// A device channel of the older description over samples of its own; optionally a
// trigger-capable channel.
class TDeviceSource : public TTestSource
{
public:
    using TTestSource::TTestSource;

    // Takes the samples of type code as they lie in memory.
    template <class T>
    void SetSamples(std::uint32_t code, const std::vector<T> &samples)
    {
        SetDataTypeSI(code);
        Buffer.resize(samples.size() * sizeof(T));
        std::memcpy(Buffer.data(), samples.data(), Buffer.size());
        SetDataSize(static_cast<std::int64_t>(samples.size()));
    }
    // A zeroed Float64 buffer of DataSize samples.
    void AllocateFloats()
    {
        Buffer.assign(static_cast<std::size_t>(GetDataSize()) * sizeof(double), std::byte{0});
    }
    double Sample(std::int64_t i) const
    {
        double value;
        std::memcpy(&value, Buffer.data() + i * sizeof(double), sizeof value);
        return value;
    }
    void *GetDataPointer() override { return Buffer.empty() ? nullptr : Buffer.data(); }
    // A range as a device may report it, also empty or reversed, which the source's own
    // range refuses.
    void SetRawRange(double min, double max)
    {
        RawRange = true;
        RawMin = min;
        RawMax = max;
    }
    double GetMinVal() override { return RawRange ? RawMin : TTestSource::GetMinVal(); }
    double GetMaxVal() override { return RawRange ? RawMax : TTestSource::GetMaxVal(); }
    std::vector<std::byte> Buffer;

    bool TriggerChannel = false;
    bool RawRange = false;
    double RawMin = 0;
    double RawMax = 0;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TDeviceSource>(); }
    bool GetInterface(const TGUID &iid, void **obj) noexcept override
    {
        if (TriggerChannel && iid == IID_IChannelTrigger) {
            *obj = static_cast<ISource *>(this);
            return true;
        }
        return TTestSource::GetInterface(iid, obj);
    }
};

// A source that holds its block as a data object.
class TDataSource : public TSignalInterfaced<TDeviceSource, ISource2>
{
public:
    TComPtr<IJXData> GetData() override { return Data; }
    TComPtr<IJXData> Data;
};

} // namespace kelvara::signal_test
