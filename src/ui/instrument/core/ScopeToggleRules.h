#pragma once

#include "foundation/CommonInterfaces.h"
#include "instruments/settings/HWInterfaces.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara {

// What the switches of a channel's dock bar decide: automatic ranging and the safe ground
// on or off, and the coupling buttons (DC, AC and the DC/AC toggle), which keep the unit of
// the channel's coupling (volt or ampere). All read and write the channel's next settings
// group; a failed read disables or unchecks. Main thread.

// Coupling values: the bit of the coupling's place in TCoupling.
inline constexpr std::int64_t CouplingDCV = std::int64_t{1} << static_cast<int>(TCoupling::clDCV);
inline constexpr std::int64_t CouplingACV = std::int64_t{1} << static_cast<int>(TCoupling::clACV);
inline constexpr std::int64_t CouplingDCA = std::int64_t{1} << static_cast<int>(TCoupling::clDCA);
inline constexpr std::int64_t CouplingACA = std::int64_t{1} << static_cast<int>(TCoupling::clACA);

// Enabled, checked state and picture of a switch, as its change handler decides them.
struct TToggleLook
{
    bool Enabled = true;
    bool Checked = false;
    std::int32_t ImageIndex = -1;
    friend bool operator==(const TToggleLook &, const TToggleLook &) = default;
};

// The pictures of an on/off switch.
struct TOnOffPictures
{
    std::int32_t Off;
    std::int32_t On;
};
inline constexpr TOnOffPictures AutoRangingPictures{ImageAutoRangingOff, ImageAutoRangingOn};
inline constexpr TOnOffPictures SafeGroundPictures{ImageSafeGroundOff, ImageSafeGroundOn};

// Nil settings, or a channel that can read and write `setting` at all.
bool OnOffToggleVisible(ISettings *settings, TSettingIndex setting);
// A change of the masks decides the enabled state (readable and writable now), a change of
// the setting the checked state (reads as non-zero) and its picture.
void OnOffToggleChanged(ISettings &settings,
                        TSettingIndex setting,
                        TOnOffPictures pictures,
                        std::uint64_t changes,
                        TToggleLook &look);
// Writes 1 for 0 and 0 for any other value; the new state. Nothing when it cannot be read.
std::optional<bool> SwitchOnOff(ISettings &settings, TSettingIndex setting);

enum class TCouplingButton { cbDC, cbAC, cbToggle };

// Nil settings, or a channel that can write the coupling (the toggle: also read it) at all.
bool CouplingButtonVisible(ISettings *settings, TCouplingButton button);
// DC and AC are checked for their coupling of either unit; the toggle is checked and shows
// the AC picture for an AC coupling, the DC picture otherwise, and is disabled for a
// coupling other than the four (an unreadable one counts as such).
void CouplingButtonChanged(ISettings &settings,
                           TCouplingButton button,
                           std::uint64_t changes,
                           TToggleLook &look);

struct TCouplingChoice
{
    std::int64_t Value;
    std::u16string_view Trace; // "DCV", "ACV", "DCA" or "ACA"
};
// What pressing the button writes: DC and AC keep the ampere unit of an ampere coupling and
// choose volt otherwise (also when the coupling cannot be read); the toggle swaps DC and AC
// within the unit and does nothing for other values.
std::optional<TCouplingChoice> CouplingButtonChoice(ISettings &settings, TCouplingButton button);

} // namespace kelvara
