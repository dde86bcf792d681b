/*
 * Checks how a description text becomes a TGeneratorDescription. A text that begins with a model's
 * short name takes everything from that model; other text is read as an INI with a [Generator]
 * section, and missing keys get defaults. Limits are plain integers: frequencies and amplitudes in
 * fixed point, sets of modes and signal types as bit masks. Entries that contradict each other are
 * adjusted, while impossible counts and malformed numbers raise an Exception.
 */
#include "generator/model/GeneratorDescription.h"

#include "instruments/settings/FixedPoint.h"
#include "instruments/valid/InstrumentDescription.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

WideString ShortName(TGeneratorType type)
{
    return WideString(ScopeTypeShortName(ScopeTypeOf(type)));
}

// Each call parses into a fresh INI object, so no keys carry over from one text to the next.
TGeneratorDescription Read(std::u16string_view text)
{
    TMemIniFile ini;
    return ReadGeneratorDescription(text, ini);
}

// Puts expected frequencies on the same fixed-point scale as the limits. The result is
// dereferenced unchecked, so f must be a number that has a fixed-point value.
std::int64_t Hz(double f)
{
    return *FixedFromDouble(f, FixedFrequencyBits);
}

TEST(GeneratorDescriptionTest, ModelIsRecognisedByTheStartOfTheText)
{
    const WideString cs31 = ShortName(TGeneratorType::gtCS31);
    struct TCase
    {
        WideString Text;
        TGeneratorType Expected;
    };
    // Only the start of the text counts. A model name inside the INI body, as in the third row,
    // selects nothing, and words after the name, as in " clone", do not get in the way.
    const TCase cases[] = {
        {cs31, TGeneratorType::gtCS31},
        {cs31 + u"\r\n[Generator]\r\nResolution=8\r\n", TGeneratorType::gtCS31},
        {u"[Generator]\r\nName=" + cs31 + u"\r\n", TGeneratorType::gtNone},
        {ShortName(TGeneratorType::gtCS51), TGeneratorType::gtCS51},
        {ShortName(TGeneratorType::gtTarvex7) + u" clone", TGeneratorType::gtTarvex7},
        {u"", TGeneratorType::gtNone},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToAnsi(c.Text));
        EXPECT_EQ(GeneratorTypeFromDescription(c.Text), c.Expected);
    }
}

TEST(GeneratorDescriptionTest, RecognisedModelIgnoresTheRestOfTheText)
{
    const WideString cs31 = ShortName(TGeneratorType::gtCS31);
    const TGeneratorDescription d = Read(cs31 + u"\r\n[Generator]\r\nResolution=8\r\n");
    EXPECT_EQ(d.GeneratorType, TGeneratorType::gtCS31);
    // The text asks for 8 bits, but the recognised model's own 14 stands.
    EXPECT_EQ(d.Limits.nResolution, 14);
    EXPECT_EQ(d.NameShort, cs31);
    EXPECT_EQ(d.Limits.narFrequencyMax[0], Hz(40e6));
    EXPECT_EQ(d.Limits.nSignalFrequencyPulseMax, Hz(10e6));
    EXPECT_EQ(d.Limits.nBurstModesNative, 0x3FF);
    EXPECT_EQ(d.Limits.nBurstSampleCountMax, 4294967295);
    // Ends the test here on a wrong count, before the entries are indexed below.
    ASSERT_EQ(d.TriggerInputCount, 3);
    EXPECT_EQ(d.TriggerInputs[1].dwID, 0x300200u);
    EXPECT_EQ(d.TriggerInputs[1].nTriggerKinds, 3);
    ASSERT_EQ(d.TriggerOutputCount, 3);
    EXPECT_EQ(d.TriggerOutputs[2].dwID, 0x300300u);
    EXPECT_EQ(d.TriggerOutputs[2].toeTriggerEvents.Bits(), 7u); // from the default section
}

TEST(GeneratorDescriptionTest, CustomTextsAndDefaults)
{
    // An empty text is not an error but a custom generator made of defaults. Its signal types 0x3F
    // are bits 0 to 5, so pulse, bit 6, has to be asked for. The amplitude reaches 12 and the
    // offset goes down to -12, both with 32 fraction bits.
    const TGeneratorDescription defaults = Read(u"");
    EXPECT_EQ(defaults.Name, u"Custom");
    EXPECT_EQ(defaults.NameShort, u"CSTM");
    EXPECT_EQ(defaults.Limits.dwSignalTypes, 0x3Fu);
    EXPECT_EQ(defaults.Limits.Modes.Bits(), 3u);
    EXPECT_EQ(defaults.Limits.nAmplitudeMax, std::int64_t{12} << 32);
    EXPECT_EQ(defaults.Limits.nOffsetMin, -(std::int64_t{12} << 32));
    EXPECT_EQ(defaults.Limits.nResolution, 14);
    // Without a sample-count maximum the sample-count burst modes are gone.
    EXPECT_EQ(defaults.Limits.nBurstModesNative, 3);
    EXPECT_FALSE(defaults.IsDataSizeModeDependent);

    // The text names no sample-count maximum, so both sample-count burst modes drop out and only
    // bit 0, disabled, is left. The pulse maximum of 5M is cut to the signal maximum of 1M. Sine
    // (bit 0) and pulse (bit 6) give 0x41 and the unknown type is ignored. "sig" is enough to name
    // the signal-frequency mode.
    const TGeneratorDescription named =
        Read(u"[Generator]\r\nBurstModes=Disabled;SampleCount;SampleCountOutput\r\n"
             u"SignalFrequencyMax=1M\r\nSignalFrequencyPulseMax=5M\r\nAmplitudeMin=-5\r\n"
             u"AmplitudeMax=5\r\nModes=sig\r\nSignalTypes=sine;pulse;bogus\r\n");
    EXPECT_EQ(named.Limits.nBurstModesNative, 1);
    EXPECT_EQ(named.Limits.nSignalFrequencyPulseMax, Hz(1e6));
    EXPECT_EQ(named.Limits.nAmplitudeMin, -named.Limits.nAmplitudeMax);
    EXPECT_EQ(named.Limits.dwSignalTypes, 0x41u);
    EXPECT_EQ(named.Limits.Modes.Bits(), 1u);
    EXPECT_EQ(named.Limits.narFrequencyMax[1], 0); // a mode not offered stays 0

    const TGeneratorDescription fast = Read(ShortName(TGeneratorType::gtCS51));
    const TGeneratorLimits &l = fast.Limits;
    // Which modes are possible depends on the signal type: arbitrary has sample frequency alone
    // (bit 1), sine has both. The arrays below are indexed by mode, 0 for signal and 1 for sample
    // frequency.
    EXPECT_EQ(l.arModes[static_cast<int>(TGeneratorSignalType::gstArbitrary)].Bits(), 2u);
    EXPECT_EQ(l.arModes[static_cast<int>(TGeneratorSignalType::gstSine)].Bits(), 3u);
    EXPECT_EQ(l.narFrequencyMin[0], Hz(1e-3));
    EXPECT_EQ(l.narFrequencyMax[0], Hz(20e6));
    EXPECT_EQ(l.narFrequencyMin[1], Hz(200e6 / 16777215));
    // Equal minimum and maximum fix the data size at 1024 in mode 0, while mode 1 goes up to
    // 32000000. That difference is the mode dependence expected at the end.
    EXPECT_EQ(l.narDataSizeMin[0], 1024);
    EXPECT_EQ(l.narDataSizeMax[0], 1024);
    EXPECT_EQ(l.narDataSizeMax[1], 32000000);
    EXPECT_EQ(l.nResolution, 8);
    EXPECT_TRUE(fast.IsDataSizeModeDependent);
}

TEST(GeneratorDescriptionTest, ImpossibleCountsAndNumbersAreRefused)
{
    // A count of 254 is still accepted below and 255 is refused. A word in place of a number
    // raises as well, instead of falling back to the default.
    EXPECT_THROW(Read(u"[Generator]\r\nTriggerInputCount=-1\r\n"), Exception);
    EXPECT_THROW(Read(u"[Generator]\r\nTriggerOutputCount=255\r\n"), Exception);
    EXPECT_THROW(Read(u"[Generator]\r\nAmplitudeMax=twelve\r\n"), Exception);
    // The text describes none of the inputs, yet there is an entry for each of the 254.
    EXPECT_EQ(Read(u"[Generator]\r\nTriggerInputCount=254\r\n").TriggerInputs.size(), 254u);
}

} // namespace
} // namespace kelvara::test
