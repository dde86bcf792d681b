/*
 * Drives the toolbar size pages of the instrument and the generator and follows a size from the
 * ini onto the page, through the apply callback and back into the ini. The last test needs no page
 * and checks how the stored icon sizes are read at start-up. The sizes in use are program-wide, so
 * tests that change them set them again at the end.
 */
#include "ui/settings/ui/TToolbarSizeFrame.h"

#include "ui/base/TJxImageList.h"
#include "ui/settings/SettingsReaders.h"
#include "ui/settings/ui/SettingsPageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

#include <tuple>
#include <vector>

namespace kelvara {
namespace {

using TToolbarSizeFrameTest = testing::TSettingsPageTest;

// OK has to do two things with the new text size: write it to the ini and make it the size in use.
TEST_F(TToolbarSizeFrameTest, LoadsShowsAndSavesTheInstrumentSizes)
{
    auto &page = Show<TToolbarSizeInstrumentFrame>(
        "TToolbarSizeInstrumentFrame",
        u"[Toolbars]\nInstrument toolbar icon size=40\nInstrument toolbar text size=120\n"
        u"InstrumentShowQuickSetup=0\n");
    EXPECT_EQ(page.GetHelpContext(), 802);
    EXPECT_EQ(page.cbIconSize->currentText(), "40") << "a size not listed stands as text";
    EXPECT_EQ(page.seTextSize->value(), 120);
    EXPECT_FALSE(page.chkShowQuickSetup->isChecked());
    EXPECT_FALSE(page.GetModified());
    EXPECT_FALSE(Window.btApply->isEnabled());

    page.chkShowQuickSetup->setChecked(true);
    page.seTextSize->setValue(150);
    EXPECT_TRUE(page.GetModified());
    EXPECT_TRUE(Window.btApply->isEnabled());
    Window.btOK->click();
    // The icon size was not touched and must survive the saving, although 40 is not in the list.
    EXPECT_EQ(Ini.ReadInteger(u"Toolbars", u"Instrument toolbar icon size", 0), 40);
    EXPECT_EQ(Ini.ReadInteger(u"Toolbars", u"Instrument toolbar text size", 0), 150);
    EXPECT_TRUE(Ini.ReadBool(u"Toolbars", u"InstrumentShowQuickSetup", false));
    EXPECT_EQ(GetInstrumentToolbarTextSize(), 150) << "docks built later use it";
    // Keeps the 150 from reaching the tests that follow.
    SetInstrumentToolbarTextSize(110);
}

TEST_F(TToolbarSizeFrameTest, AnIconSizeTheProgramDoesNotTakeIsNeitherAppliedNorSaved)
{
    auto &page = Show<TToolbarSizeGeneratorFrame>("TToolbarSizeGeneratorFrame", u"");
    EXPECT_EQ(page.GetHelpContext(), 1106);
    std::vector<std::tuple<std::int32_t, std::int32_t>> applied;
    Window.OnFrameApply = [&](TSettingsWindow &, TSettingsFrame &frame) {
        auto &sizes = dynamic_cast<TToolbarSizeFrame &>(frame);
        applied.emplace_back(sizes.CurrentIconSize(), sizes.CurrentTextSize());
    };
    EXPECT_EQ(page.cbIconSize->currentText(), "24");
    // One text that is no number, one size too small and one too large.
    for (const char *text : {"big", "4", "300"}) {
        SCOPED_TRACE(text);
        page.cbIconSize->setEditText(QString::fromLatin1(text));
        EXPECT_FALSE(page.GetCanApply());
        // An unusable size does not count as a change either.
        EXPECT_FALSE(page.GetModified());
    }
    page.seTextSize->setValue(150);
    EXPECT_TRUE(page.GetModified());
    EXPECT_FALSE(page.GetCanApply()) << "no usable icon size, nothing to apply";
    page.Apply();
    // Calling Apply() directly still reaches the callback, and the 24 from before stands in for
    // the "300" in the box.
    ASSERT_EQ(applied.size(), 1U);
    EXPECT_EQ(applied.back(), std::make_tuple(24, 150)) << "the previous icon size";

    Window.btOK->click();
    // Only the usable half is saved: the text size is written and the icon size gets no entry.
    EXPECT_FALSE(Ini.ValueExists(u"Toolbars", u"Generator toolbar icon size"));
    EXPECT_EQ(Ini.ReadInteger(u"Toolbars", u"Generator toolbar text size", 0), 150);
    EXPECT_EQ(GetGeneratorToolbarTextSize(), 150);
    SetGeneratorToolbarTextSize(100);
}

TEST_F(TToolbarSizeFrameTest, CancelAndResetGoBackToTheLoadedAndDefaultSizes)
{
    auto &page = Show<TToolbarSizeInstrumentFrame>(
        "TToolbarSizeInstrumentFrame", u"[Toolbars]\nInstrument toolbar icon size=48\n");
    std::vector<std::tuple<std::int32_t, std::int32_t, bool>> applied;
    Window.OnFrameApply = [&](TSettingsWindow &, TSettingsFrame &frame) {
        auto &sizes = dynamic_cast<TToolbarSizeInstrumentFrame &>(frame);
        applied.emplace_back(sizes.CurrentIconSize(), sizes.CurrentTextSize(), sizes.CurrentShowQuickSetup());
    };
    page.cbIconSize->setEditText(QStringLiteral("32"));
    page.seTextSize->setValue(150);
    Window.btApply->click();
    ASSERT_EQ(applied.size(), 1U);
    EXPECT_EQ(applied.back(), std::make_tuple(32, 150, true));

    page.Cancel();
    EXPECT_EQ(page.cbIconSize->currentText(), "48");
    // The ini names no text size, so Cancel goes back to 100.
    EXPECT_EQ(page.seTextSize->value(), 100);
    // The second call comes from Cancel, which has to undo the sizes already applied.
    ASSERT_EQ(applied.size(), 2U);
    EXPECT_EQ(applied.back(), std::make_tuple(48, 100, true));

    // Reset shows the defaults and marks the page modified; nothing is written before OK.
    page.Reset();
    EXPECT_EQ(page.cbIconSize->currentText(), "24");
    EXPECT_EQ(page.seTextSize->value(), 100);
    EXPECT_TRUE(page.chkShowQuickSetup->isChecked());
    EXPECT_TRUE(page.GetModified());
    // The page shows 24 while the ini still holds 48.
    EXPECT_EQ(Ini.ReadInteger(u"Toolbars", u"Instrument toolbar icon size", 0), 48);
}

TEST_F(TToolbarSizeFrameTest, StartUpTakesStoredIconSizesTheProgramCanShow)
{
    // 40 is taken as stored; 2 and 999 are out of range and give 24.
    for (const auto &[stored, expected] :
         std::vector<std::pair<const char16_t *, std::int32_t>>{{u"", 24}, {u"40", 40}, {u"2", 24}, {u"999", 24}}) {
        SCOPED_TRACE(QString::fromStdU16String(stored).toStdString());
        {
            // The inner block lets go of the ini before ReadToolbarSizes() runs, with the text
            // already written out by UpdateFile().
            TAppIniUse use;
            use.Ini().SetText(WideString(u"[Toolbars]\nInstrument toolbar icon size=") + stored
                              + u"\nGenerator toolbar icon size=" + stored + u"\n");
            use.Ini().UpdateFile();
        }
        ReadToolbarSizes();
        // Width is checked on one family and height on the other.
        EXPECT_EQ(InstrumentToolbarImageLists().Width(), expected);
        EXPECT_EQ(GeneratorToolbarImageLists().Height(), expected);
    }
    // The last round leaves both families at 24, so a fixed size is set for later tests.
    SetInstrumentToolbarIconSize(16);
    SetGeneratorToolbarIconSize(16);
}

} // namespace
} // namespace kelvara
