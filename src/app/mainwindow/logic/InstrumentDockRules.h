#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvara {

class TMemIniFile;

// What the instrument docks of the main window decide without a window: where their
// toolbars stand, which coupling item a channel toolbar's "ScopeCoupling" shows, and which
// menu a click on a toolbar label opens.

// Toolbar Tags inside an instrument dock: 0 the instrument toolbar, c + 1 the toolbar of
// channel c (from 0), -1 the quick-setup toolbar.
inline constexpr std::int32_t InstrumentToolbarTag = 0;
inline constexpr std::int32_t QuickSetupToolbarTag = -1;
// A position that puts a toolbar at the right end of its row.
inline constexpr std::int32_t DockRowEndPosition = 10000;

struct TDockToolbarPlace
{
    std::int32_t Row = 0;
    std::int32_t Position = 0;

    bool operator==(const TDockToolbarPlace &) const = default;
};

// The section that keeps the places for every instrument with `channelCount` channels:
// "InstrumentDockbar " + the count.
WideString InstrumentDockSection(std::int32_t channelCount);
// Where the toolbar of `tag` stands before the user keeps places, with n channels and
// h = (n + 1) div 2: the instrument toolbar at row 0, position 0; channel c in row 1 when
// n < 3, else in row 1 + (c mod h), at position c mod h, plus DockRowEndPosition for the
// right column (c >= h); the quick-setup toolbar in row 1.
TDockToolbarPlace DefaultDockToolbarPlace(std::int32_t tag, std::int32_t channelCount) noexcept;
// The kept place ("Toolbar" + tag + " row" and " position") of the section of the channel
// count, the default for what is not kept. The quick-setup toolbar always stands in row 1.
TDockToolbarPlace
ReadDockToolbarPlace(const TMemIniFile &ini, std::int32_t tag, std::int32_t channelCount);

// The item a channel toolbar shows for the layout token "ScopeCoupling".
enum class TCouplingNaming : std::uint8_t {
    // The couplings could not be read: every item keeps the name its class gave it.
    cnFactoryNames,
    // DC and AC of volts only, or of amperes only: the DC/AC toggle button.
    cnToggle,
    // Any other set: the coupling list.
    cnList,
};
// `couplings`: the set of the channel's couplings (bit i: coupling i of DCV, ACV, DCA, ACA,
// ohm); none when it could not be read.
TCouplingNaming CouplingNamingOf(std::optional<std::int64_t> couplings) noexcept;
// The component names that take the name "Ch<c>_ScopeCoupling".
inline constexpr std::u16string_view CouplingToggleClassName = u"TActionScopeCouplingDCACToggle";
inline constexpr std::u16string_view CouplingListClassName = u"TItemScopeCouplings";
inline constexpr std::u16string_view CouplingLayoutToken = u"ScopeCoupling";

// An item's class name from its component name: without the channel prefix "Ch<digits>_".
std::u16string_view ToolbarItemClassName(std::u16string_view componentName) noexcept;

// What a click on a dock-bar label or panel label opens.
enum class TLabelMenuKind : std::uint8_t {
    lmNone,
    // The object menu of the item's object.
    lmObjectMenu,
    // The instrument setting menu of Kind.
    lmInstrumentSetting,
    // The trigger setting menu of Kind.
    lmTriggerSetting,
    // The timebase entries of the object's interface items.
    lmTimebaseItems,
};
struct TLabelMenu
{
    TLabelMenuKind Menu = TLabelMenuKind::lmNone;
    std::int32_t Kind = 0;
    // The trigger-inputs submenu follows (trigger source).
    bool TriggerInputs = false;

    bool operator==(const TLabelMenu &) const = default;
};
// A scope label (TCustomLabelItemScope) of that class name.
TLabelMenu ScopeLabelMenu(std::u16string_view className) noexcept;
// A trigger label (TCustomLabelItemTrigger) of that class name.
TLabelMenu TriggerLabelMenu(std::u16string_view className) noexcept;
// Label `label` (from 0) of a panel item of that class name.
TLabelMenu PanelLabelMenu(std::u16string_view className, std::int32_t label) noexcept;

// The name parts of the timebase panel's entries.
inline constexpr std::u16string_view TimebaseItemNames[] = {
    u"SampleFrequency", u"DataSize", u"MeasurementTime"};

} // namespace kelvara
