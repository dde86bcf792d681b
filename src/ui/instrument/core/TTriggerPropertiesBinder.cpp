/*
 * Carries one trigger's values both ways between its settings and the editor's properties. A
 * settings notice leads to Refresh, which loads the properties with FLoading set; a change in the
 * properties leads to WriteBack, which writes the values under held notices and then calls Refresh
 * to load what the settings kept. FLoading breaks the circle, since loading announces changes
 * through the same OnChanged that starts a write. Range and unit take a path of their own, from
 * the channel's settings through UpdateRange. SetTrigger makes and undoes all the subscriptions,
 * so binding, unbinding and destruction pass through it.
 */
#include "ui/instrument/core/TTriggerPropertiesBinder.h"

#include "foundation/TObjectRef.h"
#include "instruments/hw/CouplingUnitTexts.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/Exception.h"
#include "ui/instrument/core/ScopeActionRules.h"

namespace kelvara {

namespace {

// The two channel setting bits that make UpdateRange read the range again.
constexpr TSettingIndex CouplingIndex = TSettingIndex::si7;
constexpr TSettingIndex RangeIndex = TSettingIndex::si8;

// Enabling by the writable mask and the Has... flags by the readable mask; the same for
// channel triggers and other trigger inputs.
TTriggerEnabling LoadFlags(ITriggerSettings &settings, TTriggerProperties &props)
{
    using enum TTriggerValue;
    const TSettingMask writable = settings.GetSupportsSet();
    TTriggerEnabling enabling;
    const auto enable = [&enabling](TTriggerValue which, bool value) {
        enabling.Values[static_cast<std::size_t>(which)] = value;
    };
    enable(Level, MaskHolds(writable, 11));
    enable(Level2, MaskHolds(writable, 19));
    // A hysteresis and its level share one bit, because the level is only another way to enter the
    // same stored hysteresis.
    enable(Hysteresis, MaskHolds(writable, 12));
    enable(HysteresisLevel, MaskHolds(writable, 12));
    enable(Hysteresis2, MaskHolds(writable, 20));
    enable(HysteresisLevel2, MaskHolds(writable, 20));
    enable(ConditionTime, MaskHolds(writable, 16));
    enable(ConditionTime2, MaskHolds(writable, 23));
    enabling.Condition = MaskHolds(writable, 21);

    // Readable and writable are judged apart: with bit 11 readable but not writable, HasLevel is
    // true while the Level entry of the enabling stays false, so the level shows but cannot be
    // edited.
    const TSettingMask readable = settings.GetSupportsGet();
    props.SetHasLevel(MaskHolds(readable, 11));
    props.SetHasLevel2(MaskHolds(readable, 19));
    props.SetHasHysteresis(MaskHolds(readable, 12));
    props.SetHasHysteresis2(MaskHolds(readable, 20));
    return enabling;
}

} // namespace

TTriggerPropertiesBinder::TTriggerPropertiesBinder(TTriggerProperties &properties)
    : FProps(properties)
    , FObjectRef(new TObjectRef())
{
    FObjectRef->OnObjectHiding = TNotifyEvent(this, &TTriggerPropertiesBinder::ObjectHiding);
    // The lambda holds this object, so the destructor has to empty the slot before the properties
    // can announce again.
    FProps.OnChanged = [this] { WriteBack(); };
}

TTriggerPropertiesBinder::~TTriggerPropertiesBinder()
{
    // Unbinding comes first because SetTrigger still uses FObjectRef, and because the settings
    // hold handlers that point to this object.
    SetTrigger(nullptr);
    FProps.OnChanged = nullptr;
    FObjectRef->OnObjectHiding = TNotifyEvent();
    FObjectRef->Free();
}

TSettingMask TTriggerPropertiesBinder::RefreshMask() noexcept
{
    TSettingMask mask;
    for (int bit : {9, 10, 11, 12, 16, 19, 20, 21, 22, 24}) {
        mask.Include(static_cast<TSettingIndex>(bit));
    }
    return mask;
}

TComPtr<IChannelSettings> TTriggerPropertiesBinder::ChannelSettings() const
{
    // Nil when the settings belong to no channel; SetTrigger then follows no range.
    const TComPtr<IChannel> channel = Query<IChannel>(FTriggerSettings.Get());
    return channel ? channel->GetNextChannelSettings() : nullptr;
}

void TTriggerPropertiesBinder::SetTrigger(ITrigger *value)
{
    // Also ends a second unbinding early, as when the destructor runs after the trigger has
    // already hidden.
    if (value == FTrigger.Get()) {
        return;
    }
    // The handlers come off while the old pointers are still held. Once the pointers are cleared,
    // the old settings could no longer be reached and would go on calling this binder.
    if (FTriggerSettings) {
        FTriggerSettings->RemoveChangeHandler(
            TSettingsChangeHandler(this, &TTriggerPropertiesBinder::SettingsChanged));
    }
    if (FChannelSettings) {
        FChannelSettings->RemoveChangeHandler(
            TSettingsChangeHandler(this, &TTriggerPropertiesBinder::ChannelChanged));
    }
    FChannelSettings = nullptr;
    FTriggerSettings = nullptr;
    FTrigger = TComPtr<ITrigger>(value);
    try {
        FObjectRef->SetIFace(value);
    } catch (const Exception &) {
        // A trigger without hide points never announces its end.
    }
    if (!FTrigger) {
        return;
    }
    FTriggerSettings = Query<ITriggerSettings>(FTrigger->GetNext().Get());
    // A trigger without such settings stays bound and Trigger() returns it, but Refresh and
    // WriteBack then return without doing anything.
    if (!FTriggerSettings) {
        return;
    }
    FTriggerSettings->AddChangeHandler(
        TSettingsChangeHandler(this, &TTriggerPropertiesBinder::SettingsChanged));
    (void)Refresh(TSettingMask::All());
    FChannelSettings = ChannelSettings();
    if (FChannelSettings) {
        FChannelSettings->AddChangeHandler(
            TSettingsChangeHandler(this, &TTriggerPropertiesBinder::ChannelChanged));
        // The full mask contains the coupling and range bits, so this first call always reads the
        // range.
        UpdateRange(TSettingMask::All());
    }
}

void TTriggerPropertiesBinder::SettingsChanged(IInterface * /*sender*/, TSettingMask settings)
{
    (void)Refresh(settings);
}

void TTriggerPropertiesBinder::ChannelChanged(IInterface * /*sender*/, TSettingMask settings)
{
    UpdateRange(settings);
}

bool TTriggerPropertiesBinder::Refresh(TSettingMask settings)
{
    if ((settings & RefreshMask()).Empty() || !FTriggerSettings) {
        return false;
    }
    const TComPtr<IChannelTriggerSettings> channel =
        Query<IChannelTriggerSettings>(FTriggerSettings.Get());
    // A channel's settings convert directly to the input interface, so the second query is needed
    // only for other trigger inputs. From here on, a nil `channel` means that only the kind can be
    // loaded.
    const TComPtr<ITriggerInputSettings> input =
        channel ? TComPtr<ITriggerInputSettings>(channel.Get())
                : Query<ITriggerInputSettings>(FTriggerSettings.Get());
    if (!input) {
        return false;
    }
    // The former state is restored at the end instead of false, so a Refresh nested in another one
    // does not lift the outer one's guard.
    const bool wasLoading = FLoading;
    FLoading = true;
    FProps.BeginUpdate();
    try {
        const TComPtr<ITriggerInput> triggerInput = Query<ITriggerInput>(FTrigger.Get());
        FProps.SetID(triggerInput ? triggerInput->GetID() : 0);
        const TTriggerEnabling enabling = LoadFlags(*FTriggerSettings, FProps);
        FProps.SetKind(input->GetKind());
        FProps.SetKinds(input->GetKinds());
        if (channel) {
            // Zero is relative; every other mode value is taken as absolute.
            FProps.SetLevelMode(channel->GetLevelMode() == 0 ? TTriggerLevelMode::tlmRelative
                                                             : TTriggerLevelMode::tlmAbsolute);
            FProps.SetLevel(channel->GetLevel());
            FProps.SetLevel2(channel->GetLevels(1));
            FProps.SetHysteresesSymmetrical(channel->GetHysteresesSymmetrical());
            FProps.SetHysteresis(channel->GetHysteresis());
            FProps.SetHysteresis2(channel->GetHysteresises(1));
            FProps.SetConditions(channel->GetConditions());
            FProps.SetCondition(channel->GetCondition());
            FProps.SetConditionTime(channel->GetConditionTime());
            FProps.SetConditionTime2(channel->GetConditionTimes(1));
        } else {
            // Clears what an earlier channel trigger may have left, so no condition is offered for
            // an input that has none.
            FProps.SetConditions({});
            FProps.SetCondition(TTriggerCondition::tcNone);
        }
        // Runs with FLoading still set, so a property change made by this handler is not written
        // back.
        if (OnEnabling) {
            OnEnabling(enabling);
        }
    } catch (...) {
        FProps.EndUpdate();
        FLoading = wasLoading;
        throw;
    }
    // The update must end before FLoading is restored: the gathered announcement fires here, and
    // WriteBack has to find the flag set. In the other order, each load would write its own values
    // back. The catch block keeps the same order.
    FProps.EndUpdate();
    FLoading = wasLoading;
    return true;
}

void TTriggerPropertiesBinder::UpdateRange(TSettingMask settings)
{
    if (!FChannelSettings
        || (!settings.Contains(CouplingIndex) && !settings.Contains(RangeIndex))) {
        return;
    }
    // No FLoading guard is needed, since SetRange changes only what is shown. The levels are
    // ratios and keep their value when the range changes.
    const double range = FChannelSettings->GetRange();
    const auto coupling = static_cast<std::int32_t>(FChannelSettings->GetCoupling());
    const WideString unit = CouplingDisplayUnitText(coupling);
    // Resistance has no negative side. With a range of 10, a level ratio of 0.5 means 5 in the ohm
    // coupling, but 0 in the others, where the range runs from -10 to 10.
    if (coupling == static_cast<std::int32_t>(TCoupling::clOhm)) {
        FProps.SetRange(0, range, unit);
    } else {
        FProps.SetRange(-range, range, unit);
    }
}

void TTriggerPropertiesBinder::WriteBack()
{
    if (FLoading || !FTriggerSettings) {
        return;
    }
    // The writes reach the settings' handlers together, once all are made: a notice after
    // the kind alone would reload the other values before they are written.
    const TComPtr<ITriggerSettings> settings = FTriggerSettings;
    // The local reference keeps these settings alive and ensures that the release reaches the
    // object that was held, even if a handler unbinds the trigger meanwhile.
    settings->HoldChanges();
    try {
        if (const TComPtr<IChannelTriggerSettings> channel =
                Query<IChannelTriggerSettings>(settings.Get())) {
            // The level mode, the ID and the lists of kinds and conditions are only loaded, never
            // written here.
            channel->SetKind(FProps.Kind());
            channel->SetLevel(FProps.Level());
            channel->SetLevels(1, FProps.Level2());
            channel->SetHysteresesSymmetrical(FProps.HysteresesSymmetrical());
            channel->SetHysteresis(FProps.Hysteresis());
            channel->SetHysteresises(1, FProps.Hysteresis2());
            channel->SetCondition(FProps.Condition());
            channel->SetConditionTime(FProps.ConditionTime());
            channel->SetConditionTimes(1, FProps.ConditionTime2());
        } else if (const TComPtr<ITriggerInputSettings> input =
                       Query<ITriggerInputSettings>(settings.Get())) {
            input->SetKind(FProps.Kind());
        }
    } catch (...) {
        // The hold must be released on failure too, or later notices would stay held back. The
        // reload is skipped then.
        settings->ReleaseChanges();
        throw;
    }
    // Handlers may run during the release and unbind the trigger; the Refresh after it then finds
    // no settings and returns.
    settings->ReleaseChanges();
    (void)Refresh(RefreshMask());
}

void TTriggerPropertiesBinder::ObjectHiding(TObject * /*sender*/)
{
    // Nothing follows the handler call, so the handler may bind another trigger at once.
    SetTrigger(nullptr);
    if (OnTriggerHiding) {
        OnTriggerHiding();
    }
}

} // namespace kelvara
