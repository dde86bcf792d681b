#pragma once

#include "foundation/TAssignablePersistent.h"
#include "foundation/TMultiCastEvent.h"
#include "platform/rtl/TColor.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// The four colours of a generator display, in platform order 0x00BBGGRR.
struct TLCDColors
{
    TColor BackGroundColor = 0;
    TColor LCDOnColor = 0;
    TColor LCDHalfColor = 0;
    TColor LCDOffColor = 0;

    friend bool operator==(const TLCDColors &, const TLCDColors &) = default;
};

// One named colour scheme of the generator displays.
struct TGeneratorDisplayScheme
{
    std::u16string_view Name;
    TLCDColors Colors;
};
inline constexpr int GeneratorDisplaySchemeCount = 7;
// The schemes in table order: "LCD", "Night", "Ocean", "Forest", "Bordeaux", "Fog", "Arctic".
const std::array<TGeneratorDisplayScheme, GeneratorDisplaySchemeCount> &GeneratorDisplaySchemes();
// The colours of the scheme of exactly that name (case-sensitive); nil when there is none.
const TLCDColors *FindGeneratorDisplayScheme(std::u16string_view name) noexcept;

// The colours of the generator displays: the panel background (also the text colour of the
// round labels), the lit, half-lit and unlit segments. Its assignment copies the four
// published colours. Owned by whoever made it; main thread.
class TGeneratorDisplaySettings : public TAssignableComponent
{
public:
    KELVARA_PUBLISHED_CLASS

    // "Ocean" at first.
    TGeneratorDisplaySettings() noexcept;

    const TLCDColors &LCDColors() const noexcept { return FLCDColors; }
    void SetLCDColors(const TLCDColors &value) noexcept { FLCDColors = value; }
    TColor BackGroundColor() const noexcept { return FLCDColors.BackGroundColor; }
    TColor LCDOnColor() const noexcept { return FLCDColors.LCDOnColor; }
    TColor LCDHalfColor() const noexcept { return FLCDColors.LCDHalfColor; }
    TColor LCDOffColor() const noexcept { return FLCDColors.LCDOffColor; }

    // Takes the colours of the scheme of that name (case-sensitive) and answers true; an
    // unknown name changes nothing and answers false.
    bool AssignScheme(std::u16string_view name) noexcept;

private:
    std::int32_t GetColor(int field) const noexcept;
    void SetColor(int field, std::int32_t value) noexcept;
    template <int Field>
    std::int32_t GetColorOf() const noexcept
    {
        return GetColor(Field);
    }
    template <int Field>
    void SetColorOf(std::int32_t value) noexcept
    {
        SetColor(Field, value);
    }

    TLCDColors FLCDColors;

    friend struct TGeneratorDisplaySettingsTable;
};

using TGeneratorDisplaySettingsEvent = TMultiCastEvent<TGeneratorDisplaySettings *>;

// The program-wide colours of every generator display ("Ocean" at first) and the event that
// announces their change to every display. Made on first use, kept to the program's end.
TGeneratorDisplaySettings &GeneratorDisplaySettings();
TGeneratorDisplaySettingsEvent &GeneratorDisplaySettingsChanged();
// Copies `settings` into the program-wide colours, then fires the change event with them.
void ApplyGeneratorDisplaySettings(const TGeneratorDisplaySettings &settings);

} // namespace kelvara
