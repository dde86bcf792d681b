/*
 * Loads the look of the meters from the name stored in the ini file, which may be a built-in
 * preset or a user's stored scheme. Store replaces the ini file, LoadMeterLook copies the chosen
 * look into the current settings, and Look turns settings into text for comparing. The presets are
 * shared by the program, so the fixture builds them anew for each test.
 */
#include "ui/settings/MeterLook.h"

#include "common/AppIni.h"
#include "common/ComponentRoutines.h"
#include "display/meters/TMeterSettings.h"
#include "support/TemporaryFolder.h"
#include "ui/settings/SchemeStorage.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

class MeterLookTest : public ::testing::Test
{
protected:
    // Freeing before creating drops presets that may exist already, and the empty ini file keeps a
    // choice from an earlier test out of this one.
    MeterLookTest()
    {
        FreeMeterSettingsPresets();
        CreateMeterSettingsPresets();
        Store("");
    }
    // The ini is let go here while the folder still exists, since members are destroyed after this
    // body has run.
    ~MeterLookTest() override
    {
        FinalizeAppIni();
        FreeMeterSettingsPresets();
    }

    void Store(const std::string &text)
    {
        FinalizeAppIni();
        testing::TTemporaryFolder::WriteFile(Folder.Path() / "Kelvara.ini", text);
        SetAppIniFileName((Folder.Path() / "Kelvara.ini").u16string());
    }

    // Comparing the stored form covers everything that would be written for a scheme, without
    // listing its properties.
    static WideString Look(const TMeterSettings &settings) { return ComponentToHex(settings); }

    testing::TTemporaryFolder Folder;
};

TEST_F(MeterLookTest, StartUpTakesTheChosenPresetOrStoredScheme)
{
    // If Ocean were already the current look, the comparison after loading would pass without a
    // load, so the test stops here in that case.
    ASSERT_NE(Look(*MeterSettingsPreset(u"Ocean")), Look(*CurrentMeterSettings()));
    Store("[MeterAppearance]\nSchemeUsed=Ocean\n");
    EXPECT_EQ(ReadMeterLookName(), u"Ocean");
    LoadMeterLook();
    EXPECT_EQ(Look(*CurrentMeterSettings()), Look(*MeterSettingsPreset(u"Ocean")));

    // A stored scheme of the chosen name wins; an unknown name changes nothing.
    TMeterSettings mine;
    // A preset with another background matches no built-in look, so only the text stored under
    // Mine can give it.
    mine.Assign(*MeterSettingsPreset(u"Forest"));
    mine.SetBackGroundColor(static_cast<TColor>(0x123456));
    Store("[MeterAppearance]\nSchemeUsed=Mine\n[MeterSchemes]\nMine=" +
          WideToUtf8(ComponentToHex(mine)) + "\n");
    LoadMeterLook();
    EXPECT_EQ(Look(*CurrentMeterSettings()), Look(mine));
    Store("[MeterAppearance]\nSchemeUsed=Nowhere\n");
    LoadMeterLook();
    EXPECT_EQ(Look(*CurrentMeterSettings()), Look(mine));
}

TEST_F(MeterLookTest, WritingTheNameStoresAndLoadsIt)
{
    // Writing the name also applies it: the current look is Fog without a call to LoadMeterLook.
    WriteMeterLookName(u"Fog");
    EXPECT_EQ(ReadMeterLookName(), u"Fog");
    EXPECT_EQ(Look(*CurrentMeterSettings()), Look(*MeterSettingsPreset(u"Fog")));
    TMeterSettings scheme;
    // Preset names are case-sensitive, and an unknown one is reported by the result.
    EXPECT_FALSE(AssignMeterPreset(scheme, u"fog"));
    EXPECT_TRUE(AssignMeterPreset(scheme, u"Bordeaux"));
    EXPECT_EQ(Look(scheme), Look(*MeterSettingsPreset(u"Bordeaux")));
}

} // namespace
} // namespace kelvara
