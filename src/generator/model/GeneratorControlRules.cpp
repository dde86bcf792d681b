/*
 * Derives what a generator's actions show and do from its IFGSettings; beyond registering the
 * enumeration texts it keeps no state. GeneratorActionRefusal decides by native support, while
 * GeneratorActionStateOf works with the support that holds at the moment and fills in just the
 * parts a change mask touches. The toggle and start/stop functions then write to the same
 * settings. The text, picture and trace tables are indexed by enumeration ordinal, so their order
 * has to follow the enumerations.
 */
#include "generator/model/GeneratorControlRules.h"

#include "common/TextTable.h"
#include "foundation/EnumItemInfo.h"

#include <bit>
#include <vector>

namespace kelvara {

namespace idx = fg_index;

namespace {

constexpr std::uint32_t ModeTextIDs[] = {0x1000FC, 0x1000FD};
constexpr std::uint32_t SignalTypeTextIDs[] = {
    0x100011, 0x100012, 0x100013, 0x100014, 0x100015, 0x100018, 0x10035E};
// Lists ordinals by display position: ordinal 6 is shown fourth, right after 2, and the types 3, 4
// and 5 move back one place.
constexpr std::uint32_t SignalTypeOrder[] = {0, 1, 2, 6, 3, 4, 5};
constexpr std::uint32_t BurstModeTextIDs[] = {0x100308,
                                              0x1002F6,
                                              0x100300,
                                              0x100357,
                                              0x100358,
                                              0x100359,
                                              0x10035A,
                                              0x10035B,
                                              0x10035C,
                                              0x10035D};
// Has to give the same sequence as BurstModeDisplayOrder in the header: this one orders the
// registered enumeration, that one the list from BurstModeEntries. Position 2 holds ordinal 8,
// SampleCount, and Gated (3) stands before GatedPeriods (2).
constexpr std::uint32_t BurstModeOrder[] = {0, 1, 8, 9, 3, 2, 4, 5, 6, 7};
// Indexed by ordinal, not by display position: Disabled (0) has picture 1 and Count (1) has
// picture 0.
constexpr std::int32_t BurstModePictures[] = {1, 0, 5, 2, 4, 3, 6, 7, 8, 9};
constexpr std::u16string_view BurstModeTraceValues[] = {u"Disabled",
                                                        u"Count",
                                                        u"GatedPeriods",
                                                        u"Gated",
                                                        u"GatedPeriodStart",
                                                        u"GatedPeriodFinish",
                                                        u"GatedRun",
                                                        u"GatedRunOutput",
                                                        u"SampleCount",
                                                        u"SampleCountOutput"};

// These two captions are written in decimal but lie in the range of the identifiers above: 1049331
// is 0x1002F3 and 1049450 is 0x10036A.
constexpr std::uint32_t CaptionMode = 1049331;
constexpr std::uint32_t CaptionBurstMode = 1049450;

// Bit n stands for ordinal n, so the number of trailing zeros is the lowest ordinal: bits 0b1100
// give 2. Zero is tested first because countr_zero(0) returns 64, which is no member.
std::int32_t LowestMember(std::uint64_t bits) noexcept
{
    return bits == 0 ? -1 : std::countr_zero(bits);
}

// Asks for both directions: a setting that can natively be read but not written does not count.
bool Native(IFGSettings &settings, TSettingIndex index)
{
    return settings.GetNativeSupportsGet().Contains(index) &&
           settings.GetNativeSupportsSet().Contains(index);
}

bool Writable(IFGSettings &settings, TSettingIndex index)
{
    return settings.GetSupportsSet().Contains(index);
}

std::string Refused(std::string_view className, std::string_view what)
{
    return std::string(className) + ": " + std::string(what) + " not supported.";
}

bool Touches(TSettingMask changes, std::initializer_list<TSettingIndex> indices)
{
    for (TSettingIndex index : indices) {
        if (changes.Contains(index)) {
            return true;
        }
    }
    return false;
}

// The table lookups take this modulo the table length, so a value outside the enumeration still
// reads inside the table: burst ordinal 12 reads entry 2.
std::size_t Ordinal(auto value) noexcept
{
    return static_cast<std::size_t>(value);
}

} // namespace

void RegisterGeneratorEnumTexts()
{
    RegisterEnumItemTextIDs(&TypeInfoGeneratorMode, ModeTextIDs);
    RegisterEnumItemTextIDs(&TypeInfoGeneratorSignalType, SignalTypeTextIDs);
    RegisterEnumItemOrder(&TypeInfoGeneratorSignalType, SignalTypeOrder);
    RegisterEnumItemTextIDs(&TypeInfoBurstMode, BurstModeTextIDs);
    RegisterEnumItemOrder(&TypeInfoBurstMode, BurstModeOrder);
}

std::int32_t GeneratorModeFromSet(TGeneratorModes modes) noexcept
{
    return LowestMember(modes.Bits());
}

std::int32_t GeneratorSignalTypeFromSet(TGeneratorSignalTypes types) noexcept
{
    return LowestMember(types.Bits());
}

std::int32_t BurstModeFromSet(TBurstModes modes) noexcept
{
    return LowestMember(modes.Bits());
}

std::uint32_t GeneratorModeTextID(TGeneratorMode mode) noexcept
{
    return ModeTextIDs[Ordinal(mode) % GeneratorModeCount];
}

std::uint32_t GeneratorSignalTypeTextID(TGeneratorSignalType type) noexcept
{
    return SignalTypeTextIDs[Ordinal(type) % GeneratorSignalTypeCount];
}

std::uint32_t BurstModeTextID(TBurstMode mode) noexcept
{
    return BurstModeTextIDs[Ordinal(mode) % BurstModeCount];
}

std::string GeneratorActionRefusal(TGeneratorActionKind kind,
                                   IFGSettings &settings,
                                   std::string_view className,
                                   TGeneratorSignalType signalType)
{
    switch (kind) {
    case TGeneratorActionKind::Output:
        return Native(settings, idx::OutputOn) ? "" : Refused(className, "FG_OUTPUTON");
    case TGeneratorActionKind::OutputInvert:
        return Native(settings, idx::OutputInvert) ? "" : Refused(className, "FG_OUTPUTINVERT");
    case TGeneratorActionKind::StartStop:
        // Every generator can be started and stopped through its running setting.
        return "";
    case TGeneratorActionKind::SignalType:
        // Two questions in turn, and the message tells which one failed: FG_SIGNALTYPE when the
        // setting itself is missing, SignalType when the generator lacks just this wave.
        if (!Native(settings, idx::SignalType)) {
            return Refused(className, "FG_SIGNALTYPE");
        }
        return settings.GetSignalTypes().Contains(signalType) ? ""
                                                              : Refused(className, "SignalType");
    case TGeneratorActionKind::Mode:
        return Native(settings, idx::Mode) ? "" : Refused(className, "FG_MODE");
    }
    return "";
}

// An optional is filled only when a change concerns it, so an empty one means "leave as shown".
// With changes holding OutputOn alone, an Output action gets Checked and ImageIndex but no
// Enabled.
TGeneratorActionState GeneratorActionStateOf(TGeneratorActionKind kind,
                                             IFGSettings &settings,
                                             TSettingMask changes,
                                             std::int64_t startValue,
                                             TGeneratorSignalType signalType)
{
    TGeneratorActionState state;
    const bool writeMask = changes.Contains(idx::CanWrite);
    switch (kind) {
    case TGeneratorActionKind::Output:
        if (writeMask) {
            state.Enabled = Writable(settings, idx::OutputOn);
        }
        if (changes.Contains(idx::OutputOn)) {
            const bool on = settings.GetOutputOn();
            state.Checked = on;
            state.ImageIndex = on ? 17 : 16;
        }
        state.Involved = Touches(changes, {idx::CanWrite, idx::OutputOn});
        break;
    case TGeneratorActionKind::OutputInvert:
        if (writeMask) {
            state.Enabled = Writable(settings, idx::OutputInvert);
        }
        if (changes.Contains(idx::OutputInvert)) {
            state.Checked = settings.GetOutputInvert();
        }
        state.Involved = Touches(changes, {idx::CanWrite, idx::OutputInvert});
        break;
    case TGeneratorActionKind::StartStop:
        state.Involved = Touches(changes, {idx::CanWrite, idx::Running, idx::Stop});
        if (state.Involved) {
            std::int64_t running = 0;
            // A failed read counts as stopped, whatever Get may have left in the variable.
            if (!Succeeded(settings.Get(idx::Running, running))) {
                running = 0;
            }
            // An action answers only for a run of its own kind. With running at 5, the action with
            // startValue 1 shows picture 31 and can stop the run, while the one with startValue -1
            // keeps picture 30 and is disabled.
            const bool runningThisWay =
                (startValue == -1 && running == -1) || (startValue >= 0 && running > 0);
            // Starting needs write access to Running, stopping needs it to Stop; a run of the
            // other kind meets neither condition.
            state.Enabled = (running == 0 && Writable(settings, idx::Running)) ||
                            (runningThisWay && Writable(settings, idx::Stop));
            state.ImageIndex = runningThisWay ? 31 : (startValue == -1 ? 30 : 1);
        }
        break;
    case TGeneratorActionKind::SignalType:
        if (changes.Contains(idx::SignalType)) {
            state.Checked = settings.GetSignalType() == signalType;
        }
        // Enabled depends on write access and on the offered types, so a change of either
        // recomputes the whole expression.
        if (writeMask || changes.Contains(idx::SignalTypes)) {
            state.Enabled = Writable(settings, idx::SignalType) &&
                            settings.GetSignalTypes().Contains(signalType);
        }
        state.Involved = Touches(changes, {idx::CanWrite, idx::SignalType, idx::SignalTypes});
        break;
    case TGeneratorActionKind::Mode:
        if (writeMask) {
            state.Enabled = Writable(settings, idx::Mode);
        }
        if (changes.Contains(idx::Mode)) {
            const TGeneratorMode mode = settings.GetMode();
            state.Caption = GeneratorModeCaption(mode);
            state.ImageIndex = mode == TGeneratorMode::gmSampleFrequency ? 13 : 14;
        }
        state.Involved = Touches(changes, {idx::CanWrite, idx::Mode});
        break;
    }
    return state;
}

void ToggleGeneratorOutput(IFGSettings &settings)
{
    settings.SetOutputOn(!settings.GetOutputOn());
    // Reads the output back instead of relying on the write, so a generator that did not switch on
    // is not started. Switching off ends here too, without a call of Stop.
    if (settings.GetOutputOn() && settings.GetBurstMode() == TBurstMode::bmDisabled) {
        settings.StartCount(-1);
    }
}

void ToggleGeneratorOutputInvert(IFGSettings &settings)
{
    settings.SetOutputInvert(!settings.GetOutputInvert());
}

// Any run is stopped here, whatever startValue is. What keeps an action from ending a run of the
// other kind is the Enabled state from GeneratorActionStateOf, so callers have to respect it.
void StartStopGenerator(IFGSettings &settings, std::int64_t startValue)
{
    if (settings.GetEnabled()) {
        settings.Stop();
    } else {
        settings.StartCount(startValue);
    }
}

void ToggleGeneratorMode(IFGSettings &settings)
{
    switch (settings.GetMode()) {
    case TGeneratorMode::gmSignalFrequency:
        settings.SetMode(TGeneratorMode::gmSampleFrequency);
        break;
    case TGeneratorMode::gmSampleFrequency:
        settings.SetMode(TGeneratorMode::gmSignalFrequency);
        break;
    }
}

WideString GeneratorModeCaption(TGeneratorMode mode)
{
    // Every value but sample-frequency mode gets the first text, which agrees with the picture
    // choice in GeneratorActionStateOf.
    return UITexts.GetItem(CaptionMode) + u": " +
           UITexts.GetItem(mode == TGeneratorMode::gmSampleFrequency ? ModeTextIDs[1]
                                                                     : ModeTextIDs[0]);
}

std::vector<TBurstModeEntry> BurstModeEntries(TBurstModes offered)
{
    std::vector<TBurstModeEntry> entries;
    // Walking the display order instead of the set fixes the sequence: an offered set of Gated and
    // Count comes out as Count, Gated. An empty set gives an empty list.
    for (TBurstMode mode : BurstModeDisplayOrder) {
        if (offered.Contains(mode)) {
            entries.push_back({mode, UITexts.GetItem(BurstModeTextID(mode))});
        }
    }
    return entries;
}

std::int32_t BurstModePictureIndex(TBurstMode mode) noexcept
{
    return BurstModePictures[Ordinal(mode) % BurstModeCount];
}

std::u16string_view BurstModeTraceValue(TBurstMode mode) noexcept
{
    return BurstModeTraceValues[Ordinal(mode) % BurstModeCount];
}

WideString BurstModeHint(TBurstMode mode)
{
    return UITexts.GetItem(CaptionBurstMode) + u" : " + UITexts.GetItem(BurstModeTextID(mode));
}

bool BurstModeNativelySupported(IFGSettings &settings)
{
    return Native(settings, idx::BurstMode);
}

// Asks for the current support where BurstModeNativelySupported asks for the native one, so the
// item can be shown and yet be disabled.
bool BurstModeAccessible(IFGSettings &settings)
{
    return settings.GetSupportsGet().Contains(idx::BurstMode) &&
           settings.GetSupportsSet().Contains(idx::BurstMode);
}

} // namespace kelvara
