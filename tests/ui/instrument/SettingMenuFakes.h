/*
 * Plays an instrument, its trigger, trigger inputs and a combined instrument for tests, without
 * hardware. A test puts raw numbers into a TFakeDevice, and the settings object made from that
 * device is handed out by GetNext, so code under test works on those numbers. The getters for
 * current settings return null, which leaves the next settings as the one way to a value.
 * Interface queries pass through GetInterface, where flags on the fake let a test take an
 * interface away.
 */
#pragma once

#include "ScopeActionFakes.h"
#include "foundation/TJXObject.h"
#include "instruments/combined/ICombiInstrument.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"

#include <functional>
#include <vector>

namespace kelvara::test {

// Settings that report each write as a change, as a device does.
class TNotifyingScopeSettings : public TFakeScopeSettings
{
public:
    using TFakeScopeSettings::TFakeScopeSettings;
    // The change is reported after the base class has handled the write, so a handler that reads
    // the setting back finds the outcome of the write. It is reported whatever the result is, also
    // for a write that failed.
    [[nodiscard]] HRESULT Put(TSettingIndex setting, std::int64_t value) override
    {
        const HRESULT result = TFakeScopeSettings::Put(setting, value);
        Changed(TSettingMask{setting});
        return result;
    }
};

// A trigger input whose next settings are a fake device.
class TFakeTriggerInput : public TInterfacedObject<ITriggerInput>
{
public:
    // A value of -1 has all 64 bits set, so these two masks include every setting. A test narrows
    // one by clearing single bits.
    TFakeTriggerInput() { Device.Values[0] = Device.Values[1] = -1; }
    TFakeDevice Device;
    // Must stay below Device: members are initialised in order of declaration, and this
    // initialiser already uses the device.
    TOwned<TFakeScopeSettings> Next = Device.MakeSettings<TFakeScopeSettings>();

    TComPtr<ISettings> GetCurrent() override { return nullptr; }
    TComPtr<ISettings> GetNext() override
    {
        return TComPtr<ISettings>(static_cast<IScopeHWSettings *>(Next.get()));
    }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return nullptr; }
    std::uint32_t GetID() override { return 0; }
    WideString GetName() override { return u"input"; }
    TComPtr<ITriggerInputSettings> GetCurrentTriggerSettings() override { return nullptr; }
    TComPtr<ITriggerInputSettings> GetNextTriggerSettings() override { return nullptr; }
};

// A named object with hide points that is an instrument and its trigger at once, its next
// settings a fake device (all readable and writable unless a test says otherwise). The
// interfaces it answers can be switched off, and it has trigger inputs when Inputs holds
// any or HasInputs is set.
class TFakeBound : public TInterfaced<TJXObject, IInstrument, IInstrumentTrigger, ITriggerInputs>
{
public:
    // The body runs after the member initialisers, so Device and Next exist by the time the masks
    // are filled.
    TFakeBound()
    {
        Device.Values[0] = Device.Values[1] = -1;
        SetName(u"Fake scope");
    }

    TFakeDevice Device;
    // Passes Self() while the object is still being built, which works because the base classes
    // are complete before the first member is initialised. Like the device it is made from, it
    // keeps its place in the order.
    TOwned<TNotifyingScopeSettings> Next = Device.MakeSettings<TNotifyingScopeSettings>(Self());
    // The three flags are read at each interface query, so a change takes effect from the next
    // query on; a pointer already handed out is not affected.
    bool IsInstrument = true;
    bool IsTrigger = true;
    bool HasInputs = false;
    std::vector<TComPtr<TFakeTriggerInput>> Inputs;
    // Runs after the hide notification (a combined instrument letting go of a member).
    std::function<void()> OnHideNotify;

    void HideNotify() noexcept override
    {
        TInterfaced::HideNotify();
        // An empty std::function throws when called, and a throw out of this noexcept method would
        // end the program, hence the test. The base class comes first, so the callback sees the
        // state after the notification.
        if (OnHideNotify) {
            OnHideNotify();
        }
    }

    std::int64_t Value(TSettingIndex index) const
    {
        return Device.Values[static_cast<std::size_t>(index)];
    }
    // Writes straight into the device and bypasses Put, so no change is reported. A menu that is
    // already built learns of the new value only when it reads the device again, for instance on
    // opening.
    void SetValue(TSettingIndex index, std::int64_t value)
    {
        Device.Values[static_cast<std::size_t>(index)] = value;
    }

    TComPtr<ISettings> GetCurrent() override { return nullptr; }
    TComPtr<ISettings> GetNext() override
    {
        return TComPtr<ISettings>(static_cast<IScopeHWSettings *>(Next.get()));
    }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return nullptr; }

    std::uint32_t GetProductID() override { return 0; }
    std::uint32_t GetSubID() override { return 0; }
    // Both forms of GetName return the name held by TJXObject, which the constructor set, so the
    // object and its interface cannot disagree.
    WideString GetName(std::int32_t nDepth, TNameFlags options) const override
    {
        return TJXObject::GetName(nDepth, options);
    }
    WideString GetName() const override { return TJXObject::GetName(); }
    std::uint32_t GetSerialNumber() override { return 0; }
    double GetCalDate() override { return 0; }
    TVersionNumber GetDriverVersion() override { return {}; }
    TVersionNumber GetFirmwareVersion() override { return {}; }
    TComPtr<IChannel> GetChannel(std::int32_t) override { return nullptr; }
    std::int32_t GetChannelCount() override { return 0; }
    std::int32_t GetChannelCountNative() override { return 0; }
    TComPtr<IInstrumentSettings> GetCurrentInstrumentSettings() override { return nullptr; }
    TComPtr<IInstrumentSettings> GetNextInstrumentSettings() override { return nullptr; }
    TComPtr<IInstrumentSettings> GetInstrumentSettings(TSettingsGroup) override { return nullptr; }
    void SetMeasureCount(std::int64_t) override {}
    void SetRemainingMeasureCount(std::int64_t) override {}
    TComPtr<IInstrument> Clone() override { return nullptr; }

    TComPtr<IInstrumentTriggerSettings> GetCurrentTriggerSettings() override { return nullptr; }
    TComPtr<IInstrumentTriggerSettings> GetNextTriggerSettings() override { return nullptr; }

    std::int32_t GetCount() override { return static_cast<std::int32_t>(Inputs.size()); }
    TComPtr<ITriggerInput> GetInput(std::int32_t index) override
    {
        // Any index outside 0 to GetCount() - 1 gives null, so an empty list gives null for index
        // 0 too.
        if (index < 0 || index >= GetCount()) {
            return nullptr;
        }
        return TComPtr<ITriggerInput>(Inputs[static_cast<std::size_t>(index)].Get());
    }

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override
    {
        // IScopeHW belongs to the instrument side: with IsInstrument off it is refused as well,
        // even if the object still answers as a trigger. The pointer is cast to the exact
        // interface before it becomes void*, because with several bases each interface can have
        // its own address.
        if (iid == IInstrument::IID || iid == IScopeHW::IID) {
            if (!IsInstrument) {
                return false;
            }
            *obj = iid == IScopeHW::IID ? static_cast<IScopeHW *>(static_cast<IInstrument *>(this))
                                        : static_cast<void *>(static_cast<IInstrument *>(this));
            return true;
        }
        if (iid == IInstrumentTrigger::IID || iid == ITrigger::IID) {
            if (!IsTrigger) {
                return false;
            }
            *obj = iid == ITrigger::IID
                       ? static_cast<void *>(static_cast<ITrigger *>(this))
                       : static_cast<void *>(static_cast<IInstrumentTrigger *>(this));
            return true;
        }
        // With HasInputs set and no Inputs the query succeeds and GetCount returns 0, so a test
        // can tell "has an empty list of inputs" from "has no inputs interface".
        if (iid == ITriggerInputs::IID && Inputs.empty() && !HasInputs) {
            return false;
        }
        return TInterfaced::GetInterface(iid, obj);
    }
};

// A combined instrument over fake members; a member that announces its end leaves it.
class TFakeCombi : public TInterfaced<TInterfacedHideObject, ICombiInstrument>
{
public:
    std::vector<TComPtr<IInstrument>> Members;
    // Counted apart from Ends, so a test can check that each BeginUpdate was matched by an
    // EndUpdate: the two are equal when no update is open.
    int Updates = 0;
    int Ends = 0;

    TComPtr<IInstrument> GetInstrument(std::int32_t i) override
    {
        // Null for an index out of range, as with the inputs of TFakeBound.
        return i >= 0 && i < GetInstrumentCount() ? Members[static_cast<std::size_t>(i)] : nullptr;
    }
    std::int32_t GetInstrumentCount() override { return static_cast<std::int32_t>(Members.size()); }
    bool CanAdd(IInstrument *) override { return false; }
    void Add(IInstrument *) override {}
    bool AddMultiple(std::vector<TComPtr<IInterface>> &) override { return false; }
    TComPtr<IInstrument> Extract(std::int32_t) override { return nullptr; }
    void BeginUpdate() override { ++Updates; }
    void EndUpdate() override { ++Ends; }
    void UpdateCoupling() override {}
};

} // namespace kelvara::test
