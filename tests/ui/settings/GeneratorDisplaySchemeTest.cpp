/*
 * Applies the stored colour scheme of the generator display to the program's shared settings and
 * checks that listeners are told. UseIni replaces the ini file, LoadGeneratorDisplayLook reads the
 * chosen name and sets the colours, and the fixture records each announcement through Changed. The
 * shared settings are saved before a test and restored after it.
 */
#include "ui/settings/GeneratorDisplayScheme.h"

#include "common/AppIni.h"
#include "common/ComponentRoutines.h"
#include "generator/display/TGeneratorDisplaySettings.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

class GeneratorDisplaySchemeTest : public ::testing::Test
{
protected:
    // The colours are saved before the handler is added, so FAnnounced starts empty.
    void SetUp() override
    {
        FSaved.Assign(GeneratorDisplaySettings());
        GeneratorDisplaySettingsChanged().Add({this, &GeneratorDisplaySchemeTest::Changed});
    }
    void TearDown() override
    {
        // The handler goes first: restoring the colours is then not recorded, and the shared list
        // keeps no pointer to a fixture that is about to be destroyed.
        GeneratorDisplaySettingsChanged().Remove({this, &GeneratorDisplaySchemeTest::Changed});
        GeneratorDisplaySettings().Assign(FSaved);
        FinalizeAppIni();
    }
    void UseIni(const std::string &text)
    {
        FinalizeAppIni();
        const auto path = FFolder / "Kelvara.ini";
        TTemporaryFolder::WriteFile(path, text);
        SetAppIniFileName(Utf8ToWide(path.string()));
    }
    void Changed(TGeneratorDisplaySettings *settings) { FAnnounced.push_back(settings); }

    TTemporaryFolder FFolder;
    TGeneratorDisplaySettings FSaved;
    std::vector<TGeneratorDisplaySettings *> FAnnounced;
};

TEST_F(GeneratorDisplaySchemeTest, StoredSchemeIsAppliedAndAnnouncedUnknownNamesKeepTheColours)
{
    UseIni("[Schemes]\nGeneratorDisplay=Forest\n");
    EXPECT_EQ(ReadGeneratorDisplayScheme(), u"Forest");
    LoadGeneratorDisplayLook();
    EXPECT_EQ(GeneratorDisplaySettings().LCDColors(), *FindGeneratorDisplayScheme(u"Forest"));
    // One load must announce exactly once. The ASSERT also guards the access to the first element
    // below.
    ASSERT_EQ(FAnnounced.size(), 1u);
    EXPECT_EQ(FAnnounced[0], &GeneratorDisplaySettings());

    // The Forest colours loaded above are still in force, so an empty name has to leave them there
    // and not bring back the default scheme.
    for (const char *stored : {"GeneratorDisplay=forest", "GeneratorDisplay="}) {
        SCOPED_TRACE(stored);
        UseIni(std::string("[Schemes]\n") + stored + "\n");
        LoadGeneratorDisplayLook();
        EXPECT_EQ(GeneratorDisplaySettings().LCDColors(), *FindGeneratorDisplayScheme(u"Forest"));
    }
}

TEST_F(GeneratorDisplaySchemeTest, AUserSchemeOrTheWorkingCopyIsReadFromItsStoredText)
{
    TGeneratorDisplaySettings mine;
    // Two changed colours make this differ from the Night preset, so only the stored text can
    // supply the expected result.
    TLCDColors colors = *FindGeneratorDisplayScheme(u"Night");
    colors.BackGroundColor = 0x123456;
    colors.LCDOnColor = 0x00ABCDEF;
    mine.SetLCDColors(colors);
    // The ini file holds a user scheme as the hexadecimal text of the whole settings object, so
    // the test produces it the same way.
    const std::string text = WideToUtf8(ComponentToHex(mine));
    // The working copy is chosen with U+007F in front of its name.
    for (const std::string key : {"Mine", "\x7FUnsaved"}) {
        SCOPED_TRACE(key);
        // Each round starts from a preset; otherwise the second would find the right colours left
        // over from the first and pass without loading anything.
        GeneratorDisplaySettings().AssignScheme(u"Ocean");
        UseIni("[Schemes]\nGeneratorDisplay=" + key + "\n[Schemes.GeneratorDisplay]\n" + key + "=" +
               text + "\n");
        LoadGeneratorDisplayLook();
        EXPECT_EQ(GeneratorDisplaySettings().LCDColors(), colors);
    }
}

TEST_F(GeneratorDisplaySchemeTest, WritingStoresOnDiskAndApplies)
{
    UseIni("");
    // With no name stored, Ocean is the default.
    EXPECT_EQ(ReadGeneratorDisplayScheme(), u"Ocean");
    WriteGeneratorDisplayScheme(u"Fog");
    EXPECT_EQ(GeneratorDisplaySettings().LCDColors(), *FindGeneratorDisplayScheme(u"Fog"));
    EXPECT_FALSE(FAnnounced.empty());
    // The file is read directly while the ini is still in use, so the write itself must have saved
    // it.
    const std::string text = TTemporaryFolder::ReadFile(FFolder / "Kelvara.ini");
    EXPECT_NE(text.find("GeneratorDisplay=Fog"), std::string::npos) << text;
}

} // namespace
} // namespace kelvara
