/*
 * Checks reading and writing settings through their published property names instead of their
 * typed accessors. An instrument object and a channel object work on the same fake device and so
 * on one table of values, where the tests look up by index what a write by name has stored, or
 * place what a read by name should convert. Names that cannot be written are expected to raise
 * EPropertyError.
 */
#include "instruments/SettingsFakes.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/settings/TChannelSettings.h"
#include "instruments/settings/TInstrumentSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

// Settings read and written by property name, as interface items and setting files do.
class PublishedSettingsTest : public TextTablesFixture
{
protected:
    PublishedSettingsTest()
    {
        // -1 sets all 64 bits of both masks, so no read or write is refused for lack of support.
        Device.Values[0] = -1;
        Device.Values[1] = -1;
        Instrument = Device.MakeSettings<TInstrumentSettings>();
        Channel = Device.MakeSettings<TChannelSettingsEx>();
    }

    TFakeDevice Device;
    TOwned<TInstrumentSettings> Instrument;
    TOwned<TChannelSettingsEx> Channel;
};

TEST_F(PublishedSettingsTest, WritesByNameStoreTheScaledValue)
{
    struct TCase
    {
        bool OfChannel;
        const char *Name;
        Variant Value;
        int Index;
        std::int64_t Stored;
    };
    // Enumerations can be given by name or number and are stored as a bit: resolution mode 2
    // becomes 1 << 2 = 4. Real numbers are scaled by a power of two and rounded: 1e6 Hz x 2^24 =
    // 16777216000000, and 0.16 x 2^32 = 687194767.36 gives 687194767. The measurement time is 2.5
    // steps of 2^-40 s and goes to the even 2. True is stored as -1.
    const TCase cases[] = {
        {false, "Mode", Variant(u"mmStream"), 5, 1},
        {false, "SampleFrequency", Variant(1e6), 12, 16777216000000},
        {false, "DataSize", Variant(std::int64_t{5000}), 15, 5000},
        {false, "FixedBaseSettings", Variant(u"fbDataSize"), 24, 2},
        {false, "MeasurementTime", Variant(2.5 / 1099511627776.0), 25, 2},
        {false, "ResolutionMode", Variant(std::int32_t{2}), 22, 4},
        {false, "Resolution", Variant(std::int32_t{12}), 17, 12},
        {false, "ClockSource", Variant(u"csExternalDifferential"), 20, 4},
        {false, "ClockOutput", Variant(u"coFixed"), 23, 4},
        {true, "Enabled", Variant(true), 6, -1},
        {true, "Coupling", Variant(u"clOhm"), 7, 16},
        {true, "Range", Variant(0.16), 8, 687194767},
        {true, "AutoRanging", Variant(true), 11, -1},
        {true, "SafeGroundThreshold", Variant(0.001), 30, 4503599627370},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The conditional needs one common type for both branches, hence the casts to the shared
        // base.
        TPublishedObject &object = c.OfChannel ? static_cast<TPublishedObject &>(*Channel)
                                               : static_cast<TPublishedObject &>(*Instrument);
        WritePublishedProperty(object, c.Name, c.Value);
        EXPECT_EQ(Device.Values[static_cast<std::size_t>(c.Index)], c.Stored);
    }
}

TEST_F(PublishedSettingsTest, ReadsByNameConvertTheStoredValue)
{
    Device.Values[5] = 1;
    Device.Values[12] = 16777216000000;
    Device.Values[7] = 4;
    // Divided by 2^32 this is 0.15999999992, so the exact comparison with 0.16 below holds because
    // the getter rounds to 1e-9.
    Device.Values[8] = 0x28F5C28F;
    Device.Values[6] = -1;
    Device.ListIndices = {21};
    // The fake answers a list query with the base plus the index, here 0x13, whose bits 0, 1 and 4
    // name the three couplings.
    Device.ListBase = 0x13 - 21; // couplings clDCV, clACV and clOhm
    EXPECT_EQ(ReadPublishedProperty(*Instrument, "Mode", /*preferStrings=*/true).AsString(),
              u"mmStream");
    EXPECT_EQ(ReadPublishedProperty(*Instrument, "SampleFrequency").AsDouble(), 1e6);
    EXPECT_EQ(ReadPublishedProperty(*Channel, "Range").AsDouble(), 0.16);
    // The stored coupling 4 is clDCA, a current, which makes the unit of the range amperes.
    EXPECT_EQ(ReadPublishedProperty(*Channel, "RangeUnit").AsString(), u"A");
    EXPECT_TRUE(ReadPublishedProperty(*Channel, "Enabled").AsBoolean());
    EXPECT_EQ(ReadPublishedProperty(*Channel, "Couplings", /*preferStrings=*/true).AsString(),
              u"clDCV,clACV,clOhm");
}

TEST_F(PublishedSettingsTest, ListsAndLimitsAreReadOnly)
{
    Instrument->FSampleFrequencys = {1e8, 5e7};
    const Variant list = ReadPublishedProperty(*Instrument, "SampleFrequencys");
    // The array counts from 0, so two frequencies give the upper bound 1.
    EXPECT_EQ(VarArrayHighBound(list, 1), 1);
    EXPECT_EQ(VarArrayGet(list, {1}).AsDouble(), 5e7);
    for (const char *name : {"SampleFrequencys", "SampleFrequencyMax", "DataSizeMax",
                             "MeasurementTimeMin", "ResolutionModes", "ClockSourceFrequencyCount"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(WritePublishedProperty(*Instrument, name, Variant(1.0)), EPropertyError);
    }
    for (const char *name : {"RangeCount", "SampleFrequency", "DataSize", "Resolution"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(WritePublishedProperty(*Channel, name, Variant(1.0)), EPropertyError);
    }
}

TEST_F(PublishedSettingsTest, CacheMasksArePublishedAsSignedIntegers)
{
    WritePublishedProperty(*Channel, "Cachable", Variant(std::int64_t{-1}));
    EXPECT_EQ(Channel->Cachable(), TSettingMask::All());
    WritePublishedProperty(*Instrument, "CachableIndices", Variant(std::int64_t{0x10021100}));
    // The bits of 0x10021100 are 8, 12, 17 and 28. A full mask comes back as -1 because the 64
    // bits are published as a signed number.
    EXPECT_EQ(ReadPublishedProperty(*Instrument, "CachableIndices").AsInt64(), 0x10021100);
    EXPECT_EQ(ReadPublishedProperty(*Channel, "Cachable").AsInt64(), -1);
    EXPECT_NE(FindPublishedProperty(*Channel, "OnChangedCalled"), nullptr);
}

} // namespace
} // namespace kelvara::test
