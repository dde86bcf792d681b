#pragma once

#include "foundation/CommonInterfaces.h"
#include "instruments/trigger/TriggerTypes.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// The trigger of a device (an instrument, a channel, a trigger input or a generator): a
// current and a next settings object.
class ITrigger : public ICurNext
{
public:
    static constexpr TGUID IID = TGUID::FromText("{CE265ACB-CDDF-42FC-8E78-FBA7C981E9DF}");

protected:
    ~ITrigger() = default;
};

// Trigger settings; the typed views below add their accessors.
class ITriggerSettings : public ISettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{CCFA13F7-9313-4FC2-8439-DC280D828B8F}");

protected:
    ~ITriggerSettings() = default;
};

// The settings of a trigger input or channel trigger: whether it takes part (index 2) and
// its kind (index 9, one bit) among the offered kinds (index 10).
class ITriggerInputSettings : public ITriggerSettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{DB1BA786-6686-4E45-86AF-9AD09F64CDE0}");
    virtual bool GetUsed() = 0;
    virtual void SetUsed(bool value) = 0;
    virtual TTriggerKind GetKind() = 0;
    virtual void SetKind(TTriggerKind value) = 0;
    virtual TTriggerKinds GetKinds() = 0;

protected:
    ~ITriggerInputSettings() = default;
};

// One extra trigger connector or event source of a device.
class ITriggerInput : public ITrigger
{
public:
    static constexpr TGUID IID = TGUID::FromText("{AFF9C4A3-7A7F-4FF9-9067-5BB4C09A6F5B}");
    virtual std::uint32_t GetID() = 0;
    virtual WideString GetName() = 0;
    virtual TComPtr<ITriggerInputSettings> GetCurrentTriggerSettings() = 0;
    virtual TComPtr<ITriggerInputSettings> GetNextTriggerSettings() = 0;

protected:
    ~ITriggerInput() = default;
};

// The trigger inputs of a device, from 0 in creation order.
class ITriggerInputs : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{4B872227-8FA9-4035-800E-8EFDD645AAE2}");
    virtual std::int32_t GetCount() = 0;
    // Nil outside 0 .. count - 1.
    virtual TComPtr<ITriggerInput> GetInput(std::int32_t index) = 0;

protected:
    ~ITriggerInputs() = default;
};

// A connector on which a device signals one of the events it offers.
class ITriggerOutput : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{44DA822E-E4D1-4FFB-9601-4E37B2C0522F}");
    virtual std::uint32_t GetID() = 0;
    virtual WideString GetName() = 0;
    virtual bool GetEnabled() = 0;
    virtual void SetEnabled(bool value) = 0;
    virtual TTriggerOutputEvent GetEvent() = 0;
    virtual void SetEvent(TTriggerOutputEvent value) = 0;
    virtual TTriggerOutputEvents GetEvents() = 0;

protected:
    ~ITriggerOutput() = default;
};

class ITriggerOutputs : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{CA91C835-91B3-4783-93CD-1B0A3D5E12DC}");
    virtual std::int32_t GetCount() = 0;
    // Nil outside 0 .. count - 1.
    virtual TComPtr<ITriggerOutput> GetOutput(std::int32_t index) = 0;

protected:
    ~ITriggerOutputs() = default;
};

// The instrument-wide trigger settings in physical units: pre-trigger part (ratio 0 to 1),
// time-out and delay in seconds, hold-off in samples, source masks of trigger_source bits.
class IInstrumentTriggerSettings : public ITriggerSettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{C208D3B4-40E5-4740-B9C9-810E41631226}");
    virtual bool GetUsed() = 0;
    virtual double GetPreSamples() = 0;
    virtual std::int64_t GetHoldOff() = 0;
    virtual std::int64_t GetHoldOffMax() = 0;
    virtual double GetDelay() = 0;
    virtual double GetDelayMax() = 0;
    virtual std::int32_t GetResolution() = 0;
    // -1: waiting without limit.
    virtual double GetTimeOut() = 0;
    virtual std::int64_t GetSourceOR() = 0;
    virtual std::int64_t GetSourceAND() = 0;
    virtual std::int64_t GetSources() = 0;
    virtual void SetPreSamples(double value) = 0;
    virtual void SetHoldOff(std::int64_t value) = 0;
    virtual void SetDelay(double value) = 0;
    virtual void SetResolution(std::int32_t value) = 0;
    virtual void SetTimeOut(double value) = 0;
    virtual void SetSourceOR(std::int64_t value) = 0;
    virtual void SetSourceAND(std::int64_t value) = 0;
    virtual void SetForceTrigger(std::int64_t value) = 0;
    virtual std::int64_t GetForceTrigger() = 0;

protected:
    ~IInstrumentTriggerSettings() = default;
};

// The trigger settings of a channel: levels and hystereses as ratios 0 to 1 of the range
// span, condition times in seconds. The indexed accessors take 0 for the first and 1 for
// the second value; another index reads 0 and writes nothing.
class IChannelTriggerSettings : public ITriggerInputSettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{D9D33EF8-B75D-41B5-9DFF-A382F1EBAB33}");
    virtual std::int32_t GetResolution() = 0;
    virtual TTriggerLevelModes GetLevelModes() = 0;
    // The ordinal of the stored mode; -1 when none can be read (shown as absolute).
    virtual std::int32_t GetLevelMode() = 0;
    virtual double GetLevel() = 0;
    virtual double GetLevels(std::int32_t index) = 0;
    virtual double GetHysteresis() = 0;
    virtual double GetHysteresises(std::int32_t index) = 0;
    virtual bool GetHysteresesSymmetrical() = 0;
    virtual double GetConditionTime() = 0;
    virtual double GetConditionTimes(std::int32_t index) = 0;
    virtual TTriggerCondition GetCondition() = 0;
    virtual TTriggerConditions GetConditions() = 0;
    virtual void SetResolution(std::int32_t value) = 0;
    virtual void SetLevelMode(TTriggerLevelMode value) = 0;
    virtual void SetLevel(double value) = 0;
    virtual void SetLevels(std::int32_t index, double value) = 0;
    virtual void SetHysteresis(double value) = 0;
    virtual void SetHysteresises(std::int32_t index, double value) = 0;
    virtual void SetHysteresesSymmetrical(bool value) = 0;
    virtual void SetConditionTime(double value) = 0;
    virtual void SetConditionTimes(std::int32_t index, double value) = 0;
    virtual void SetCondition(TTriggerCondition value) = 0;

protected:
    ~IChannelTriggerSettings() = default;
};

class IInstrumentTrigger : public ITrigger
{
public:
    static constexpr TGUID IID = TGUID::FromText("{F14FE6A8-D138-419F-859A-298A3493E325}");
    virtual TComPtr<IInstrumentTriggerSettings> GetCurrentTriggerSettings() = 0;
    virtual TComPtr<IInstrumentTriggerSettings> GetNextTriggerSettings() = 0;

protected:
    ~IInstrumentTrigger() = default;
};

class IChannelTrigger : public ITrigger
{
public:
    static constexpr TGUID IID = TGUID::FromText("{3D43D05D-6A21-4FD8-9BA6-87239693561D}");
    virtual TComPtr<IChannelTriggerSettings> GetCurrentTriggerSettings() = 0;
    virtual TComPtr<IChannelTriggerSettings> GetNextTriggerSettings() = 0;

protected:
    ~IChannelTrigger() = default;
};

} // namespace kelvara
