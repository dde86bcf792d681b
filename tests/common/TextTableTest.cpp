#include "common/TextTable.h"

#include "common/EmbeddedTexts.h"
#include "common/TextCatalogue.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TJXIDWideStrings, FirstEntryWins)
{
    TJXIDWideStrings table;
    EXPECT_EQ(table.GetItem(5), u"");
    table.AddItem(5, u"first");
    table.AddItem(6, u"other");
    table.AddItem(5, u"second");
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.GetItem(5), u"first");
    EXPECT_EQ(table.GetItem(6), u"other");
    EXPECT_EQ(table.GetItem(7), u"");
}

TEST(NewTexts, LinesAndTheirFaults)
{
    const std::u16string_view lines =
        u"// Add entries below: NAME = $00180000; // 'wording'\r\n"
        u"  JXID_A = $00180001; // 'Plain text'\r\n"
        u"  JXID_B = $00180002; // 'It''s quoted'\n"
        u"  JXID_C = $00180003; // 'Fourier transform'  or JXID_FFT?\r"
        u"  JXID_D = $00180004; // 'single\n"
        u"  JXID_E = $0018ZZZZ; // 'not hexadecimal'\r\n"
        u"  JXID_F = 00180006; // 'no dollar'\r\n"
        u"  JXID_G = $00180007 // 'no semicolon'\r\n"
        u"  JXID_H = $00180008; // no quote\r\n"
        u"  JXID_I = $00180009; // ''\r\n"
        u"  JXID_A = $00180001; // 'Later duplicate'\r\n"
        u"  JXID_J = $0018000A; // 'x'";
    TJXIDWideStrings ui;
    TJXIDWideStrings english;
    ui.AddItem(0x180003, u"From the resource file");
    LoadNewTextsFrom(lines, ui, english);

    EXPECT_EQ(ui.GetItem(0x180000), u"wording");
    EXPECT_EQ(ui.GetItem(0x180001), u"Plain text");
    EXPECT_EQ(ui.GetItem(0x180002), u"It''s quoted");
    EXPECT_EQ(ui.GetItem(0x180003), u"From the resource file");
    EXPECT_EQ(english.GetItem(0x180003), u"Fourier transform");
    EXPECT_EQ(ui.GetItem(0x180004), u"");
    EXPECT_EQ(ui.GetItem(0x180009), u"");
    EXPECT_EQ(ui.GetItem(0x18000A), u"x");
    // Entries: the comment line, A, B, C, D (empty), I (empty), the duplicate A, J.
    EXPECT_EQ(english.Count(), 8u);
    EXPECT_EQ(ui.Count(), 9u);
}

TEST(NewTexts, CompiledResource)
{
    TJXIDWideStrings ui;
    TJXIDWideStrings english;
    LoadNewTexts(ui, english);
    EXPECT_EQ(english.GetItem(0x180002), u"Demo mains source");
    EXPECT_EQ(ui.GetItem(0x180002), u"Demo mains source");
    EXPECT_EQ(english.Count(), 1u);
}

class FileFiltersTest : public ::testing::Test
{
protected:
    ~FileFiltersTest() override { UITexts = TJXIDWideStrings(); }
};

TEST_F(FileFiltersTest, BuiltFromTheTexts)
{
    UITexts = TJXIDWideStrings();
    BuildFileFilters();
    EXPECT_EQ(FileFilterIndex, u" (*.jxidx) | *.jxidx");
    EXPECT_EQ(FileFilterA, u" (*.) | *.");

    const std::pair<std::uint32_t, std::u16string_view> texts[] = {
        {0x100002, u"Own"},
        {0x100008, u"Settings"},
        {0x100009, u"s"},
        {0x10021E, u"Every"},
        {0x100251, u"o"},
        {0x100252, u"Objects"},
        {0x100352, u"Templates"},
        {0x100353, u"t"},
        {0x100462, u"Indexes"},
    };
    for (const auto &[id, text] : texts) {
        UITexts.AddItem(id, text);
    }
    BuildFileFilters();
    EXPECT_EQ(FileFilterA, u"Settings (*.s) | *.s");
    EXPECT_EQ(FileFilterB, u"Objects (*.o) | *.o");
    EXPECT_EQ(FileFilterIndex, u"Indexes (*.jxidx) | *.jxidx");
    EXPECT_EQ(FileFilterC, u"Templates (*.t) | *.t");
    EXPECT_EQ(FileFilterAll, u"Own (*.s, *.o, *.t, *.jxidx) | *.s;*.o;*.t;*.jxidx");
    EXPECT_EQ(FileFilterAllDorvik,
              u"Every (*.s, *.o, *.t, *.jxidx, *.DAT, *.SET)| *.s;*.o;*.t;*.jxidx;*.DAT;*.SET");
}

TEST(TextCatalogue, LanguagesAndEscapes)
{
    const std::string_view catalogue = "# comment\n"
                                       "[1033]\n"
                                       "0x00100001 =  Open \\\"x\\\" \n"
                                       "0x00100002 = Line\\r\\nbreak\r\n"
                                       "\n"
                                       "[1031]\n"
                                       "0x00100001 = \xC3\x96"
                                       "ffnen\n";
    // An escape that is not known fails; a line without "=" fails.
    TJXIDWideStrings english;
    EXPECT_THROW(AddCatalogueTexts(catalogue, 1033, english), EConvertError);

    const std::string_view good = "# comment\n"
                                  "[1033]\n"
                                  "0x00100001 =  Open \\\\x \n"
                                  "0x00100002 = Line\\r\\nbreak\r\n"
                                  "\n"
                                  "[1031]\n"
                                  "0x00100001 = \xC3\x96"
                                  "ffnen\n";
    TJXIDWideStrings en;
    AddCatalogueTexts(good, 1033, en);
    EXPECT_EQ(en.Count(), 2u);
    EXPECT_EQ(en.GetItem(0x100001), u"Open \\x");
    EXPECT_EQ(en.GetItem(0x100002), u"Line\r\nbreak");
    TJXIDWideStrings de;
    AddCatalogueTexts(good, 1031, de);
    EXPECT_EQ(de.GetItem(0x100001), u"\u00D6ffnen");
    EXPECT_THROW(AddCatalogueTexts("[1033]\nno equals\n", 1033, en), EConvertError);
    EXPECT_THROW(AddCatalogueTexts("[x]\n", 1033, en), EConvertError);
}

TEST(TextCatalogue, CompiledCatalogueReads)
{
    TJXIDWideStrings english;
    AddCatalogueTexts(TextCatalogueResource(), 1033, english);
    EXPECT_EQ(english.GetItem(0x409), u"English");
    EXPECT_FALSE(english.GetItem(0x100002).empty());
    EXPECT_FALSE(english.GetItem(0x100009).empty());
}

} // namespace
} // namespace kelvara
