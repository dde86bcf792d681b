/*
 * Decides how the on/off switches and the coupling buttons of a channel look and what pressing
 * them does. The change handlers take a mask of changed settings and update only the parts of the
 * caller's TToggleLook that depend on them, so the same look has to be passed in each time.
 * Pressing is separate: SwitchOnOff writes the new state itself, while CouplingButtonChoice only
 * returns the coupling for the caller to write.
 */
#include "ui/instrument/core/ScopeToggleRules.h"

#include "instruments/settings/HWInterfaces.h"
#include "ui/instrument/core/ScopeActionRules.h"

namespace kelvara {

namespace {

// What the toggle reads from a coupling that cannot be read: none of the four.
constexpr std::int64_t UnreadableCoupling = 16;

// An unreadable coupling equals neither value and so counts as volt.
bool IsAmpere(std::optional<std::int64_t> coupling) noexcept
{
    return coupling == CouplingDCA || coupling == CouplingACA;
}

bool IsAC(std::int64_t coupling) noexcept
{
    return coupling == CouplingACV || coupling == CouplingACA;
}

// Any value without a case of its own becomes DCV in both members, so the value and its text
// cannot disagree.
TCouplingChoice Choice(std::int64_t coupling) noexcept
{
    switch (coupling) {
    case CouplingACV:
        return {coupling, u"ACV"};
    case CouplingDCA:
        return {coupling, u"DCA"};
    case CouplingACA:
        return {coupling, u"ACA"};
    default:
        return {CouplingDCV, u"DCV"};
    }
}

} // namespace

bool OnOffToggleVisible(ISettings *settings, TSettingIndex setting)
{
    return VisibleForNativeMasks(settings, SettingBit(setting), SettingBit(setting));
}

void OnOffToggleChanged(ISettings &settings,
                        TSettingIndex setting,
                        TOnOffPictures pictures,
                        std::uint64_t changes,
                        TToggleLook &look)
{
    // The two parts are independent: a change of the masks leaves the checked state and the
    // picture as they were, and a change of the value leaves the enabled state.
    if ((changes & AccessMaskBits) != 0) {
        look.Enabled = settings.GetSupportsGet().Contains(setting)
                       && settings.GetSupportsSet().Contains(setting);
    }
    if ((changes & SettingBit(setting)) != 0) {
        const std::optional<std::int64_t> value = ReadSetting(settings, setting);
        // A value that cannot be read shows as unchecked with the off picture.
        look.Checked = value && *value != 0;
        look.ImageIndex = look.Checked ? pictures.On : pictures.Off;
    }
}

std::optional<bool> SwitchOnOff(ISettings &settings, TSettingIndex setting)
{
    const std::optional<std::int64_t> value = ReadSetting(settings, setting);
    if (!value) {
        return std::nullopt;
    }
    const bool on = *value == 0;
    (void)settings.Put(setting, on ? 1 : 0);
    // This is the state asked for. The result of the write is not looked at and the setting is not
    // read back.
    return on;
}

bool CouplingButtonVisible(ISettings *settings, TCouplingButton button)
{
    const std::uint64_t coupling = SettingBit(channel_index::Coupling);
    // DC and AC need no readable coupling because pressing them has a result without one; the
    // toggle must know what to swap.
    return VisibleForNativeMasks(
        settings, button == TCouplingButton::cbToggle ? coupling : 0, coupling);
}

void CouplingButtonChanged(ISettings &settings,
                           TCouplingButton button,
                           std::uint64_t changes,
                           TToggleLook &look)
{
    if ((changes & SettingBit(TSettingIndex::si1)) != 0) {
        look.Enabled = settings.GetSupportsSet().Contains(channel_index::Coupling);
    }
    const bool couplingChanged = (changes & SettingBit(channel_index::Coupling)) != 0;
    if (button != TCouplingButton::cbToggle) {
        if (couplingChanged) {
            const std::optional<std::int64_t> coupling =
                ReadSetting(settings, channel_index::Coupling);
            look.Checked = coupling
                           && (button == TCouplingButton::cbDC
                                   ? *coupling == CouplingDCV || *coupling == CouplingDCA
                                   : IsAC(*coupling));
        }
        return;
    }
    // Runs after the test for writing above and can only take the enabled state away, so the order
    // of the two matters.
    if ((changes & AccessMaskBits) != 0 && look.Enabled) {
        look.Enabled = settings.GetSupportsGet().Contains(channel_index::Coupling);
    }
    if (couplingChanged) {
        const std::int64_t coupling =
            ReadSetting(settings, channel_index::Coupling).value_or(UnreadableCoupling);
        look.Checked = IsAC(coupling);
        look.ImageIndex = look.Checked ? ImageCouplingAC : ImageCouplingDC;
        look.Enabled = coupling == CouplingDCV || coupling == CouplingACV || coupling == CouplingDCA
                       || coupling == CouplingACA;
    }
}

std::optional<TCouplingChoice> CouplingButtonChoice(ISettings &settings, TCouplingButton button)
{
    const std::optional<std::int64_t> coupling = ReadSetting(settings, channel_index::Coupling);
    // DC and AC are settled here from the unit alone: AC pressed at DCA gives ACA, and pressed at
    // ACA it gives ACA again. Only the toggle goes on to the swap below.
    switch (button) {
    case TCouplingButton::cbDC:
        return Choice(IsAmpere(coupling) ? CouplingDCA : CouplingDCV);
    case TCouplingButton::cbAC:
        return Choice(IsAmpere(coupling) ? CouplingACA : CouplingACV);
    case TCouplingButton::cbToggle:
        break;
    }
    // Each coupling value is a single set bit, so 0 matches none of them and an unreadable
    // coupling ends in the default case.
    switch (coupling.value_or(0)) {
    case CouplingDCV:
        return Choice(CouplingACV);
    case CouplingACV:
        return Choice(CouplingDCV);
    case CouplingDCA:
        return Choice(CouplingACA);
    case CouplingACA:
        return Choice(CouplingDCA);
    default:
        return std::nullopt;
    }
}

} // namespace kelvara
