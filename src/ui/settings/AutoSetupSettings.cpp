/*
 * Keeps the auto setup defaults in the ini and hands them to the instrument code. Reading and
 * writing only convert between the ini and the settings struct; ApplyAutoSetupDefaults is the
 * separate step that makes the values take effect. Two helpers convert measure times to and from
 * text.
 */
#include "ui/settings/AutoSetupSettings.h"

#include "common/AppIni.h"
#include "common/StringConversionRoutines.h"
#include "instruments/valid/TAutoSetup.h"
#include "platform/rtl/TMemIniFile.h"

#include <array>
#include <string_view>

namespace kelvara {

namespace {

constexpr std::u16string_view AutoSetupSection = u"AutoSetup";
// The position of a key is its bit number in SetupKinds, so reordering the list would change what
// stored bits mean to TSetupKinds::FromBits.
constexpr std::array<std::u16string_view, 6> KindKeys{
    u"SampleFrequency", u"RecordLength", u"Range", u"TrigTimeOut", u"TrigLevel", u"TrigHyst"};
constexpr std::u16string_view MeasureTimeMaxOnceKey = u"MeasureTimeMaxOnce";
constexpr std::u16string_view MeasureTimeMaxContinuousKey = u"MeasureTimeMaxContinuous";

} // namespace

TAutoSetupSettings ReadAutoSetupSettings(const TMemIniFile &ini)
{
    const TAutoSetupSettings defaults;
    TAutoSetupSettings settings;
    // The loop only sets bits, so it has to start from zero for a key stored as false to count.
    // With only Range (bit 2) off, the result is 59; missing keys count as on.
    settings.SetupKinds = 0;
    for (std::size_t bit = 0; bit < KindKeys.size(); ++bit) {
        if (ini.ReadBool(AutoSetupSection, KindKeys[bit], /*defaultValue=*/true)) {
            settings.SetupKinds |= static_cast<std::uint8_t>(1u << bit);
        }
    }
    settings.MeasureTimeMaxOnce =
        ini.ReadFloat(AutoSetupSection, MeasureTimeMaxOnceKey, defaults.MeasureTimeMaxOnce);
    settings.MeasureTimeMaxContinuous = ini.ReadFloat(
        AutoSetupSection, MeasureTimeMaxContinuousKey, defaults.MeasureTimeMaxContinuous);
    return settings;
}

TAutoSetupSettings ReadAutoSetupSettings()
{
    // The ini is used through this object, which lives until the settings have been read into the
    // returned value.
    TAppIniUse use;
    return ReadAutoSetupSettings(use.Ini());
}

void WriteAutoSetupSettings(TMemIniFile &ini, const TAutoSetupSettings &settings)
{
    for (std::size_t bit = 0; bit < KindKeys.size(); ++bit) {
        // Writes all six keys, the cleared ones as false, since a missing key would read back as
        // true.
        ini.WriteBool(AutoSetupSection, KindKeys[bit], (settings.SetupKinds >> bit) & 1u);
    }
    ini.WriteFloat(AutoSetupSection, MeasureTimeMaxOnceKey, settings.MeasureTimeMaxOnce);
    ini.WriteFloat(
        AutoSetupSection, MeasureTimeMaxContinuousKey, settings.MeasureTimeMaxContinuous);
}

void ApplyAutoSetupDefaults(const TAutoSetupSettings &settings)
{
    // Passes the bits on unchanged, in the order of KindKeys.
    SetAutoSetupDefaultKinds(TSetupKinds::FromBits(settings.SetupKinds));
    SetAutoSetupDefaultMeasureTimeMaxOnce(settings.MeasureTimeMaxOnce);
    SetAutoSetupDefaultMeasureTimeMaxContinuous(settings.MeasureTimeMaxContinuous);
}

WideString MeasureTimeText(double seconds)
{
    return FloatToStrSI(seconds, 6, 3, /*keepTrailingZeros=*/false);
}

bool TryParseMeasureTime(std::u16string_view text, double &seconds)
{
    return TryStrToFloatEx(text, seconds);
}

} // namespace kelvara
