/*
 * Publishes a component's three fields through a constant property table and fills them from a
 * constant table of named presets. The loader takes the base component type, finds the preset by
 * name and writes the fields directly, without going through the property table.
 */
#pragma once

#include "foundation/TAssignablePersistent.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TypeInfo.h"

#include <cstdint>
#include <string_view>

namespace kelvara::testing {

// A small look for the scheme tests: two colours and a switch, with three presets.
class TTestLook : public TAssignableComponent
{
public:
    KELVARA_PUBLISHED_CLASS

    std::int32_t BackColor = 0;
    std::int32_t LineColor = 0;
    bool ShowGrid = false;
};

inline constexpr TPublishedProperty TestLookProperties[] = {
    PublishedProperty<&TTestLook::BackColor, &TTestLook::BackColor>("BackColor", TypeInfoColor),
    PublishedProperty<&TTestLook::LineColor, &TTestLook::LineColor>("LineColor", TypeInfoColor),
    PublishedProperty<&TTestLook::ShowGrid, &TTestLook::ShowGrid>("ShowGrid", TypeInfoBoolean)};
// Constant initialisation is enforced here, so static initialisers in other translation units can
// use this whatever order they run in.
inline constinit const TPublishedClass TTestLook::Published{&TObject::Published,
                                                            TestLookProperties};

struct TTestLookPreset
{
    std::u16string_view Name;
    std::int32_t BackColor;
    std::int32_t LineColor;
    bool ShowGrid;
};

// "Night" is the default.
inline constexpr TTestLookPreset TestLookPresets[] = {
    {u"Night", 0x000000, 0x00FF00, true},
    {u"Paper", 0xFFFFFF, 0x000000, false},
    {u"Fog", 0xC0C0C0, 0x404040, true},
};

// Names match exactly, case included; an unknown name such as "night" leaves the look as it was.
inline void LoadTestLookPreset(TAssignableComponent &scheme, std::u16string_view name)
{
    // The cast is unchecked, so the caller must pass a TTestLook.
    auto &look = static_cast<TTestLook &>(scheme);
    for (const TTestLookPreset &preset : TestLookPresets) {
        if (preset.Name == name) {
            look.BackColor = preset.BackColor;
            look.LineColor = preset.LineColor;
            look.ShowGrid = preset.ShowGrid;
        }
    }
}

} // namespace kelvara::testing
