/*
 * Pins the numeric side of shared types, namely enumerator ordinals, set bits and the bytes of
 * records, and then the calling and comparing of TDelegate. Reordering enumerators or changing a
 * field's width makes these tests fail even where the code still compiles.
 */
#include "foundation/ArrayTypes.h"
#include "foundation/ChunkIdentifiers.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/UIEnumerations.h"
#include "foundation/ValueRecords.h"

#include <cstring>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(StructsTest, EnumeratorOrdinalsAndSets)
{
    EXPECT_EQ(static_cast<int>(TStdMeasurement::smRMS), 10);
    EXPECT_EQ(static_cast<int>(TStdMeasurement::smEdgeCountFalling), 29);
    // 0x3FFFFFFF has its lowest 30 bits set, one for each ordinal from 0 to 29.
    EXPECT_EQ(TStdMeasurements::All().Bits(), 0x3FFFFFFFu);
    // FromBits drops bits beyond the last enumerator, so a mask of all ones equals All().
    EXPECT_EQ(TStdMeasurements::FromBits(~0ull), TStdMeasurements::All());
    TStdMeasurements set{TStdMeasurement::smLeft, TStdMeasurement::smRMS};
    // 0x401 is bit 0 for smLeft plus bit 10 for smRMS.
    EXPECT_EQ(set.Bits(), 0x401u);
    EXPECT_TRUE(set.Contains(TStdMeasurement::smRMS));
    EXPECT_FALSE(set.Exclude(TStdMeasurement::smRMS).Contains(TStdMeasurement::smRMS));

    EXPECT_EQ(static_cast<int>(TTriState::tsTrue), 2);
    EXPECT_EQ(static_cast<int>(TValidateType::vtFloat), 2);
    EXPECT_EQ(ToSettingsGroupEx(TSettingsGroup::sgNext), TSettingsGroupEx::sgNext);
    EXPECT_EQ(TSettingMask{TSettingIndex::si63}.Bits(), 1ull << 63);
    EXPECT_EQ(TSettingMask::All().Bits(), ~0ull);
}

TEST(StructsTest, ByteLayouts)
{
    TVelmorDateTime time{2024, 5, 17, 13, 45};
    unsigned char bytes[sizeof time];
    std::memcpy(bytes, &time, sizeof time);
    // Five 16-bit fields with the low byte first: 2024 is 0x07E8 and is stored as E8 07.
    const unsigned char expected[10] = {0xE8, 0x07, 5, 0, 17, 0, 13, 0, 45, 0};
    EXPECT_EQ(0, std::memcmp(bytes, expected, sizeof expected));

    constexpr TFourChars form = TFourChars::FromText("FORM");
    // The first character takes the lowest byte: 'F' is 0x46 at the right end, 'M' is 0x4D at the
    // left.
    static_assert(form.Value() == 0x4D524F46u);
    EXPECT_EQ(form, TFourChars::FromText("FORM"));
    EXPECT_NE(form, TFourChars::FromText("CAT "));
}

struct TTarget
{
    int Sum = 0;
    void Add(int value) { Sum += value; }
    void Sub(int value) { Sum -= value; }
    void Flag(TObject *, double d, bool &b) { b = d > 0; }
    int Get() const { return Sum; }
};

TEST(TDelegateTest, CallsAndComparesByObjectAndMethod)
{
    TTarget a;
    TTarget b;
    TDelegate<void(int)> addA(&a, &TTarget::Add);
    addA(5);
    EXPECT_EQ(a.Sum, 5);

    EXPECT_EQ(addA, TDelegate<void(int)>(&a, &TTarget::Add));
    EXPECT_NE(addA, TDelegate<void(int)>(&b, &TTarget::Add));
    // Equality needs the same object and the same method. An unbound delegate differs from a bound
    // one and converts to false.
    EXPECT_NE(addA, TDelegate<void(int)>(&a, &TTarget::Sub));
    EXPECT_NE(addA, TDelegate<void(int)>());
    EXPECT_FALSE(TDelegate<void(int)>());

    TNotifyDoubleModifyBoolean flag(&a, &TTarget::Flag);
    bool result = false;
    flag(nullptr, 1.5, result);
    EXPECT_TRUE(result);

    TDelegate<int()> get(static_cast<const TTarget *>(&a), &TTarget::Get);
    EXPECT_EQ(get(), 5);
}

} // namespace
} // namespace kelvara
