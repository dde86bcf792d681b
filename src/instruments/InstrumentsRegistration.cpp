/*
 * Sets up and tears down what the instrument model shares across the process. RegisterInstruments
 * hands the enumeration texts to the registry and fills the Globals holder once; the two accessors
 * lend out plain pointers into it. UnregisterInstruments empties the holder again, after which a
 * new registration builds fresh objects.
 */
#include "instruments/InstrumentsRegistration.h"

#include "foundation/EnumItemInfo.h"
#include "instruments/combined/TI2CPipeManager.h"
#include "instruments/devices/TDeviceBusyCounter.h"
#include "instruments/devices/TDevicesBusyPreventSleep.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/settings/TControlDefaultSettings.h"
#include "instruments/trigger/TriggerTypes.h"
#include "instruments/valid/TAutoSetup.h"
#include "platform/system/IKeepAwakeService.h"

#include <array>
#include <cstdint>
#include <memory>

namespace kelvara {

namespace {

// The order of the members matters: PreventSleep is built on references to BusyCounter and
// KeepAwake, so it stands after them. Members are destroyed in reverse, which keeps that order
// right even if the program ends without UnregisterInstruments.
struct TInstrumentGlobals
{
    std::unique_ptr<TDeviceBusyCounter> BusyCounter;
    std::unique_ptr<IKeepAwakeService> KeepAwake;
    std::unique_ptr<TDevicesBusyPreventSleep> PreventSleep;
    std::unique_ptr<TControlDefaultSettings> ControlDefaults;
};

TInstrumentGlobals Globals;

void RegisterEnumerationTexts()
{
    // Static storage keeps the tables alive after the return, however the registry holds them.
    // Some text IDs serve two enumerations: 0x10018A is in the resolution and the clock output
    // table, so a change to that text shows in both.
    static constexpr std::array<std::uint32_t, 2> MeasuringModeTexts{0x100069, 0x100068};
    static constexpr std::array<std::uint32_t, 3> ResolutionModeTexts{
        0x10018A, 0x1002E9, 0x1002EA};
    static constexpr std::array<std::uint32_t, 5> CouplingTexts{
        0x100331, 0x100332, 0x100333, 0x100334, 0x100335};
    static constexpr std::array<std::uint32_t, 3> ClockSourceTexts{0x10008D, 0x100203, 0x100330};
    static constexpr std::array<std::uint32_t, 3> ClockOutputTexts{0x100010, 0x10006B, 0x10018A};
    static constexpr std::array<std::uint32_t, 2> FixedBaseSettingTexts{0x10006B, 0x10006C};
    RegisterEnumItemTextIDs(&TypeInfoMeasuringMode, MeasuringModeTexts);
    RegisterEnumItemTextIDs(&TypeInfoResolutionMode, ResolutionModeTexts);
    RegisterEnumItemTextIDs(&TypeInfoCoupling, CouplingTexts);
    RegisterEnumItemTextIDs(&TypeInfoClockSource, ClockSourceTexts);
    RegisterEnumItemTextIDs(&TypeInfoClockOutput, ClockOutputTexts);
    RegisterEnumItemTextIDs(&TypeInfoFixedBaseSetting, FixedBaseSettingTexts);
    RegisterEnumItemTextIDs(&TypeInfoTriggerKind, TriggerKindTextIDs);
    RegisterEnumItemOrder(&TypeInfoTriggerKind, TriggerKindDisplayOrder);
    RegisterEnumItemTextIDs(&TypeInfoTriggerCondition, TriggerConditionTextIDs);
    RegisterEnumItemTextIDs(&TypeInfoTriggerLevelMode, TriggerLevelModeTextIDs);
    RegisterEnumItemTextIDs(&TypeInfoTriggerOutputEvent, TriggerOutputEventTextIDs);
}

} // namespace

void RegisterInstruments()
{
    RegisterInstruments(nullptr);
}

void RegisterInstruments(std::unique_ptr<IKeepAwakeService> keepAwake)
{
    // Runs on each call, unlike the creation of the objects below.
    RegisterEnumerationTexts();
    // The counter stands for all four objects, since they are made and freed together. On a
    // repeated call the service passed in is not used and is destroyed with the parameter.
    if (!Globals.BusyCounter) {
        Globals.BusyCounter = std::make_unique<TDeviceBusyCounter>();
        Globals.KeepAwake = keepAwake ? std::move(keepAwake) : CreateSystemKeepAwakeService();
        Globals.PreventSleep =
            std::make_unique<TDevicesBusyPreventSleep>(*Globals.BusyCounter, *Globals.KeepAwake);
        Globals.ControlDefaults = std::make_unique<TControlDefaultSettings>();
    }
    (void)GetI2CPipeManager();
}

void UnregisterInstruments() noexcept
{
    // These two go first, while the objects in Globals still exist.
    FreeAutoSetupList();
    FreeI2CPipeManager();
    Globals.ControlDefaults.reset();
    // Has to go before the service and the counter it was given by reference. Resetting an empty
    // pointer does nothing, so these four lines also do no harm when nothing was registered.
    Globals.PreventSleep.reset();
    Globals.KeepAwake.reset();
    Globals.BusyCounter.reset();
}

TDeviceBusyCounter *DeviceBusyCounter() noexcept
{
    // Borrowed: don't keep the pointer past UnregisterInstruments.
    return Globals.BusyCounter.get();
}

TControlDefaultSettings *ControlDefaultSettings() noexcept
{
    return Globals.ControlDefaults.get();
}

} // namespace kelvara
