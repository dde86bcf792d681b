/*
 * Keeps the built-in colour schemes and the one settings object that all generator displays share.
 * A published colour is reached by number: its property calls an accessor with a fixed index,
 * which selects the TLCDColors member through a table of member pointers. Changing a settings
 * object notifies nobody; only ApplyGeneratorDisplaySettings fires the change event.
 */
#include "generator/display/TGeneratorDisplaySettings.h"

#include "platform/rtl/PublishedMembers.h"

namespace kelvara {

namespace {

// Each row lists background, lit, half-lit and unlit colour, the member order of TLCDColors. Red
// is the lowest byte, so Bordeaux's 0x00000060 is a dark red. A count raised without a new row
// would compile and leave a nameless, all-black scheme.
constexpr std::array<TGeneratorDisplayScheme, GeneratorDisplaySchemeCount> Schemes{{
    {u"LCD", {0x0077A48E, 0x0022332B, 0x00598871, 0x006E9A84}},
    {u"Night", {0x00000000, 0x00FFFFFF, 0x00808080, 0x00303030}},
    {u"Ocean", {0x00600000, 0x00FFDDDD, 0x00DD9999, 0x00A00000}},
    {u"Forest", {0x00004000, 0x00DDFFDD, 0x0099DD99, 0x00006000}},
    {u"Bordeaux", {0x00000060, 0x00DDDDFF, 0x009999DD, 0x00000080}},
    {u"Fog", {0x00F1F1F1, 0x00808080, 0x00C0C0C0, 0x00E8E8E8}},
    {u"Arctic", {0x00FFFFFF, 0x00404040, 0x00808080, 0x00F1F1F1}},
}};

// The position here is the index used by the published properties below; reordering one without
// the other would attach names to the wrong colours.
TColor TLCDColors::*const ColorFields[] = {&TLCDColors::BackGroundColor,
                                           &TLCDColors::LCDOnColor,
                                           &TLCDColors::LCDHalfColor,
                                           &TLCDColors::LCDOffColor};

} // namespace

// A friend of the settings class, since the accessors it names are private.
struct TGeneratorDisplaySettingsTable
{
    using S = TGeneratorDisplaySettings;
    static constexpr TPublishedProperty Properties[] = {
        PublishedProperty<&S::GetColorOf<0>, &S::SetColorOf<0>>("BackGroundColor", TypeInfoColor),
        PublishedProperty<&S::GetColorOf<1>, &S::SetColorOf<1>>("LCDOnColor", TypeInfoColor),
        PublishedProperty<&S::GetColorOf<2>, &S::SetColorOf<2>>("LCDHalfColor", TypeInfoColor),
        PublishedProperty<&S::GetColorOf<3>, &S::SetColorOf<3>>("LCDOffColor", TypeInfoColor)};
};

constinit const TPublishedClass TGeneratorDisplaySettings::Published{
    &TObject::Published, TGeneratorDisplaySettingsTable::Properties, {}};

const std::array<TGeneratorDisplayScheme, GeneratorDisplaySchemeCount> &GeneratorDisplaySchemes()
{
    return Schemes;
}

// The result points into the constant table, so it stays valid for the whole run and is not to be
// freed.
const TLCDColors *FindGeneratorDisplayScheme(std::u16string_view name) noexcept
{
    for (const TGeneratorDisplayScheme &scheme : Schemes) {
        if (scheme.Name == name) {
            return &scheme.Colors;
        }
    }
    return nullptr;
}

// Dereferences the lookup without a test, so the table must keep a scheme named exactly "Ocean".
TGeneratorDisplaySettings::TGeneratorDisplaySettings() noexcept
    : FLCDColors(*FindGeneratorDisplayScheme(u"Ocean"))
{}

bool TGeneratorDisplaySettings::AssignScheme(std::u16string_view name) noexcept
{
    const TLCDColors *colors = FindGeneratorDisplayScheme(name);
    if (!colors) {
        return false;
    }
    FLCDColors = *colors;
    return true;
}

// `field` must be 0 .. 3; it is not checked.
std::int32_t TGeneratorDisplaySettings::GetColor(int field) const noexcept
{
    return static_cast<std::int32_t>(FLCDColors.*ColorFields[field]);
}

void TGeneratorDisplaySettings::SetColor(int field, std::int32_t value) noexcept
{
    FLCDColors.*ColorFields[field] = static_cast<TColor>(value);
}

TGeneratorDisplaySettings &GeneratorDisplaySettings()
{
    static TGeneratorDisplaySettings settings;
    return settings;
}

TGeneratorDisplaySettingsEvent &GeneratorDisplaySettingsChanged()
{
    static TGeneratorDisplaySettingsEvent event;
    return event;
}

void ApplyGeneratorDisplaySettings(const TGeneratorDisplaySettings &settings)
{
    // The copy comes first, so that handlers already read the new colours from the shared object,
    // which is also what they are passed.
    GeneratorDisplaySettings().Assign(settings);
    GeneratorDisplaySettingsChanged().Fire(&GeneratorDisplaySettings());
}

} // namespace kelvara
