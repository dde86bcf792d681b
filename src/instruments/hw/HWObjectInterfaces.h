#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/IJXObject.h"
#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"
#include "instruments/devices/JxDevices.h"
#include "instruments/settings/HWInterfaces.h"
#include "platform/rtl/TDateTime.h"

#include <cstdint>

namespace kelvara {

class IChannel;
class TIFFStream;
struct TChunkItem;

// An oscilloscope or one of its channels: its current and next settings.
class IScopeHW : public ICurNext
{
public:
    static constexpr TGUID IID = TGUID::FromText("{843A1852-BC10-4557-9285-112950010E62}");

protected:
    ~IScopeHW() = default;
};

// An oscilloscope: identity, channels and instrument settings.
class IInstrument : public IScopeHW
{
public:
    static constexpr TGUID IID = TGUID::FromText("{07E08CA4-567A-44D2-8A50-2135CB5E1FA9}");
    virtual std::uint32_t GetProductID() = 0;
    virtual std::uint32_t GetSubID() = 0;
    virtual WideString GetName(std::int32_t nDepth, TNameFlags options) const = 0;
    virtual std::uint32_t GetSerialNumber() = 0;
    virtual double GetCalDate() = 0;
    virtual TVersionNumber GetDriverVersion() = 0;
    virtual TVersionNumber GetFirmwareVersion() = 0;
    // Nil outside 0 .. channel count - 1.
    virtual TComPtr<IChannel> GetChannel(std::int32_t index) = 0;
    virtual std::int32_t GetChannelCount() = 0;
    virtual std::int32_t GetChannelCountNative() = 0;
    virtual TComPtr<IInstrumentSettings> GetCurrentInstrumentSettings() = 0;
    virtual TComPtr<IInstrumentSettings> GetNextInstrumentSettings() = 0;
    virtual TComPtr<IInstrumentSettings> GetInstrumentSettings(TSettingsGroup group) = 0;
    // -1 measures continuously, n > 0 n times.
    virtual void SetMeasureCount(std::int64_t value) = 0;
    // 0 stops a running measurement.
    virtual void SetRemainingMeasureCount(std::int64_t value) = 0;
    // A new instrument of the same model; nil when there is none to make.
    virtual TComPtr<IInstrument> Clone() = 0;

protected:
    ~IInstrument() = default;
};

class IInstrumentInternal : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{E75DFD97-472C-41C7-A758-427B8B7EB970}");
    virtual TDateTime GetLastMeasurementTime() = 0;
    virtual void SetLastMeasurementTime(TDateTime value) = 0;

protected:
    ~IInstrumentInternal() = default;
};

// One input channel of an oscilloscope.
class IChannel : public IScopeHW
{
public:
    static constexpr TGUID IID = TGUID::FromText("{1B268DE2-E633-4B35-8634-882F2DE56C44}");
    virtual TComPtr<IChannelSettings> GetCurrentChannelSettings() = 0;
    virtual TComPtr<IChannelSettings> GetNextChannelSettings() = 0;
    virtual TComPtr<IChannelSettings> GetChannelSettings(TSettingsGroup group) = 0;
    // Nil once the instrument has gone.
    virtual TComPtr<IInstrument> GetInstrument() = 0;
    virtual std::int32_t GetChannelNr() = 0;
    virtual double GetProbeGain() = 0;
    virtual void SetProbeGain(double value) = 0;
    virtual TConnectorKind GetConnectorKind() = 0;
    virtual bool GetIsDifferential() = 0;

protected:
    ~IChannel() = default;
};

using TProbeGainChangedHandler = TDelegate<void(IChannel *channel)>;

// The probe gain of a channel, which scales the value range of voltage couplings.
class IProbeGainWorkAround : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{93B4E8E9-95A9-4DE8-B1F7-B5647BF9D0CB}");
    virtual bool GetProbeGainEnabled() = 0;
    virtual double GetProbeGain() = 0;
    virtual void SetProbeGain(double value) = 0;
    // Always appended.
    virtual void AddProbeGainChangedHandler(const TProbeGainChangedHandler &handler) = 0;
    // Removes the first equal entry; nothing when there is none.
    virtual void RemoveProbeGainChangedHandler(const TProbeGainChangedHandler &handler) = 0;

protected:
    ~IProbeGainWorkAround() = default;
};

} // namespace kelvara
