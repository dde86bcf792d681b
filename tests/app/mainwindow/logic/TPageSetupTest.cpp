/*
 * Checks how a page setup is copied, stored in an ini file and read back, and how printing uses
 * it: the rectangle left inside the margins, the list of pages to print and the proposed name of
 * the print file. Margins are whole hundredths of a millimetre, so the default of 2500 is 25 mm.
 */
#include "app/mainwindow/logic/TPageSetup.h"

#include "common/ComponentRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// Neither a page setup nor a set of dialog values, so there is no conversion to or from it. Its
// class name turns up in the error text checked below.
class TOtherObject : public TObject
{};

TEST(PageSetupTest, AssignCopiesTheMarginsButNeverTheOrientation)
{
    TPageSetup source;
    source.MarginLeft = 1;
    source.MarginTop = 2;
    source.MarginRight = 3;
    source.MarginBottom = 4;
    // Differs from the portrait that a new setup starts with, so an orientation copied by mistake
    // would show in dest.
    source.Orientation = TPrinterOrientation::poLandscape;
    TPageSetup dest;
    dest.Assign(source);
    EXPECT_EQ(dest.MarginLeft, 1);
    EXPECT_EQ(dest.MarginBottom, 4);
    EXPECT_EQ(dest.Orientation, TPrinterOrientation::poPortrait);

    TPageSetupDialogValues dialog;
    source.AssignTo(dialog);
    EXPECT_EQ(dialog.MarginTop, 2);
    EXPECT_EQ(dialog.MarginRight, 3);
    // Changed after AssignTo, so that dest can get 900 only from the dialog values and not from
    // the earlier copy, which left 1 there.
    dialog.MarginLeft = 900;
    dest.Assign(dialog);
    EXPECT_EQ(dest.MarginLeft, 900);
    EXPECT_EQ(dest.Orientation, TPrinterOrientation::poPortrait);

    TOtherObject other;
    EXPECT_THROW(dest.Assign(other), EConvertError);
    EXPECT_THROW(dest.AssignTo(other), EConvertError);
    // Looks at the text alone. If nothing were thrown this block would pass in silence, but the
    // EXPECT_THROW on the same call catches that.
    try {
        dest.Assign(other);
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TOtherObject to a TPageSetup");
    }
}

TEST(PageSetupTest, StoredSetupsRoundTripAndDamagedOnesKeepTheDefaults)
{
    TMemIniFile ini;
    // Nothing stored: landscape with 25 mm margins.
    EXPECT_EQ(ReadStoredPageSetup(ini), nullptr);
    EXPECT_EQ(StoredPageSetupOrDefault(ini)->Orientation, TPrinterOrientation::poLandscape);
    EXPECT_EQ(StoredPageSetupOrDefault(ini)->MarginTop, 2500);

    TPageSetup setup;
    // Four different margins, none equal to the default, so a swapped or skipped one shows after
    // reading.
    setup.MarginLeft = 1000;
    setup.MarginTop = 1100;
    setup.MarginRight = 1200;
    setup.MarginBottom = 1300;
    setup.Orientation = TPrinterOrientation::poPortrait;
    StorePageSetup(ini, setup);
    EXPECT_EQ(ini.ReadString(u"Printing", u"Page setup", u""), ComponentToHex(setup));
    const std::unique_ptr<TPageSetup> read = StoredPageSetupOrDefault(ini);
    EXPECT_EQ((std::vector<std::int32_t>{
                  read->MarginLeft, read->MarginTop, read->MarginRight, read->MarginBottom}),
              (std::vector<std::int32_t>{1000, 1100, 1200, 1300}));
    EXPECT_EQ(read->Orientation, TPrinterOrientation::poPortrait);

    for (const std::u16string_view damaged : {u"zz", u"4B5650", u"4B56505302", u"12345678"}) {
        SCOPED_TRACE(std::string(damaged.begin(), damaged.end()));
        ini.WriteString(u"Printing", u"Page setup", damaged);
        const std::unique_ptr<TPageSetup> stored = ReadStoredPageSetup(ini);
        // A null result is kept for an ini without a stored setup. A damaged entry still gives an
        // object, with the portrait of a new setup and not the landscape used when nothing is
        // stored.
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->MarginLeft, 2500);
        EXPECT_EQ(stored->MarginBottom, 2500);
        EXPECT_EQ(stored->Orientation, TPrinterOrientation::poPortrait);
    }
    // Read up to a damage: the margins before it stay read.
    const WideString good = ComponentToHex(setup);
    // Two hex digits make one byte, so this cuts off the last 10 bytes. The left margin comes
    // before the cut and is read as 1000, not as the default 2500.
    ini.WriteString(u"Printing", u"Page setup", good.substr(0, good.size() - 20));
    EXPECT_EQ(ReadStoredPageSetup(ini)->MarginLeft, 1000);
}

TEST(PageSetupTest, PrintableRectangles)
{
    struct TCase
    {
        TRect Page;
        std::int32_t Dpi;
        std::int32_t Margin;
        TRect Expected;
    } const cases[] = {
        // A4 at 600 dpi with 25 mm: 590.55 pixels round to 591.
        {{0, 0, 4960, 7016}, 600, 2500, {591, 591, 4369, 6425}},
        // Halves round to even: 0.5 pixel to 0, 1.5 pixels to 2.
        {{0, 0, 100, 100}, 10, 127, {0, 0, 100, 100}},
        {{0, 0, 100, 100}, 10, 381, {2, 2, 98, 98}},
        {{10, 20, 110, 120}, 100, 127, {15, 25, 105, 115}},
        // Margins wider than the page leave an inverted rectangle: no room.
        {{0, 0, 100, 100}, 600, 2500, {591, 591, -491, -491}},
    };
    for (const TCase &c : cases) {
        TPageSetup setup;
        setup.MarginLeft = setup.MarginTop = setup.MarginRight = setup.MarginBottom = c.Margin;
        // Pixels are margin * dpi / 2540, as an inch has 2540 hundredths of a millimetre: 381 * 10
        // / 2540 = 1.5. The result is added to the left and top edges and taken from the right and
        // bottom ones, so a page that starts at 10, 20 keeps its offset.
        const TRect r = PrintableRect(c.Page, c.Dpi, c.Dpi, setup);
        EXPECT_EQ((std::vector<std::int32_t>{r.Left, r.Top, r.Right, r.Bottom}),
                  (std::vector<std::int32_t>{
                      c.Expected.Left, c.Expected.Top, c.Expected.Right, c.Expected.Bottom}))
            << c.Dpi << " dpi, margin " << c.Margin;
    }
    TPageSetup setup;
    EXPECT_TRUE(HasPrintableRoom(PrintableRect({0, 0, 4960, 7016}, 600, 600, setup)));
    EXPECT_FALSE(HasPrintableRoom(PrintableRect({0, 0, 100, 100}, 600, 600, setup)));
    // The largest 32-bit value puts the left edge far beyond the right one at 18500, and that must
    // count as no room.
    setup.MarginLeft = 2147483647;
    EXPECT_FALSE(HasPrintableRoom(PrintableRectHiMetric({0, 0, 21000, 29700}, setup)));
    setup.MarginLeft = 1000;
    // The page is already in the unit of the margins, so nothing is scaled or rounded: 21000 -
    // 2500 = 18500.
    const TRect hiMetric = PrintableRectHiMetric({0, 0, 21000, 29700}, setup);
    EXPECT_EQ(hiMetric.Left, 1000);
    EXPECT_EQ(hiMetric.Right, 18500);
    EXPECT_EQ(hiMetric.Bottom, 27200);
}

TEST(PageSetupTest, PrintPlans)
{
    using P = std::vector<TPrintPage>;
    // Page numbers count from 1 and the planned pages from 0, so 2 to 3 gives 1 and 2. The flag is
    // true while another page follows. An end before the start gives an empty plan, and a start of
    // 0 counts as 1.
    EXPECT_EQ(PrintPlan(2, 3), (P{{1, true}, {2, false}}));
    EXPECT_EQ(PrintPlan(1, 1), (P{{0, false}}));
    EXPECT_EQ(PrintPlan(1, 3), (P{{0, true}, {1, true}, {2, false}}));
    EXPECT_EQ(PrintPlan(1, 0), P{});
    EXPECT_EQ(PrintPlan(0, 1), (P{{0, false}}));
}

TEST(PageSetupTest, TheProposedPrintFileIsNamedAfterTheDesktop)
{
    struct TCase
    {
        std::u16string_view Desktop;
        std::u16string_view Folder;
        std::u16string_view File;
    };
    const TCase cases[] = {
        {u"/data/setups/bench.jxs", u"/home/u/Documents", u"/home/u/Documents/bench.pdf"},
        {u"", u"/home/u/Documents/", u"/home/u/Documents/Kelvara.pdf"},
        // Only the last extension goes; dots in folders stay where they are.
        {u"/data/v1.2/run.old.jxs", u"/docs", u"/docs/run.old.pdf"},
        {u"/data/v1.2/bench", u"/docs", u"/docs/bench.pdf"},
        {u"/data/.hidden", u"/docs", u"/docs/.hidden.pdf"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(WideString(c.Desktop)));
        // An empty desktop name falls back to a fixed file name, a slash at the end of the folder
        // is not doubled, and a dot that begins the name starts no extension.
        EXPECT_EQ(ProposedPrintFileName(c.Desktop, c.Folder), c.File);
    }
}

} // namespace
} // namespace kelvara
