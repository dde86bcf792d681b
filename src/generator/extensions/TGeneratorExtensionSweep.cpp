/*
 * Plays a frequency sweep by computing it as an arbitrary waveform and loading that into the
 * generator. A change of a sweep parameter leads to DoUpdate, which starts a task for the
 * frequency course; its result feeds a second task that modulates the wave, and DataReady hands
 * the finished data to the generator. While the sweep is on, the generator itself is set to
 * arbitrary data, so the hooks keep the user's signal type, symmetry and phase in
 * FWorkerSignalGeneratorRaw and answer from there. Code that needs the generator's real settings
 * goes through WithOriginalSettings. While the sweep is off, one update hold stays open.
 */
#include "generator/extensions/TGeneratorExtensionSweep.h"

#include "common/FieldReplace.h"
#include "common/UnitTexts.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXDataLinear.h"
#include "foundation/AttributeNames.h"
#include "foundation/EnumItemInfo.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "generator/extensions/JxDataWorkerTasks.h"
#include "generator/extensions/TCustomWorkerSoOnBase.h"
#include "generator/model/GeneratorTexts_p.h"
#include "generator/model/TDemoFG.h"
#include "generator/model/TValidFGJXData.h"
#include "instruments/settings/SettingBit.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TMemIniFile.h"
#include "synthesis/TWorkerSignalGeneratorRaw.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace kelvara {

// The course task hands its result to the waveform task of the same computation through
// this, under the lock; cancelling clears Waveform first, so a cancelled computation never
// starts (or touches) its waveform task.
struct TSweepHandOver
{
    std::mutex Lock;
    TJxDataWorkerTaskSISO *Waveform = nullptr;
};

namespace {

namespace idx = fg_index;

constexpr std::uint64_t OrdinalMask(int ordinal) noexcept
{
    // The ordinal must lie in 0 .. 63, as a wider shift is undefined; ordinal 2 gives 4.
    return std::uint64_t{1} << ordinal;
}

constexpr TUICategory SweepCategory = 8000;
constexpr std::uint32_t SweepModeTextID = 0x1002F9;
constexpr std::uint32_t SweepFrequency1TextID = 0x100305;
constexpr std::uint32_t SweepFrequency2TextID = 0x100306;
constexpr std::uint32_t SweepDurationTextID = 0x100307;
constexpr std::uint32_t SweepFrequencyStartTextID = 0x100309;
constexpr std::uint32_t SweepModeTextIDs[] = {0x100010, 0x1000B0, 0x1000B1};

constexpr std::string_view ParameterItems[] = {
    "SweepFrequency1", "SweepFrequency2", "SweepFrequencyStart", "SweepDuration"};
// The indices whose reads the hooks change.
constexpr std::uint64_t HookedIndices = SettingBit(idx::CanRead) | SettingBit(idx::CanWrite)
                                        | SettingBit(idx::SignalType) | SettingBit(idx::Symmetry)
                                        | SettingBit(idx::Phase) | SettingBit(idx::BurstMode);
constexpr std::uint64_t OfferedBurstModes = 0x7; // disabled, count, gated periods
// Symmetry and phase travel through the hooks as integers, a fraction of 0 .. 1 times its scale: a
// symmetry of 0.5 is 2^51, a phase of 0.25 is 2^30.
constexpr double SymmetryScale = 4503599627370496.0; // 2^52
constexpr double PhaseScale = 4294967296.0;          // 2^32

bool IsSweepable(TGeneratorSignalType type) noexcept
{
    return type == TGeneratorSignalType::gstSine || type == TGeneratorSignalType::gstTriangle
           || type == TGeneratorSignalType::gstSquare;
}

// Types other than triangle and square become sine. Switching the sweep on relies on this, because
// it converts the present type without asking IsSweepable first.
TSoftGeneratorSignalType SoftTypeOf(TGeneratorSignalType type) noexcept
{
    switch (type) {
    case TGeneratorSignalType::gstTriangle:
        return sgstTriangle;
    case TGeneratorSignalType::gstSquare:
        return sgstSquare;
    default:
        return sgstSine;
    }
}

TGeneratorSignalType GeneratorTypeOf(TSoftGeneratorSignalType type) noexcept
{
    switch (type) {
    case sgstTriangle:
        return TGeneratorSignalType::gstTriangle;
    case sgstSquare:
        return TGeneratorSignalType::gstSquare;
    default:
        return TGeneratorSignalType::gstSine;
    }
}

// The signal type whose bit `value` holds; nothing for another value.
std::optional<TGeneratorSignalType> SignalTypeOfBit(std::int64_t value) noexcept
{
    // Exactly one bit must be set: 4 gives the type with ordinal 2, while 0 and 6 give nothing.
    for (int i = 0; i < GeneratorSignalTypeCount; ++i) {
        if (value == (std::int64_t{1} << i)) {
            return static_cast<TGeneratorSignalType>(i);
        }
    }
    return std::nullopt;
}

std::unique_ptr<TCustomGeneratorExtension> MakeSweep(TValidFGJXData *generator)
{
    return std::make_unique<TGeneratorExtensionSweep>(generator);
}

} // namespace

// Entries with a getter alone are limits for display and are not saved. Both end frequencies share
// one minimum and one maximum, whereas the range of the start frequency follows from the two ends.
constexpr TPublishedProperty GeneratorExtensionSweepProperties[] = {
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepMode,
                      &TGeneratorExtensionSweep::SetSweepMode>("SweepMode", TypeInfoSweepMode),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepFrequency1,
                      &TGeneratorExtensionSweep::SetSweepFrequency1>("SweepFrequency1",
                                                                     TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepFrequency2,
                      &TGeneratorExtensionSweep::SetSweepFrequency2>("SweepFrequency2",
                                                                     TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepFrequencyStart,
                      &TGeneratorExtensionSweep::SetSweepFrequencyStart>("SweepFrequencyStart",
                                                                         TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepDuration,
                      &TGeneratorExtensionSweep::SetSweepDuration>("SweepDuration",
                                                                   TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepFrequencyMin>("SweepFrequency1Min",
                                                                       TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepFrequencyMin>("SweepFrequency2Min",
                                                                       TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepFrequencyMax>("SweepFrequency1Max",
                                                                       TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepFrequencyMax>("SweepFrequency2Max",
                                                                       TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepFrequencyMax>(
        "SweepFrequencyStartNativeMax", TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepFrequencyStartMin>(
        "SweepFrequencyStartMin", TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepFrequencyStartMax>(
        "SweepFrequencyStartMax", TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepDurationMin>("SweepDurationMin",
                                                                      TypeInfoDouble),
    PublishedProperty<&TGeneratorExtensionSweep::GetSweepDurationMax>("SweepDurationMax",
                                                                      TypeInfoDouble),
};
constinit const TPublishedClass TGeneratorExtensionSweep::Published{
    &TObject::Published, GeneratorExtensionSweepProperties, {}};

TGeneratorExtensionSweep::TGeneratorExtensionSweep(TValidFGJXData *generator)
    : TCustomGeneratorExtensionData(generator)
    , FHandOver(std::make_shared<TSweepHandOver>())
{
    // RequestUpdate now reaches DoUpdate without the timer as soon as no hold is open.
    FForceImmediateUpdate = true;
    // Updates stay held while the sweep is off; the first one waits for it to go on.
    BeginUpdate();
    RequestUpdate();

    // The limits pass through the generator's check as local copies and are stored back, so
    // whatever it corrects in them becomes the range of both end frequencies.
    double low = FSweepFrequencyMin;
    double high = FSweepFrequencyMax;
    (void)generator->VerifySignalFrequency(low, 1);
    (void)generator->VerifySignalFrequency(high, 1);
    FSweepFrequencyMin = low;
    FSweepFrequencyMax = high;
    FSweepFrequency1 = std::clamp(1000.0, FSweepFrequencyMin, FSweepFrequencyMax);
    FSweepFrequency2 = std::clamp(2000.0, FSweepFrequencyMin, FSweepFrequencyMax);
    // The start frequency has to lie between the two ends, and starting it on the first one meets
    // this from the beginning.
    FSweepFrequencyStart = FSweepFrequency1;
    UpdateDurationLimits();
    FSweepDuration = 1;

    FWorkerSignalGeneratorRaw = TComPtr<TWorkerSignalGeneratorRaw>(
        CreateObject<TWorkerSignalGeneratorRaw>());
    FReferencedItems.emplace_back(
        static_cast<IJXDataWorkerSISO *>(FWorkerSignalGeneratorRaw.Get()));

    TJxInterfaceItemListObjectForward &items = *FGeneratorInterfaceItems;
    const auto frequencyItem = [&](const std::string &name, std::uint32_t textID) {
        auto *property = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, name, textID, SweepCategory));
        // An item that is not a property object gets no attributes, and the caller then sees null
        // and skips its own.
        if (property != nullptr) {
            property->AddAttributeJxUnit(UnitFrequency, false);
            property->AddAttributeIntDecimalCount(6, false);
        }
        return property;
    };
    items.RegisterInterfaceItem(this, "SweepMode", SweepModeTextID, SweepCategory);
    frequencyItem("SweepFrequency1", SweepFrequency1TextID);
    frequencyItem("SweepFrequency2", SweepFrequency2TextID);
    if (TJxPropertyObject *start =
            frequencyItem("SweepFrequencyStart", SweepFrequencyStartTextID)) {
        // The smallest positive double as lower bound keeps 0 out of the allowed start
        // frequencies.
        start->AddAttributeFloatNativeMin(std::numeric_limits<double>::denorm_min());
    }
    if (auto *duration = dynamic_cast<TJxPropertyObject *>(items.RegisterInterfaceItem(
            this, "SweepDuration", SweepDurationTextID, SweepCategory))) {
        duration->AddAttributeJxUnit(UnitTime, false);
        duration->AddAttributeIntDecimalCount(6, false);
        duration->AddAttributeFloatNativeMin(0);
        duration->AddAttributeFloatNativeMax(1000000);
    }
    ShowParameterItems();
}

TGeneratorExtensionSweep::~TGeneratorExtensionSweep()
{
    // The waveform task's callback holds a plain pointer to this object, so the tasks must be
    // cancelled and given up before the members go.
    CancelComputation();
}

double TGeneratorExtensionSweep::GetSweepFrequencyStartMin() const noexcept
{
    // The ends may stand in either order: a sweep from 2000 down to 1000 still gives the range
    // 1000 .. 2000.
    return std::min(FSweepFrequency1, FSweepFrequency2);
}

double TGeneratorExtensionSweep::GetSweepFrequencyStartMax() const noexcept
{
    return std::max(FSweepFrequency1, FSweepFrequency2);
}

bool TGeneratorExtensionSweep::HooksActive() const noexcept
{
    return FSweepMode != TSweepMode::smOff && !FUseOriginalSettings;
}

void TGeneratorExtensionSweep::SetUseOriginalSettings(bool value)
{
    // The hooked indices read differently with and without the hooks, so each real switch has to
    // invalidate the values held in the current settings. Setting the same state again costs
    // nothing.
    if (Replace(FUseOriginalSettings, value)) {
        FGenerator->CurrentSettings().Invalidate(TSettingMask::FromBits(HookedIndices));
    }
}

template <class F>
void TGeneratorExtensionSweep::WithOriginalSettings(F &&body)
{
    // The former state is restored instead of plain false, so calls may nest: the inner one leaves
    // the hooks bypassed for the rest of the outer body.
    const bool previous = FUseOriginalSettings;
    SetUseOriginalSettings(true);
    try {
        body();
    } catch (...) {
        SetUseOriginalSettings(previous);
        throw;
    }
    SetUseOriginalSettings(previous);
}

void TGeneratorExtensionSweep::ShowParameterItems()
{
    FGeneratorInterfaceItems->SetVisible({ParameterItems[0],
                                          ParameterItems[1],
                                          ParameterItems[2],
                                          ParameterItems[3]},
                                         FSweepMode != TSweepMode::smOff);
}

// Handles three transitions: between two sweep modes, which just recomputes; from on to off, which
// gives the stored signal settings back to the generator; and from off to on, which takes them
// over. The order of the steps within each matters, because FSweepMode decides whether the hooks
// catch the reads and writes made here.
void TGeneratorExtensionSweep::SetSweepMode(TSweepMode value)
{
    if (value == FSweepMode) {
        return;
    }
    TFGSettings &settings = FGenerator->CurrentSettings();
    WithHeldChanges(static_cast<IFGSettings &>(settings), [&] {
        // A computation still under way belongs to the former mode, and its result must not arrive
        // after the switch.
        CancelComputation();
        const bool wasOn = FSweepMode != TSweepMode::smOff;
        if (wasOn && value != TSweepMode::smOff) {
            FSweepMode = value;
            RequestUpdate();
        } else if (wasOn) {
            // With the mode off the hooks let writes through, so the type, symmetry and phase set
            // below reach the generator and not the worker they are read from. The BeginUpdate
            // reopens the hold that the next switching on closes.
            FSweepMode = TSweepMode::smOff;
            BeginUpdate();
            settings.Invalidate(TSettingMask::FromBits(HookedIndices));
            const TWorkerSignalGeneratorRaw &raw = *FWorkerSignalGeneratorRaw;
            settings.SetSignalType(GeneratorTypeOf(raw.GetSignalType()));
            settings.SetSymmetry(raw.GetSymmetry());
            settings.SetPhase(raw.GetPhase());
        } else {
            // The generator's own values are copied while the mode is still off; once FSweepMode
            // is set, reads would return what the worker already holds.
            TWorkerSignalGeneratorRaw &raw = *FWorkerSignalGeneratorRaw;
            raw.SetSignalType(SoftTypeOf(settings.GetSignalType()));
            raw.SetSymmetry(settings.GetSymmetry());
            raw.SetPhase(settings.GetPhase());
            FSweepMode = value;
            settings.Invalidate(TSettingMask::FromBits(HookedIndices));
            // The read must bypass the hook, which masks the burst mode. A mode with ordinal 3
            // gives 8, and 8 & 7 is 0, so it is replaced by disabled; ordinals 0 to 2 stay.
            WithOriginalSettings([&] {
                if ((OrdinalMask(static_cast<int>(settings.GetBurstMode())) & OfferedBurstModes)
                    == 0) {
                    settings.SetBurstMode(TBurstMode::bmDisabled);
                }
            });
            // Tells DataReady to switch the generator to arbitrary data with the first finished
            // waveform, so the generator keeps its present signal until there is something to
            // play.
            FSweepModeChanged = true;
            // The request is made under the hold and EndUpdate then closes it, which gives one
            // DoUpdate. While settings are being loaded an outer hold is open too, and the
            // computation waits until all properties are read.
            RequestUpdate();
            EndUpdate();
        }
        FGeneratorInterfaceItems->Changed("SweepMode");
        ShowParameterItems();
        // The hooks change both masks with the mode, so users of the settings have to read them
        // again.
        settings.Changed(
            TSettingMask::FromBits(SettingBit(idx::CanRead) | SettingBit(idx::CanWrite)));
    });
}

void TGeneratorExtensionSweep::SetEndFrequency(double &field,
                                               std::string_view itemName,
                                               double value)
{
    // NaN passes through clamp unchanged and would spoil everything derived from the field, so
    // values that are not finite are ignored.
    if (!std::isfinite(value)) {
        return;
    }
    value = std::clamp(value, FSweepFrequencyMin, FSweepFrequencyMax);
    if (value == field) {
        return;
    }
    // This must be found out before the field changes. With ends 1000 and 2000 and a start of
    // 2000, moving the second end to 3000 counts as a start at an end, and the start goes to 1000.
    // A start of 1500 would stay where it is.
    const bool startAtEnd =
        FSweepFrequencyStart == FSweepFrequency1 || FSweepFrequencyStart == FSweepFrequency2;
    field = value;
    FGeneratorInterfaceItems->Changed(itemName);
    // The hold joins the request from a changed duration with the one below, so a single
    // computation follows.
    BeginUpdate();
    try {
        // Both the start and the duration are set to their own values again to clamp them to the
        // new limits; the duration comes after UpdateDurationLimits for that reason.
        SetStart(FSweepFrequencyStart, false);
        UpdateDurationLimits();
        SetSweepDuration(FSweepDuration);
        if (startAtEnd) {
            SetStart(FSweepFrequency1, false);
        } else {
            // The start phase depends on the ends as well, so it is written again even when the
            // start frequency itself did not change.
            SetStart(FSweepFrequencyStart, true);
        }
        RequestUpdate();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TGeneratorExtensionSweep::SetSweepFrequency1(double value)
{
    SetEndFrequency(FSweepFrequency1, "SweepFrequency1", value);
}

void TGeneratorExtensionSweep::SetSweepFrequency2(double value)
{
    SetEndFrequency(FSweepFrequency2, "SweepFrequency2", value);
}

void TGeneratorExtensionSweep::SetSweepFrequencyStart(double value)
{
    if (std::isfinite(value)) {
        SetStart(value, false);
    }
}

void TGeneratorExtensionSweep::SetSweepDuration(double value)
{
    if (!std::isfinite(value)) {
        return;
    }
    // clamp needs a lower bound not above the upper one. If the longest duration falls below the
    // shortest, the shortest wins.
    value = std::clamp(value, FDurationMin, std::max(FDurationMin, FDurationMax));
    if (Replace(FSweepDuration, value)) {
        FGeneratorInterfaceItems->Changed("SweepDuration");
        RequestUpdate();
    }
}

// The waveform does not depend on the start frequency, so no update is requested here: only the
// generator's phase moves. bForce writes the phase also for an unchanged value. The write has to
// bypass the hooks, or it would end up as the user's phase in FWorkerSignalGeneratorRaw.
void TGeneratorExtensionSweep::SetStart(double value, bool bForce)
{
    value = std::clamp(value, GetSweepFrequencyStartMin(), GetSweepFrequencyStartMax());
    if (Replace(FSweepFrequencyStart, value)) {
        FGeneratorInterfaceItems->Changed("SweepFrequencyStart");
        bForce = true;
    }
    if (bForce && FSweepMode != TSweepMode::smOff) {
        TFGSettings &settings = FGenerator->CurrentSettings();
        WithHeldChanges(static_cast<IFGSettings &>(settings),
                        [&] { WithOriginalSettings([&] { settings.SetPhase(StartPhase()); }); });
    }
}

double TGeneratorExtensionSweep::StartPhase() const noexcept
{
    return SweepStartPhase(FSweepMode, FSweepFrequency1, FSweepFrequency2, FSweepFrequencyStart);
}

void TGeneratorExtensionSweep::UpdateDurationLimits()
{
    TValidFGJXData &generator = *FGeneratorJXData;
    const double durationMin = SweepDurationMin(FSweepFrequency1, FSweepFrequency2);
    const std::optional<double> durationMax = SweepDurationMax(
        std::max(FSweepFrequency1, FSweepFrequency2),
        SweepLimits(),
        [&](double &f) { (void)generator.VerifySampleFrequencyArbitrary(f); },
        [&](std::int64_t &n) { (void)generator.CheckDataSizeArbitrary(n); });
    if (Replace(FDurationMin, durationMin)) {
        FGeneratorInterfaceItems->AttributeChanged("SweepDuration", AttrMin);
    }
    // Without a result the former maximum stays in force.
    if (durationMax && Replace(FDurationMax, *durationMax)) {
        FGeneratorInterfaceItems->AttributeChanged("SweepDuration", AttrMax);
    }
}

// Catches writes of signal type, symmetry and phase while the sweep is on and stores them in
// FWorkerSignalGeneratorRaw; the waveform is then computed again. Returning true keeps the write
// from the generator, whose own type must remain arbitrary. Other settings return false and go on
// to it.
bool TGeneratorExtensionSweep::HookBeforeSetFGCurrent(TSettingIndex aSetting,
                                                      std::int64_t &value,
                                                      HRESULT &hrResult)
{
    if (!HooksActive()) {
        return false;
    }
    TFGSettings &settings = FGenerator->CurrentSettings();
    TWorkerSignalGeneratorRaw &raw = *FWorkerSignalGeneratorRaw;
    const auto changed = [&](TSettingIndex index) {
        settings.Changed(TSettingMask::FromBits(SettingBit(index)));
        RequestUpdate();
    };
    // Symmetry and phase: the written fraction of `scale`, clamped to 0 .. 1.
    const auto setFraction =
        [&](double scale, double present, void (TWorkerSignalGeneratorRaw::*set)(double) noexcept) {
            // A phase value of 2^31 gives 0.5, and 2^33 gives 2 and is clamped to 1. Writing the
            // present fraction again still succeeds but starts no computation.
            const double fraction = std::clamp(static_cast<double>(value) / scale, 0.0, 1.0);
            if (fraction != present) {
                CancelComputation();
                (raw.*set)(fraction);
                changed(aSetting);
            }
        };
    if (aSetting == idx::SignalType) {
        const std::optional<TGeneratorSignalType> type = SignalTypeOfBit(value);
        // A type that cannot be swept, or a value that is not a single type bit, ends the sweep.
        // Returning false afterwards passes the same write on to the generator, which by then has
        // its own settings back.
        if (!type || !IsSweepable(*type)) {
            SetSweepMode(TSweepMode::smOff);
            settings.Changed(TSettingMask::FromBits(
                SettingBit(idx::Mode) | SettingBit(idx::SignalType) | SettingBit(idx::Frequency)));
            return false;
        }
        if (SoftTypeOf(*type) != raw.GetSignalType()) {
            CancelComputation();
            raw.SetSignalType(SoftTypeOf(*type));
            changed(idx::SignalType);
        }
    } else if (aSetting == idx::Symmetry) {
        setFraction(SymmetryScale, raw.GetSymmetry(), &TWorkerSignalGeneratorRaw::SetSymmetry);
    } else if (aSetting == idx::Phase) {
        setFraction(PhaseScale, raw.GetPhase(), &TWorkerSignalGeneratorRaw::SetPhase);
    } else {
        return false;
    }
    hrResult = S_OK;
    return true;
}

// Replaces what the generator answered with what the user should see during a sweep. The values
// are changed in place and the result is always false. For symmetry and phase the result code is
// set to success too, whatever the generator reported for them.
bool TGeneratorExtensionSweep::HookAfterGetFGCurrent(TSettingIndex aSetting,
                                                     std::int64_t &value,
                                                     HRESULT &hrResult)
{
    if (!HooksActive()) {
        return false;
    }
    const TWorkerSignalGeneratorRaw &raw = *FWorkerSignalGeneratorRaw;
    if (aSetting == idx::CanRead || aSetting == idx::CanWrite) {
        // Where the frequency is available, the masks offer symmetry and phase in place of mode
        // and frequency, since the sweep sets those two itself through the sample frequency.
        if ((static_cast<std::uint64_t>(value) & SettingBit(idx::Frequency)) != 0) {
            std::uint64_t bits = static_cast<std::uint64_t>(value);
            bits |= SettingBit(idx::Symmetry) | SettingBit(idx::Phase);
            bits &= ~(SettingBit(idx::Mode) | SettingBit(idx::Frequency));
            value = static_cast<std::int64_t>(bits);
        }
    } else if (aSetting == idx::SignalType) {
        value = std::int64_t{1} << static_cast<int>(GeneratorTypeOf(raw.GetSignalType()));
    } else if (aSetting == idx::Symmetry) {
        value = std::llround(raw.GetSymmetry() * SymmetryScale);
        hrResult = S_OK;
    } else if (aSetting == idx::Phase) {
        value = std::llround(raw.GetPhase() * PhaseScale);
        hrResult = S_OK;
    } else if (aSetting == idx::BurstMode) {
        value &= static_cast<std::int64_t>(OfferedBurstModes);
    }
    return false;
}

void TGeneratorExtensionSweep::GeneratorChanged(std::uint64_t aChanges)
{
    TFGSettings &settings = FGenerator->CurrentSettings();
    if ((aChanges & (SettingBit(idx::CanWrite) | SettingBit(idx::SignalType))) != 0) {
        bool enabled = false;
        // The hooks take the frequency out of the writable mask and hide the arbitrary type, so
        // this test works only on the generator's own values. Arbitrary counts as sweepable while
        // the sweep is on, because the sweep itself selects it; otherwise its own items would be
        // disabled.
        WithOriginalSettings([&] {
            const TGeneratorSignalType type = settings.GetSignalType();
            std::int64_t writable = 0;
            const bool canWrite =
                settings.Get(idx::CanWrite, writable) == S_OK
                && (static_cast<std::uint64_t>(writable) & SettingBit(idx::Frequency));
            enabled = canWrite
                      && (IsSweepable(type)
                          || (type == TGeneratorSignalType::gstArbitrary
                              && FSweepMode != TSweepMode::smOff));
        });
        FGeneratorInterfaceItems->SetEnabled({"SweepMode",
                                              ParameterItems[0],
                                              ParameterItems[1],
                                              ParameterItems[2],
                                              ParameterItems[3]},
                                             enabled);
    }
    if (FSweepMode != TSweepMode::smOff) {
        // Mode and frequency are hidden during a sweep, so changes the sweep makes to them are
        // dropped from the pending ones.
        settings.SetPendingChanges(
            TSettingMask::FromBits(settings.PendingChanges().Bits()
                                   & ~(SettingBit(idx::Mode) | SettingBit(idx::Frequency))));
    }
}

// Translates the switch SweepEnabled into a sweep mode before LoadFromIni reads the properties. A
// nonzero number or "True" in any letter case sets smLinear over a SweepMode already in the
// section; any other text leaves the section as it is.
void TGeneratorExtensionSweep::BeforeLoadIni(TMemIniFile &aIni)
{
    constexpr std::u16string_view section = u"TGeneratorExtensionSweep";
    if (!aIni.ValueExists(section, u"SweepEnabled")) {
        return;
    }
    const WideString text = aIni.ReadString(section, u"SweepEnabled", u"");
    std::int64_t number = 0;
    const bool on = (TryStrToInt64(text, number) && number != 0)
                    || SameTextAscii(text, u"True");
    if (on) {
        aIni.WriteString(section, u"SweepMode", u"smLinear");
    }
}

void TGeneratorExtensionSweep::DoUpdate()
{
    if (FSweepMode == TSweepMode::smOff) {
        return;
    }
    TValidFGJXData &generator = *FGeneratorJXData;
    const double duration = FSweepDuration;
    const TSweepMode mode = SweepComputeMode(FSweepMode, FSweepFrequency1, FSweepFrequency2);
    const double f1 = FSweepFrequency1;
    const double f2 = SweepEndFrequency(mode, f1, FSweepFrequency2, duration);
    const std::optional<TSweepGrid> grid = SweepGridFor(
        duration,
        std::max(f1, f2),
        SweepLimits(),
        [&](double &f) { (void)generator.VerifySampleFrequencyArbitrary(f); },
        [&](std::int64_t &n) { (void)generator.CheckDataSizeArbitrary(n); });
    // Without a usable grid nothing is started, and the generator keeps the waveform it has.
    if (!grid) {
        return;
    }
    const std::int64_t n = grid->Length;

    TComPtr<TJXDataLinear> time = NewData<TJXDataLinear>(/*continuous=*/true);
    // The axis counts in seconds: at a sample frequency of 1000000 neighbouring elements lie
    // 0.000001 apart.
    time->SetDelta(1 / grid->SampleFrequency);
    time->SetUnit(UnitTime);

    TComPtr<TCustomWorkerSoOnBase> course;
    if (mode == TSweepMode::smLinear) {
        auto ramp = TComPtr<TWorkerSoRamp>(CreateObject<TWorkerSoRamp>());
        ramp->FStart = f1;
        // Dividing by n puts f2 on the index just after the last element: from 1000 to 2000 with n
        // = 1000 the step is 1 and the last element is 1999. The exponential course ends on f2
        // itself.
        ramp->FDelta = (f2 - f1) / static_cast<double>(n);
        course = ramp;
    } else {
        auto exponential = TComPtr<TWorkerSoExponential>(CreateObject<TWorkerSoExponential>());
        exponential->FStart = f1;
        exponential->FStop = f2;
        course = exponential;
    }
    course->FUnit = UnitFrequency;
    course->FExtraFlags = DataFlagEnds;
    course->FLength = static_cast<std::int32_t>(n);
    course->SetBase(TComPtr<IJXData>(time));

    const TWorkerSignalGeneratorRaw &settingsHolder = *FWorkerSignalGeneratorRaw;
    // Each computation gets a worker of its own with a copy of the signal settings, so the hooks
    // can change the stored ones while a task is still running.
    auto wave = TComPtr<TWorkerSignalGeneratorRaw>(CreateObject<TWorkerSignalGeneratorRaw>());
    wave->SetInputMode(gimFrequencyModulation);
    wave->SetUseInputBaseLow(true);
    wave->SetUseInputBaseLength(true);
    wave->SetDataType(vtFloat32);
    wave->SetUnit_(GlobalUnitText(VoltTextID));
    wave->SetRangeMin(-1);
    wave->SetRangeMax(1);
    wave->SetAmplitude(1);
    wave->SetSignalType(settingsHolder.GetSignalType());
    wave->SetSymmetry(settingsHolder.GetSymmetry());
    wave->SetPhase(settingsHolder.GetPhase());

    // This must come before FHandOver is replaced, as it clears the waveform task in the present
    // one. A former course task keeps that object through its own reference and finds null there.
    CancelComputation();
    FNextSampleFrequency = grid->SampleFrequency;
    FHandOver = std::make_shared<TSweepHandOver>();

    auto *waveTask = new TJxDataWorkerTaskSISO(
        TComPtr<IJXDataWorker>(static_cast<IJXDataWorkerSISO *>(wave.Get())));
    // The finished task has to stay until DataReady has fetched its output; FreeTasks then
    // releases it.
    waveTask->SetKeepAliveWhenReady(true);
    waveTask->SetAllowForcedCancelling(true);
    waveTask->OnReady = [this](TJxCustomTask &sender) { DataReady(sender); };
    FDataGenerationTask = waveTask;
    // No lock is needed yet, because the course task that reads this has not been started.
    FHandOver->Waveform = waveTask;

    auto *courseTask = new TJxDataWorkerTaskSO(
        TComPtr<IJXDataWorker>(static_cast<IJXDataWorkerSO *>(course.Get())));
    courseTask->SetKeepAliveWhenReady(true);
    courseTask->SetAllowForcedCancelling(true);
    // The callback holds the shared hand-over and not this object, so it stays valid even if the
    // extension is gone when the course is ready. Under the lock a cancellation comes either
    // before, and finds the waveform task never started, or after, and cancels it as started.
    courseTask->OnReadyDirect = [handOver = FHandOver](TJxCustomTask &sender) {
        const std::lock_guard<std::mutex> lock(handOver->Lock);
        if (handOver->Waveform != nullptr) {
            handOver->Waveform->FInput = static_cast<TJxDataWorkerTaskSO &>(sender).FOutput;
            handOver->Waveform->Start();
        }
    };
    FModulatorGenerationTask = courseTask;
    courseTask->Start();
}

void TGeneratorExtensionSweep::DataReady(TJxCustomTask &sender)
{
    // Results of a replaced or cancelled task are ignored.
    if (&sender != FDataGenerationTask || sender.Cancelled()) {
        return;
    }
    TFGSettings &settings = FGenerator->CurrentSettings();
    const TComPtr<IJXData> waveform = FDataGenerationTask->FOutput;
    WithHeldChanges(static_cast<IFGSettings &>(settings), [&] {
        FGeneratorJXData->SetData(waveform.Get());
        // With the hooks active, writing the arbitrary type would count as a type that cannot be
        // swept and switch the sweep off. Phase, type and mode are set for the first waveform
        // after switching on; the sample frequency belongs to the data just set and is written
        // each time.
        WithOriginalSettings([&] {
            if (FSweepModeChanged) {
                settings.SetPhase(StartPhase());
                settings.SetSignalType(TGeneratorSignalType::gstArbitrary);
                settings.SetMode(TGeneratorMode::gmSampleFrequency);
                FSweepModeChanged = false;
            }
            settings.SetFrequency(FNextSampleFrequency);
        });
    });
    // This comes last because it frees the sender, which must not be used afterwards.
    FreeTasks();
}

void TGeneratorExtensionSweep::CancelComputation() noexcept
{
    {
        // Clearing the pointer first means that a course finishing during the cancellation cannot
        // start a waveform task about to be freed.
        const std::lock_guard<std::mutex> lock(FHandOver->Lock);
        FHandOver->Waveform = nullptr;
    }
    if (FDataGenerationTask != nullptr) {
        FDataGenerationTask->Cancel();
    }
    if (FModulatorGenerationTask != nullptr) {
        FModulatorGenerationTask->Cancel();
    }
    FreeTasks();
}

void TGeneratorExtensionSweep::FreeTasks() noexcept
{
    // A task that is still running goes when its run ends; neither calls back here then.
    if (FDataGenerationTask != nullptr) {
        FDataGenerationTask->Free();
        // The cleared pointers make repeated calls harmless and let DataReady recognise a late
        // sender.
        FDataGenerationTask = nullptr;
    }
    if (FModulatorGenerationTask != nullptr) {
        FModulatorGenerationTask->Free();
        FModulatorGenerationTask = nullptr;
    }
}

void RegisterGeneratorSweep(const TSweepLimits &limits)
{
    // The limits are set before the factory, since the constructor already uses them to work out
    // the duration range.
    SetSweepLimits(limits);
    RegisterEnumItemTextIDs(&TypeInfoSweepMode, SweepModeTextIDs);
    SetSweepExtensionFactory(&MakeSweep);
}

void UnregisterGeneratorSweep() noexcept
{
    SetSweepExtensionFactory(nullptr);
}

} // namespace kelvara
