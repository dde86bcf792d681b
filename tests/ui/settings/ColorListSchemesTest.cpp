/*
 * Loads colour lists for channels and sources into the program's colour pools, following the
 * scheme names stored in the ini file. UseIni puts a new file in place, ApplyStoredColors resolves
 * the chosen name and fills the pool, and the tests compare the pool's text. The pools and the ini
 * file are shared by the whole program, so the fixture puts them back after each test. The last
 * tests cover writing choices and the general reader for named schemes.
 */
#include "ui/settings/ColorListSchemes.h"

#include "common/AppIni.h"
#include "instruments/hw/ChannelColorPool.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/TemporaryFolder.h"
#include "ui/settings/SchemeStorage.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

// Expected both when no choice is stored and when the chosen name is unknown.
const char16_t *const DarkChannels = u"$00FF00;$FFFF00;$00FFFF;$0000FF;$4080FF;$FF8080;$C0C0C0;"
                                     u"$C080FF;$80FF00;$FFFF80;$80FFFF;$FF00FF";

class ColorListSchemesTest : public ::testing::Test
{
protected:
    void SetUp() override { FSavedChannels = ChannelColorPool().ColorsString(); }
    // The channel pool gets its saved colours back, while the graph pool is freed, so no colours
    // from a test carry over in it.
    void TearDown() override
    {
        ChannelColorPool().SetColorsString(FSavedChannels);
        FreeGraphColorPool();
        FinalizeAppIni();
    }
    // The ini in use is let go before the file is replaced, so the next access reads the new text
    // and not values held from the old one.
    void UseIni(const std::string &text)
    {
        FinalizeAppIni();
        const auto path = FFolder / "Kelvara.ini";
        TTemporaryFolder::WriteFile(path, text);
        SetAppIniFileName(Utf8ToWide(path.string()));
    }

    TTemporaryFolder FFolder;
    WideString FSavedChannels;
};

TEST_F(ColorListSchemesTest, StoredChoiceGivesTheProgramPoolItsColours)
{
    struct TCase
    {
        const char *Ini;
        const char16_t *Channels;
    };
    // A name is looked up among the stored schemes first, then among the presets, and falls back
    // to the first preset. In the working copy's name the escape \x7F ends by itself, because the
    // U after it is no hexadecimal digit.
    const TCase cases[] = {
        {"", DarkChannels},
        {"[Schemes]\nChannelColors=Automotive\n",
         u"$0000FF;$00FFFF;$00FF00;$FFFF00;$FF8000;$0080FF"},
        // The working copy stored at the last session.
        {"[Schemes]\nChannelColors=\x7FUnsaved\n[Schemes.ChannelColors]\n\x7FUnsaved=$010203;$"
         "040506\n",
         u"$010203;$040506"},
        {"[Schemes]\nChannelColors=Mine\n[Schemes.ChannelColors]\nMine=$0000FF\n", u"$0000FF"},
        // A stored value under the first preset's name overrides it; an unknown name gives it.
        {"[Schemes]\nChannelColors=Dark\n[Schemes.ChannelColors]\nDark=$111111\n", u"$111111"},
        {"[Schemes]\nChannelColors=Gone\n", DarkChannels},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ini);
        UseIni(c.Ini);
        // A colour that no case expects, so a call that left the pool alone could not pass.
        ChannelColorPool().SetColorsString(u"$ABCDEF");
        ApplyStoredColors(ChannelColorList());
        EXPECT_EQ(ChannelColorPool().ColorsString(), c.Channels);
    }
}

TEST_F(ColorListSchemesTest, SourceColoursFollowTheirOwnChoiceAndADamagedTextKeepsThePool)
{
    UseIni("[Schemes]\nSourceColors=Light\n");
    ApplyStoredColors(SourceColorList());
    EXPECT_EQ(GraphColorPool().ColorsString(),
              u"$800080;$FF0000;$004000;$004080;$404080;$404000;$004040;$400080");
    // The x makes the list invalid as a whole. Even the readable $12 before it is not taken, and
    // the pool still starts with the first colour of Light from the step above.
    UseIni("[Schemes]\nSourceColors=Bad\n[Schemes.SourceColors]\nBad=$12;x\n");
    ApplyStoredColors(SourceColorList());
    EXPECT_EQ(GraphColorPool().ColorsString().substr(0, 7), u"$800080");
}

TEST_F(ColorListSchemesTest, WrittenNamesAndChoicesReachTheFile)
{
    UseIni("");
    WriteColorSchemeName(ChannelColorList(), u"Light");
    WriteSchemeChoice(u"Look", u"Uses", u"Mine");
    // The name is fetched before the ini is let go, since it is needed to open the same file
    // again. Reading after that shows what reached the disk, not what was in memory.
    const WideString fileName = GetAppIniFileName();
    FinalizeAppIni();
    SetAppIniFileName(fileName);
    EXPECT_EQ(ReadColorSchemeName(ChannelColorList()), u"Light");
    // Nothing was written for the sources, so they keep their default; the two lists have separate
    // keys.
    EXPECT_EQ(ReadColorSchemeName(SourceColorList()), u"Dark");
    TMemIniFile onDisk(fileName);
    EXPECT_EQ(onDisk.ReadString(u"Look", u"Uses", u""), u"Mine");
}

TEST_F(ColorListSchemesTest, ASchemeChoiceIsReadIntoTheObjectWhenItIsStored)
{
    UseIni("[Look]\nUses=Mine\nOther=Paper\n[LookSchemes]\nMine=ABCD\n");
    WideString read;
    // Copies the text, because the view it receives need not outlive the call.
    const auto reader = [&read](std::u16string_view text) { read = text; };
    // An empty result means that the reader was given the stored text: Uses names Mine, and Mine
    // holds ABCD. Otherwise the name comes back for the caller to resolve: Paper has no stored
    // text, a null reader cannot take one, and a missing key gives the default Night.
    EXPECT_EQ(ReadSchemeChoice(reader, u"Look", u"LookSchemes", u"Uses", u"Night"), u"");
    EXPECT_EQ(read, u"ABCD");
    EXPECT_EQ(ReadSchemeChoice(reader, u"Look", u"LookSchemes", u"Other", u"Night"), u"Paper");
    EXPECT_EQ(ReadSchemeChoice(nullptr, u"Look", u"LookSchemes", u"Uses", u"Night"), u"Mine");
    EXPECT_EQ(ReadSchemeChoice(reader, u"Look", u"LookSchemes", u"None", u"Night"), u"Night");
}

} // namespace
} // namespace kelvara
