/*
 * Lets tests drive trigger code without hardware: the four indexed overrides go through one put
 * and one get helper, which ask TCustomTriggerHW first and turn to the value table when it answers
 * E_NOTIMPL. A successful put then tells the trigger object of that part that the setting changed.
 * A test that writes the table through TriggerValue bypasses this and has to call ReportTrigger
 * itself.
 */
#pragma once

#include "instruments/hw/TestInstrument.h"
#include "instruments/trigger/TCustomTriggerChannel.h"
#include "instruments/trigger/TCustomTriggerHW.h"

namespace kelvara::test {

// A trigger instrument over value tables: the settings as TTestInstrument keeps them, the
// trigger values per part (-1 the instrument trigger, channels, then the inputs) the same
// way, without mask checks. Inputs get the identifiers of external connectors 1, 2, ...; outputs too.
class TTestTriggerInstrument : public TTestInstrumentOf<TCustomTriggerHW, TCustomTriggerChannel>
{
public:
    TTestTriggerInstrument(std::int32_t channelCount, std::int32_t inputCount, std::int32_t outputCount)
        : TTestInstrumentOf(channelCount)
    {
        // A count of zero or less creates no list, so parts behind the channels may be used only
        // when inputCount is positive.
        if (inputCount > 0) {
            CreateTriggerInputs(inputCount);
            for (std::int32_t i = 0; i < inputCount; ++i) {
                TriggerInputs()->GetInputObject(i)->SetID(
                    trigger_id::Make(0, trigger_id::KindExternal, static_cast<std::uint32_t>(i + 1), 0));
            }
        }
        if (outputCount > 0) {
            CreateTriggerOutputs(outputCount, &CreateTriggerOutput<TTriggerOutputDummy>);
            for (std::int32_t i = 0; i < outputCount; ++i) {
                TriggerOutputs()->GetOutputObject(i)->SetID(
                    trigger_id::Make(0, trigger_id::KindExternal, static_cast<std::uint32_t>(i + 1), 0));
            }
        }
    }

    std::int64_t &TriggerValue(TSettingsGroup group, std::int32_t part, int index)
    {
        return TriggerValues.Value(group, part, index);
    }
    // Tells the trigger object of the part that values of the group changed.
    void ReportTrigger(TSettingsGroup group, std::int32_t part, std::uint64_t bits)
    {
        TTrigger *trigger = nullptr;
        // With four channels, part -1 is the instrument trigger, part 2 is channel 2 and part 5 is
        // input 5 - 4 = 1. Outputs have no part number.
        if (part < 0) {
            trigger = Trigger();
        } else if (part < GetChannelCount()) {
            trigger = static_cast<TCustomTriggerChannel *>(ChannelObject(part))->Trigger();
        } else {
            trigger = TriggerInputs()->GetInputObject(part - GetChannelCount());
        }
        trigger->Changed(group, TSettingMask::FromBits(bits));
    }

    HRESULT PutTriggerIndexCurrent(TSettingIndex s, std::int32_t part, std::int64_t v) override
    {
        return PutTrigger(TSettingsGroup::sgCur, s, part, v);
    }
    HRESULT PutTriggerIndexNext(TSettingIndex s, std::int32_t part, std::int64_t v) override
    {
        return PutTrigger(TSettingsGroup::sgNext, s, part, v);
    }
    HRESULT GetTriggerIndexCurrent(TSettingIndex s, std::int32_t part, std::int64_t &v) override
    {
        return GetTrigger(TSettingsGroup::sgCur, s, part, v);
    }
    HRESULT GetTriggerIndexNext(TSettingIndex s, std::int32_t part, std::int64_t &v) override
    {
        return GetTrigger(TSettingsGroup::sgNext, s, part, v);
    }

    TPartValues TriggerValues = NoMaskChecks();

private:
    // CheckMasks has to be cleared on a finished object, so the member initializer takes its value
    // from this function. It is static because it runs while the instrument is still being
    // constructed.
    static TPartValues NoMaskChecks()
    {
        TPartValues values;
        values.CheckMasks = false;
        return values;
    }
    HRESULT PutTrigger(TSettingsGroup group, TSettingIndex s, std::int32_t part, std::int64_t v)
    {
        const HRESULT check = group == TSettingsGroup::sgCur
                                  ? TCustomTriggerHW::PutTriggerIndexCurrent(s, part, v)
                                  : TCustomTriggerHW::PutTriggerIndexNext(s, part, v);
        // An answer other than E_NOTIMPL, success or failure, is final and leaves the table
        // untouched.
        const HRESULT result = check == E_NOTIMPL ? TriggerValues.Put(group, s, part, v) : check;
        if (result == S_OK) {
            // A mask has one bit per setting index: a put of index 9 reports 1 << 9 = 0x200. The
            // 64-bit one keeps the shift defined for indices above 31.
            ReportTrigger(group, part, std::uint64_t{1} << static_cast<int>(s));
        }
        return result;
    }
    HRESULT GetTrigger(TSettingsGroup group, TSettingIndex s, std::int32_t part, std::int64_t &v)
    {
        const HRESULT check = group == TSettingsGroup::sgCur
                                  ? TCustomTriggerHW::GetTriggerIndexCurrent(s, part, v)
                                  : TCustomTriggerHW::GetTriggerIndexNext(s, part, v);
        // A read reports nothing to the trigger object.
        return check == E_NOTIMPL ? TriggerValues.Get(group, s, part, v) : check;
    }
};

} // namespace kelvara::test
