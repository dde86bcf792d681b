/*
 * Compares the unit texts of couplings, looked up by ordinal and by bit, then the range unit of
 * channel settings and the enumeration texts that exist after registration.
 */
#include "instruments/hw/CouplingUnitTexts.h"

#include "foundation/EnumItemInfo.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/SettingsFakes.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/settings/TChannelSettings.h"

namespace kelvara::test {
namespace {

using CouplingUnitTextsTest = TextTablesFixture;

TEST_F(CouplingUnitTextsTest, OrdinalsAndBitsGiveTheirUnits)
{
    struct TCase
    {
        std::int64_t Value;
        const char16_t *ByOrdinal;
        const char16_t *ByBit;
    };
    // Ordinal n matches the value 1 << n, so 4 is ohms as an ordinal but amperes (bit 2) as a bit.
    // By bit, values with no bit or several bits set, such as 0, 3 or 5, give "?".
    const TCase cases[] = {
        {0, u"V", u"?"},
        {1, u"V", u"V"},
        {2, u"A", u"V"},
        {3, u"A", u"?"},
        {4, u"Ω", u"A"},
        {5, u"?", u"?"},
        {8, u"?", u"A"},
        {16, u"?", u"Ω"},
        {-1, u"?", u"?"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(CouplingUnitText(static_cast<std::int32_t>(c.Value)), c.ByOrdinal);
        EXPECT_EQ(CouplingDisplayUnitText(static_cast<std::int32_t>(c.Value)), c.ByOrdinal);
        EXPECT_EQ(ValueKindUnitText(static_cast<std::uint32_t>(c.Value)), c.ByBit);
        EXPECT_EQ(ValueKindDisplayUnitText(static_cast<std::uint32_t>(c.Value)), c.ByBit);
    }
}

TEST_F(CouplingUnitTextsTest, RangeUnitFollowsTheCoupling)
{
    TFakeDevice device;
    device.Values[0] = -1;
    auto settings = device.MakeSettings<TChannelSettings>();
    // No change is reported here, so the unit has to come from the coupling as it stands at each
    // call. 8 is bit 3, amperes; 0 falls back to volts.
    device.Values[7] = 8;
    EXPECT_EQ(settings->RangeUnit(), u"A");
    device.Values[7] = 0;
    EXPECT_EQ(settings->RangeUnit(), u"V");
}

TEST_F(CouplingUnitTextsTest, RegistrationGivesTheEnumerationsTheirTexts)
{
    RegisterInstruments();
    // The item text spells out what the unit text shows as a symbol.
    EXPECT_EQ(GetEnumItemText(&TypeInfoCoupling, 4), u"Ohm");
    EXPECT_EQ(GetEnumItemText(&TypeInfoMeasuringMode, 0), u"Stream");
    EXPECT_EQ(GetEnumItemText(&TypeInfoFixedBaseSetting, 1), u"Record length");
    UnregisterInstruments();
}

} // namespace
} // namespace kelvara::test
