#include "app/desktop/CommandLineSaveRules.h"

#include "app/startup/TParamStrings.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TCommandLineSaveParams Read(std::u16string_view value,
                            TCommandLineSaveKind kind = TCommandLineSaveKind::clsImage)
{
    TSubParams params(u"");
    ReadSaveSubParams(value, params);
    return SaveParamsOf(kind, params);
}

TEST(CommandLineSaveRulesTest, ReadsTheSubParameters)
{
    const TCommandLineSaveParams defaults = Read(u"g.png");
    EXPECT_EQ(defaults.FileName, u"g.png");
    EXPECT_FALSE(defaults.NoData);
    EXPECT_EQ(defaults.Index, 0);
    EXPECT_EQ(defaults.Width, 800);
    EXPECT_EQ(defaults.Height, 600);
    EXPECT_EQ(defaults.Scheme, u"Image standard");

    const TCommandLineSaveParams all = Read(u"out/g1.png,Index=2,w=1024,h=768,NoData,Scheme=Dark");
    EXPECT_EQ(all.FileName, u"out/g1.png");
    EXPECT_TRUE(all.NoData);
    EXPECT_EQ(all.Index, 1);
    EXPECT_EQ(all.Width, 1024);
    EXPECT_EQ(all.Height, 768);
    EXPECT_EQ(all.Scheme, u"Dark");

    // A quoted name keeps its comma; an unclosed quote runs to the end.
    const TCommandLineSaveParams quoted = Read(u"\"a,b.jxs\",NoData");
    EXPECT_EQ(quoted.FileName, u"a,b.jxs");
    EXPECT_TRUE(quoted.NoData);
    EXPECT_EQ(Read(u"\"x,y.png").FileName, u"x,y.png");
    EXPECT_EQ(Read(u"").FileName, u"");
    EXPECT_EQ(Read(u"\"\",Index=3").FileName, u"");
}

TEST(CommandLineSaveRulesTest, ChoosesTheTarget)
{
    using K = TCommandLineSaveKind;
    struct TCase
    {
        K Kind;
        const char16_t *Value;
        const char16_t *FileName;
        bool ChunkFile;
        const char16_t *Format;
        std::optional<TGraphImageKind> Image;
    };
    const TCase cases[] = {
        {K::clsAll, u"out/bench", u"out/bench.jxs", true, u"", {}},
        {K::clsAll, u"out/bench.old", u"out/bench.old", true, u"", {}},
        {K::clsAll, u"v1.2/bench", u"v1.2/bench.jxs", true, u"", {}},
        {K::clsScope, u"scope", u"scope.jxs", true, u"", {}},
        {K::clsScope, u"scope.JXS", u"scope.JXS", true, u"", {}},
        {K::clsScope, u"ch.mat,NoData", u"ch.mat", false, u"mat", {}},
        {K::clsObject, u"o.txt", u"o.txt", false, u"txt", {}},
        // Generators have no data formats.
        {K::clsGenerator, u"gen.mat", u"gen.mat", true, u"", {}},
        {K::clsGenerator, u"gen", u"gen.jxs", true, u"", {}},
        {K::clsImage, u"g.PNG,w=10,h=20", u"g.PNG", false, u"", TGraphImageKind::gikPNG},
        {K::clsImage, u"g.emf", u"g.emf", false, u"", TGraphImageKind::gikEMF},
        // Refused: no file, no picture extension, no size.
        {K::clsImage, u"g.xyz", u"", false, u"", {}},
        {K::clsImage, u"g", u"", false, u"", {}},
        {K::clsScope, u",NoData", u"", false, u"", {}},
        {K::clsAll, u"", u"", false, u"", {}},
    };
    for (const TCase &c : cases) {
        const TCommandLineSaveTarget target =
            CommandLineSaveTarget(c.Kind, Read(c.Value, c.Kind), u"jxs");
        EXPECT_EQ(target.FileName, c.FileName) << WideToUtf8(c.Value);
        EXPECT_EQ(target.ChunkFile, c.ChunkFile) << WideToUtf8(c.Value);
        EXPECT_EQ(target.FormatExtension, c.Format) << WideToUtf8(c.Value);
        EXPECT_EQ(target.Image, c.Image) << WideToUtf8(c.Value);
    }
}

// A number that is not whole, or lies outside what the sub-parameter takes, is named and the
// save is not done: nothing falls back to a default.
TEST(CommandLineSaveRulesTest, RefusesValuesThatAreNotWholeNumbersInRange)
{
    using K = TCommandLineSaveKind;
    constexpr std::int64_t Largest = 2147483647;
    struct TCase
    {
        K Kind;
        const char16_t *Value;
        const char16_t *Key; // empty: taken
        std::int64_t Min = 0;
        std::int64_t Max = 0;
    };
    const TCase cases[] = {
        {K::clsScope, u"s.csv,Index=abc", u"Index", 1, Largest},
        {K::clsScope, u"s.csv,Index=1.5", u"Index", 1, Largest},
        {K::clsScope, u"s.csv,Index=2147483648", u"Index", 1, Largest},
        {K::clsScope, u"s.csv,Index=4294967297", u"Index", 1, Largest},
        {K::clsScope, u"s.csv,Index=99999999999", u"Index", 1, Largest},
        {K::clsObject, u"o.jxs,Index=0", u"Index", 1, Largest},
        {K::clsObject, u"o.jxs,Index=-2", u"Index", 1, Largest},
        {K::clsGenerator, u"g.jxs,Index=", u"Index", 1, Largest},
        {K::clsGenerator, u"g.jxs,Index=$FFFFFFFF", u"Index", 1, Largest},
        {K::clsAll, u"d.jxs,NoData=2", u"NoData", 0, 1},
        {K::clsAll, u"d.jxs,NoData=yes", u"NoData", 0, 1},
        {K::clsImage, u"g.png,w=abc", u"w", 1, Largest},
        {K::clsImage, u"g.png,w=0", u"w", 1, Largest},
        {K::clsImage, u"g.png,w=800,h=6e2", u"h", 1, Largest},
        {K::clsImage, u"g.png,h=-600", u"h", 1, Largest},
        // The first fault in the order NoData, Index, w, h is named.
        {K::clsImage, u"g.png,h=x,Index=y", u"Index", 1, Largest},
        // Taken: the largest index, a flag alone or 0, blanks around a number, hexadecimal,
        // and w and h of another switch, which are not its sub-parameters.
        {K::clsScope, u"s.csv,Index=2147483647", u""},
        {K::clsAll, u"d.jxs,NoData,Index= 3 ", u""},
        {K::clsAll, u"d.jxs,NoData=0", u""},
        {K::clsImage, u"g.png,w=$20,h=0x10", u""},
        {K::clsScope, u"s.csv,w=abc,h=0", u""},
    };
    for (const TCase &c : cases) {
        const TCommandLineSaveParams params = Read(c.Value, c.Kind);
        if (WideString(c.Key).empty()) {
            EXPECT_FALSE(params.Fault) << WideToUtf8(c.Value);
            continue;
        }
        ASSERT_TRUE(params.Fault) << WideToUtf8(c.Value);
        EXPECT_EQ(params.Fault->Key, c.Key) << WideToUtf8(c.Value);
        EXPECT_EQ(params.Fault->Min, c.Min) << WideToUtf8(c.Value);
        EXPECT_EQ(params.Fault->Max, c.Max) << WideToUtf8(c.Value);
    }
    const TCommandLineSaveParams taken = Read(u"d.jxs,NoData=0,Index=2147483647,w=$20,h=0x10");
    EXPECT_FALSE(taken.NoData);
    EXPECT_EQ(taken.Index, 2147483646);
    EXPECT_EQ(taken.Width, 32);
    EXPECT_EQ(taken.Height, 16);
}

// The largest picture: a side the painter reaches, and the pixels of the memory bound; a
// picture of 20000 x 20000 is made.
TEST(CommandLineSaveRulesTest, TakesPictureSizesWithinTheBound)
{
    struct TCase
    {
        std::int64_t Width, Height;
        bool Allowed;
    };
    const TCase cases[] = {
        {1, 1, true},
        {20000, 20000, true},
        {32768, 1, false},
        {1, 32768, false},
        {60000, 60000, false},
        {32767, 32767, false},
        {0, 600, false},
        {800, -1, false},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(IsGraphImageSizeAllowed(c.Width, c.Height), c.Allowed)
            << c.Width << " x " << c.Height;
    }
}

// The saves of a command line refused for their values alone, each on the line the program
// reports, in the order the saves are carried out; the other items and the saves that go on
// are not named.
TEST(CommandLineSaveRulesTest, NamesTheSavesOfACommandLineRefusedForTheirValues)
{
    test::FillTextTablesFromCatalogue();
    const std::vector<WideString> refusals =
        CommandLineSaveRefusals({u"-d",
                                 u"desk.jxs",
                                 u"-SaveImg",
                                 u"g.png,Index=1,w=60000,h=60000",
                                 u"-savescp",
                                 u"s.csv,Index=abc",
                                 u"-SaveImg",
                                 u"g.xyz",
                                 u"-SaveScp",
                                 u"t.csv,Index=2",
                                 u"-SaveAll",
                                 u"d.jxs,NoData=2",
                                 u"-SaveImg"},
                                u"jxs");
    const std::vector<WideString> expected{
        u"The value of NoData is not a whole number from 0 to 1, so this was not saved: "
        u"-SaveAll d.jxs,NoData=2",
        u"The value of Index is not a whole number from 1 to 2147483647, so this was not saved: "
        u"-SaveScp s.csv,Index=abc",
        GraphImageSizeMessage(60000, 60000) + u" -SaveImg g.png,Index=1,w=60000,h=60000",
        u"The value of the save switch names no file it can save: -SaveImg g.xyz",
    };
    EXPECT_EQ(refusals, expected);
    EXPECT_EQ(CommandLineSaveRefusals({u"-SaveImg", u"g.png,w=20000,h=20000"}, u"jxs"),
              std::vector<WideString>{});
}

} // namespace
} // namespace kelvara
