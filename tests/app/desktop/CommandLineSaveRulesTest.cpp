#include "app/desktop/CommandLineSaveRules.h"

#include "app/startup/TParamStrings.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TCommandLineSaveParams Read(std::u16string_view value)
{
    TSubParams params(u"");
    ReadSaveSubParams(value, params);
    return SaveParamsOf(params);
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
        {K::clsImage, u"g.png,w=0", u"", false, u"", TGraphImageKind::gikPNG},
        {K::clsScope, u",NoData", u"", false, u"", {}},
        {K::clsAll, u"", u"", false, u"", {}},
    };
    for (const TCase &c : cases) {
        const TCommandLineSaveTarget target = CommandLineSaveTarget(c.Kind, Read(c.Value), u"jxs");
        EXPECT_EQ(target.FileName, c.FileName) << WideToUtf8(c.Value);
        EXPECT_EQ(target.ChunkFile, c.ChunkFile) << WideToUtf8(c.Value);
        EXPECT_EQ(target.FormatExtension, c.Format) << WideToUtf8(c.Value);
        EXPECT_EQ(target.Image, c.Image) << WideToUtf8(c.Value);
    }
}

} // namespace
} // namespace kelvara
