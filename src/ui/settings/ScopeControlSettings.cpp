/*
 * Stores a whole settings object as one hexadecimal text under a single ini key and reads it back,
 * and converts the maximum frame rate between number and text. Readers report failure by their
 * result, so the caller can go on with what it has.
 */
#include "ui/settings/ScopeControlSettings.h"

#include "common/AppIni.h"
#include "common/ComponentRoutines.h"
#include "instruments/settings/TControlDefaultSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"

#include <cmath>

namespace kelvara {

namespace {

constexpr std::u16string_view InstrumentSection = u"Instrument";
constexpr std::u16string_view Key = u"Control settings";

} // namespace

bool ReadControlDefaults(TControlDefaultSettings &settings, const TMemIniFile &ini)
{
    const WideString hex = ini.ReadString(InstrumentSection, Key, u"");
    // A missing key and an empty value are treated alike, and `settings` stays untouched.
    if (hex.empty()) {
        return false;
    }
    try {
        HexToComponent(hex, settings);
    } catch (const Exception &) {
        // A value damaged by hand must not stop the program from starting.
        return false;
    }
    return true;
}

bool ReadControlDefaults(TControlDefaultSettings &settings)
{
    TAppIniUse use;
    return ReadControlDefaults(settings, use.Ini());
}

void WriteControlDefaults(TMemIniFile &ini, const TControlDefaultSettings &settings)
{
    ini.WriteString(InstrumentSection, Key, ComponentToHex(settings));
}

bool TryParseMaxFrameRate(std::u16string_view text, double &rate) noexcept
{
    double value = 0;
    // The finite test is needed beside the sign test, since NaN compares false with `value <= 0`
    // and infinity is positive.
    if (!TryStrToFloat(text, value) || !std::isfinite(value) || value <= 0) {
        return false;
    }
    // Set only on success, so a rejected text leaves the caller's rate unchanged.
    rate = value;
    return true;
}

WideString MaxFrameRateText(double rate)
{
    return FloatToStr(rate);
}

} // namespace kelvara
