#pragma once

#include "foundation/CommonInterfaces.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/WideString.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara {

// All 64 settings bits: what a freshly bound settings group announces.
inline constexpr std::uint64_t AllSettingsBits = ~std::uint64_t{0};
// Bit of setting `index` in a 64-bit mask.
constexpr std::uint64_t SettingBit(int index) noexcept
{
    return std::uint64_t{1} << index;
}
constexpr std::uint64_t SettingBit(TSettingIndex index) noexcept
{
    return SettingBit(static_cast<int>(index));
}
// The bits of the read and write masks (settings 0 and 1): when one of them changes, what
// can be read or written may have changed.
inline constexpr std::uint64_t ReadMaskBit = SettingBit(0);
inline constexpr std::uint64_t WriteMaskBit = SettingBit(1);
inline constexpr std::uint64_t AccessMaskBits = ReadMaskBit | WriteMaskBit;
// Whether setting `index` is in `mask`.
inline bool MaskHolds(const TSettingMask &mask, int index) noexcept
{
    return mask.Contains(static_cast<TSettingIndex>(index));
}
// Whether any of `bits` is among the announced `changes`.
inline bool ChangesHit(TSettingMask changes, std::uint64_t bits) noexcept
{
    return (changes.Bits() & bits) != 0;
}

// Indices of the settings the measuring actions use.
inline constexpr TSettingIndex MeasureCountSetting = TSettingIndex::si3;
inline constexpr TSettingIndex MeasureEndSetting = TSettingIndex::si4;
inline constexpr TSettingIndex MeasureModeSetting = TSettingIndex::si5;
inline constexpr TSettingIndex ChannelEnabledSetting = TSettingIndex::si6;
// The measure mode (setting 5) of measuring in blocks; 1 is streaming.
inline constexpr std::int64_t BlockMeasureMode = 2;

// Moves `handler` from the settings group in `slot` to `settings` (nil: to none); false, and
// nothing changed, when that group is bound already.
template <class S>
bool MoveChangeHandler(TComPtr<S> &slot, S *settings, const TSettingsChangeHandler &handler)
{
    if (settings == slot.Get()) {
        return false;
    }
    if (slot) {
        slot->RemoveChangeHandler(handler);
    }
    slot = settings;
    if (settings) {
        settings->AddChangeHandler(handler);
    }
    return true;
}
// Takes `handler` off the settings group in `slot`, when one is bound.
template <class S>
void DropChangeHandler(const TComPtr<S> &slot, const TSettingsChangeHandler &handler)
{
    if (slot) {
        slot->RemoveChangeHandler(handler);
    }
}

// Setting `index` of `settings`; nothing when the read fails. A list setting answers its
// entry `query` (the query goes into the value before the read).
std::optional<std::int64_t>
ReadSetting(ISettings &settings, TSettingIndex index, std::int64_t query = 0);

// Enabled state and picture of an action, as its change handlers decide them.
struct TActionLook
{
    bool Enabled = true;
    std::int32_t ImageIndex = -1;
    friend bool operator==(const TActionLook &, const TActionLook &) = default;
};

// Which of the two start actions: continuous measuring or one measurement.
enum class TStartKind { skContinuous, skOneShot };

// The picture and enabled state of an idle start action.
TActionLook StartIdleLook(TStartKind kind) noexcept;
// The next group announced `changes`: a requested measure count (setting 3) other than 0
// shows what will run. A failed read leaves `look` as it is.
void StartNextSettingsChanged(TStartKind kind,
                              ISettings &next,
                              std::uint64_t changes,
                              TActionLook &look);
// The current group announced `changes`: the running count (setting 3) shows what runs, 0
// and a change of setting 4 (measuring ended) return to idle.
void StartCurrentSettingsChanged(TStartKind kind,
                                 ISettings &current,
                                 std::uint64_t changes,
                                 TActionLook &look);
// The start actions decide by the picture shown: the stop picture stops.
constexpr bool StartActionStops(const TActionLook &look) noexcept
{
    return look.ImageIndex == ImageStop;
}

// The settings group is nil (nothing bound: everything shows) or its instrument supports
// reading every setting of `nativeGet` and writing every one of `nativeSet` at all.
bool VisibleForNativeMasks(ISettings *settings, std::uint64_t nativeGet, std::uint64_t nativeSet);

// The automatic set-up can run: the instrument measures in blocks.
bool AutoSetupEnabled(ISettings &next);

// The measure-mode action: its picture for the mode (setting 5: 1 stream, 2 block), its
// enabled state from the writable mask and the switch it makes.
void MeasureModeNextSettingsChanged(ISettings &next, std::uint64_t changes, TActionLook &look);
struct TMeasureModeSwitch
{
    std::int64_t NewValue;
    std::u16string_view TraceValue; // "Block" or "Stream"
};
// The other mode; nothing for an unknown mode or a failed read.
std::optional<TMeasureModeSwitch> MeasureModeSwitch(ISettings &next);

// The channel is switched on: setting 6 reads as non-zero.
bool ChannelSwitchedOn(ISettings &next);
// A meter makes sense: the channel is on, or it can be switched on.
bool CreateMeterEnabled(ISettings &next);

// The usage-trace prefix of the dock-bar commands of the object that owns `settings`:
// "InstrumentToolbar." + its short name without number (a channel's: the instrument's short
// name, "." and the channel's) + for a channel its number + ".". Nothing when the owner
// publishes no name.
std::optional<WideString> ScopeTracePrefix(ISettings &settings);
// The same prefix for the instrument or channel `controller` itself.
std::optional<WideString> ObjectTracePrefix(IInterface *controller);

} // namespace kelvara
