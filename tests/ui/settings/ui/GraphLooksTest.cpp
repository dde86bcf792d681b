/*
 * Checks that the stored choices for display, print and image are turned into the looks in use at
 * start-up, and that a newly written display choice takes effect at once. Looks are compared
 * through their hex text, so a match covers the properties that text holds and not just a name.
 */
#include "ui/settings/ui/GraphLooks.h"

#include "common/ComponentRoutines.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/core/TValueCollection.h"
#include "ui/settings/ui/SettingsPageFixture.h"

namespace kelvara {
namespace {

class GraphLooksTest : public testing::TSettingsPageTest
{
protected:
    GraphLooksTest()
    {
        InitializeDisplayGraph();
        SetGlobalAutoDigitCount(true);
    }
    ~GraphLooksTest() override
    {
        SetGlobalAutoDigitCount(true);
        FinalizeDisplayGraph();
    }

    // Replaces the whole ini text and writes it out, so nothing from an earlier case remains.
    static void StoreSettings(std::u16string_view text)
    {
        TAppIniUse use;
        use.Ini().SetText(text);
        use.Ini().UpdateFile();
    }
    // The name must be that of an existing preset, because the result is dereferenced without a
    // check.
    static WideString Preset(std::u16string_view name)
    {
        return ComponentToHex(*GraphScheme(name));
    }
};

TEST_F(GraphLooksTest, StartTakesTheStoredChoicesOfEachLook)
{
    struct TCase
    {
        std::u16string Text;
        const char16_t *Display;
        const char16_t *Print;
        const char16_t *Image;
        bool AutoDigits;
    };
    const WideString arctic = Preset(u"Display: Arctic");
    const TCase cases[] = {
        {u"", u"Display: Night", u"Print standard B/W", u"Image standard", true},
        {u"[GraphAppearance]\nPrintUses=Print standard Color\n[CursorWindow]\nAutoDigitCount=0\n",
         u"Display: Night",
         u"Print standard Color",
         u"Image standard",
         false},
        // A user scheme is read from its stored text; an unknown name keeps the look.
        {u"[GraphAppearance]\nDisplayUses=Mine\nImageUses=Gone\nPrintUses=Display: Fog\n"
         u"[GraphSchemes]\nMine="
             + arctic + u"\n",
         u"Display: Arctic",
         u"Display: Fog",
         u"Image standard",
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Text));
        // The looks are rebuilt for each case. An unknown name keeps the current look, so without
        // this "Gone" would keep whatever the case before had loaded.
        FinalizeDisplayGraph();
        InitializeDisplayGraph();
        SetGlobalAutoDigitCount(true);
        StoreSettings(c.Text);
        LoadStoredGraphLooks();
        // In the last case "Mine" holds Arctic's text, so the display look must equal that preset
        // although its name is different.
        EXPECT_EQ(ComponentToHex(DisplayLooks()), Preset(c.Display));
        EXPECT_EQ(ComponentToHex(PrintLooks()), Preset(c.Print));
        EXPECT_EQ(ComponentToHex(ImageLooks()), Preset(c.Image));
        EXPECT_EQ(GetGlobalAutoDigitCount(), c.AutoDigits);
    }
}

TEST_F(GraphLooksTest, WritingTheDisplayChoiceStoresAndLoadsIt)
{
    StoreSettings(u"");
    EXPECT_EQ(ReadDisplayLookName(), u"Display: Night");
    WriteDisplayLookName(u"Display: Ocean");
    EXPECT_EQ(ReadDisplayLookName(), u"Display: Ocean");
    // Writing the name also loads the look, with no separate call to LoadStoredGraphLooks.
    EXPECT_EQ(ComponentToHex(DisplayLooks()), Preset(u"Display: Ocean"));

    TGraphSettings scheme;
    ASSERT_TRUE(AssignGraphPreset(scheme, u"Display: Bordeaux"));
    EXPECT_EQ(ComponentToHex(scheme), Preset(u"Display: Bordeaux"));
    // The full name with its "Display: " part is required. A failed call returns false and leaves
    // the scheme as it was.
    EXPECT_FALSE(AssignGraphPreset(scheme, u"Bordeaux"));
    EXPECT_EQ(ComponentToHex(scheme), Preset(u"Display: Bordeaux"));
}

} // namespace
} // namespace kelvara
