#pragma once

#include "generator/model/IFGSettings.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// What the generator window's actions and toolbar items compute, free of any window code:
// the display texts and orders of the generator enumerations, which generators get which
// action, the actions' enabled, checked, picture and caption states after a change of the
// current settings, what they do when chosen, and the burst-mode list. Main thread.

// Registers the display texts and display orders of TGeneratorMode, TGeneratorSignalType and
// TBurstMode, so menus and property editors of a generator's items show the texts.
void RegisterGeneratorEnumTexts();

// The ordinal of the lowest member of a set, -1 for the empty set.
std::int32_t GeneratorModeFromSet(TGeneratorModes modes) noexcept;
std::int32_t GeneratorSignalTypeFromSet(TGeneratorSignalTypes types) noexcept;
std::int32_t BurstModeFromSet(TBurstModes modes) noexcept;

// The burst modes in their display order.
inline constexpr std::array<TBurstMode, BurstModeCount> BurstModeDisplayOrder{
    TBurstMode::bmDisabled,
    TBurstMode::bmCount,
    TBurstMode::bmSampleCount,
    TBurstMode::bmSampleCountOutput,
    TBurstMode::bmGated,
    TBurstMode::bmGatedPeriods,
    TBurstMode::bmGatedPeriodStart,
    TBurstMode::bmGatedPeriodFinish,
    TBurstMode::bmGatedRun,
    TBurstMode::bmGatedRunOutput};
// The text identifier of a value's display text.
std::uint32_t GeneratorModeTextID(TGeneratorMode mode) noexcept;
std::uint32_t GeneratorSignalTypeTextID(TGeneratorSignalType type) noexcept;
std::uint32_t BurstModeTextID(TBurstMode mode) noexcept;

// The kinds of generator actions that bind to the current settings directly.
enum class TGeneratorActionKind : std::uint8_t {
    Output,
    OutputInvert,
    StartStop,
    SignalType,
    Mode,
};

// Why a generator does not get an action of `kind` ("" when it does): a setting the action
// needs that the generator cannot natively read and write. `className` stands in the
// message; `signalType` is the signal-type action's type.
std::string GeneratorActionRefusal(TGeneratorActionKind kind,
                                   IFGSettings &settings,
                                   std::string_view className,
                                   TGeneratorSignalType signalType = TGeneratorSignalType::gstSine);

// The state an action shows after the settings of `changes` changed (all: every setting);
// only the parts those changes touch are set. Involved tells whether any of them did.
struct TGeneratorActionState
{
    bool Involved = false;
    std::optional<bool> Enabled;
    std::optional<bool> Checked;
    std::optional<std::int32_t> ImageIndex;
    std::optional<WideString> Caption;
};
// `startValue` is the start/stop action's start value (-1: run until stopped).
TGeneratorActionState GeneratorActionStateOf(TGeneratorActionKind kind,
                                             IFGSettings &settings,
                                             TSettingMask changes,
                                             std::int64_t startValue = -1,
                                             TGeneratorSignalType signalType = TGeneratorSignalType::gstSine);

// The effects of choosing an action (only while it is enabled).
// Output: switches the output over; a generator whose output is now on with burst mode
// "Disabled" is started until stopped.
void ToggleGeneratorOutput(IFGSettings &settings);
void ToggleGeneratorOutputInvert(IFGSettings &settings);
// Stops a running generator, else starts it with `startValue` periods (-1: until stopped).
void StartStopGenerator(IFGSettings &settings, std::int64_t startValue);
// Signal-frequency mode becomes sample-frequency mode and back; other modes are left.
void ToggleGeneratorMode(IFGSettings &settings);

// The caption of the mode action for `mode`: "Mode: <mode's text>".
WideString GeneratorModeCaption(TGeneratorMode mode);

// The burst modes of `offered` in display order.
struct TBurstModeEntry
{
    TBurstMode Mode;
    WideString Text;
};
std::vector<TBurstModeEntry> BurstModeEntries(TBurstModes offered);
// A burst mode's picture in "ImgGeneratorModePNG" and the value its choice traces.
std::int32_t BurstModePictureIndex(TBurstMode mode) noexcept;
std::u16string_view BurstModeTraceValue(TBurstMode mode) noexcept;
// The hint of the burst-mode item: "Burst mode : <mode's text>".
WideString BurstModeHint(TBurstMode mode);
// The name of the usage trace of a burst-mode choice.
inline constexpr std::u16string_view BurstModeTraceName = u"GeneratorWindow.Toolbar.BurstMode";
// Whether the burst mode is natively readable and writable (else the item is not shown).
bool BurstModeNativelySupported(IFGSettings &settings);
// Whether the burst mode can be read and written now (else the item is disabled).
bool BurstModeAccessible(IFGSettings &settings);

} // namespace kelvara
