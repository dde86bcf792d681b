/*
 * Checks the path from text sources to the texts a user sees: parsing lines into tables of id and
 * text, and building file filters from such a table. Small literal inputs pin down the parsing
 * rules and the faults that raise EConvertError, while the compiled resource and the source
 * catalogue are read whole to check their content. The first entry for an id wins, so the order in
 * which sources are added decides which wording shows. The filter test works on the global
 * UITexts, which has to be filled before BuildFileFilters is called.
 */
#include "common/TextTable.h"

#include "common/EmbeddedTexts.h"
#include "common/TextCatalogue.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

TEST(TJXIDWideStrings, FirstEntryWins)
{
    TJXIDWideStrings table;
    EXPECT_EQ(table.GetItem(5), u"");
    table.AddItem(5, u"first");
    table.AddItem(6, u"other");
    table.AddItem(5, u"second");
    // The second entry for 5 is stored and counted although a lookup by id does not reach it.
    EXPECT_EQ(table.Count(), 3u);
    EXPECT_EQ(table.GetItem(5), u"first");
    EXPECT_EQ(table.GetItem(6), u"other");
    EXPECT_EQ(table.GetItem(7), u"");
}

TEST(NewTexts, LinesAndTheirFaults)
{
    // The input mixes all three line ends, CR LF, LF and CR alone, and its last line has none.
    // Lines E to H each lack one required part and add nothing. D, with its quote left open, and
    // I, with nothing between the quotes, still add an entry with an empty text. What follows the
    // closing quote, as in C, is ignored.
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
    // Adding this entry before the load makes it win in ui, while english still gets the wording
    // from the line. It is also why ui ends with one entry more, 9 against 8.
    ui.AddItem(0x180003, u"From the resource file");
    LoadNewTextsFrom(lines, ui, english);

    EXPECT_EQ(ui.GetItem(0x180000), u"wording");
    EXPECT_EQ(ui.GetItem(0x180001), u"Plain text");
    // The doubled quote is kept as it stands and not folded into one.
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
    EXPECT_EQ(english.GetItem(0x180160), u"Lost blocks");
    // Every constant line of the resource gives one text.
    std::size_t constants = 0;
    const std::string_view resource = NewTextsResource();
    // Counting "= $" finds the constant lines without using the parser under test. The count
    // matches as long as no wording in the resource contains "= $" itself.
    for (std::size_t at = resource.find("= $"); at != std::string_view::npos; at = resource.find("= $", at + 1)) {
        ++constants;
    }
    EXPECT_GE(constants, 3u);
    EXPECT_EQ(english.Count(), constants);
}

class FileFiltersTest : public ::testing::Test
{
protected:
    // The table is global, so it is emptied after the test, even when an assertion has failed, to
    // keep these texts out of later tests.
    ~FileFiltersTest() override { UITexts = TJXIDWideStrings(); }
};

TEST_F(FileFiltersTest, BuiltFromTheTexts)
{
    // With an empty table the captions and the extension of FileFilterA come out empty, whereas
    // jxidx stays, so that extension does not come from the texts.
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
    // The filters are strings put together by this call, so texts added afterwards have no effect
    // until it runs again. 0x100008 supplies the caption "Settings" and 0x100009 the extension
    // "s", which together make "Settings (*.s) | *.s".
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

    // Blanks around a text are trimmed, and the escapes \r and \n become real characters while the
    // line's own end does not. The last literal is split after \x96 because a hexadecimal escape
    // in C++ takes every hexadecimal digit that follows, and the f of "ffnen" is one.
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

TEST(TextCatalogue, LanguagesInFirstOrderAndFallbackLists)
{
    const TTextCatalogue catalogue = ReadTextCatalogue("[1043]\n"
                                                       "0x00000005 = vijf\n"
                                                       "[fallbacks]\n"
                                                       "2067 = 2067, 1043 ,1033\n"
                                                       "[1033]\n"
                                                       "0x00000005 = five\n"
                                                       "[1043]\n"
                                                       "0x00000006 = zes\n");
    ASSERT_EQ(catalogue.Languages.size(), 2u);
    EXPECT_EQ(catalogue.Languages[0].Language, 1043);
    EXPECT_EQ(catalogue.Languages[0].Texts.size(), 2u) << "a repeated header continues";
    EXPECT_EQ(catalogue.Languages[0].Texts[1].second, u"zes");
    EXPECT_EQ(catalogue.Languages[1].Language, 1033);
    ASSERT_EQ(catalogue.Fallbacks.size(), 1u);
    EXPECT_EQ(catalogue.Fallbacks[0].first, 2067);
    EXPECT_EQ(catalogue.Fallbacks[0].second, (std::vector<std::uint32_t>{2067, 1043, 1033}));
    // Each text has one fault: an empty list item, a missing "=", a language number that is too
    // large, language 0, and an id given twice. The last case repeats the id under a second [1033]
    // header with another language between, so duplicates must be looked for in the whole
    // language, not in one block. The same id in two languages is fine.
    for (const char *bad : {"[fallbacks]\n2067 = 2067,,1043\n",
                            "[fallbacks]\n2067\n",
                            "[fallbacks]\n2067 = 70000\n",
                            "[0]\n",
                            "[1033]\n0x00000005 = five\n0x00000005 = 5\n",
                            "[1033]\n0x00000005 = five\n[1043]\n0x00000005 = vijf\n"
                            "[1033]\n0x00000005 = 5\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ReadTextCatalogue(bad), EConvertError);
    }
}

TEST(TextCatalogue, SourceCatalogueReads)
{
    const TTextCatalogue catalogue = ReadTextCatalogue(test::CatalogueText());
    TJXIDWideStrings english;
    test::AddEnglishCatalogueTexts(english);
    EXPECT_EQ(english.GetItem(0x409), u"English");
    EXPECT_FALSE(english.GetItem(0x100002).empty());
    EXPECT_FALSE(english.GetItem(0x100009).empty());
    // Every language is named in English and in itself.
    for (const TTextCatalogue::TLanguage &language : catalogue.Languages) {
        // A language's number doubles as the id of its name: 0x409 is 1033, and that text is
        // "English".
        SCOPED_TRACE(language.Language);
        EXPECT_FALSE(english.GetItem(language.Language).empty());
        TJXIDWideStrings own;
        AddCatalogueTexts(test::CatalogueText(), language.Language, own);
        EXPECT_FALSE(own.GetItem(language.Language).empty());
    }
}

// A text that captions items of several kinds names none of them alone: the mode caption
// stands for the generator's bursts, the SPI decoder's clock modes, the minimum or maximum,
// the EMI averaging, the resampling, the duty type and the data grid's mode; the saving
// command for the graph's lines between its cursors, an object's data and the data grid's
// chosen or all rows.
TEST(TextCatalogue, SharedCaptionsNameNoneOfTheirUsersAlone)
{
    TJXIDWideStrings english;
    test::AddEnglishCatalogueTexts(english);
    const struct
    {
        std::uint32_t ID;
        std::vector<std::string> OneUsersWords;
    } cases[] = {
        {0x10036A, {"burst", "spi", "cpol", "minimum", "average", "duty", "resampl"}},
        {0x1001C9, {"cursor", "row", "grid", "graph"}},
    };
    for (const auto &c : cases) {
        std::string text = WideToUtf8(english.GetItem(c.ID));
        SCOPED_TRACE(text);
        // An empty text contains none of the words and would pass the checks below without proving
        // anything.
        ASSERT_FALSE(text.empty());
        // The parameter is unsigned char because std::tolower is undefined for negative values,
        // which UTF-8 bytes above 0x7F would be where char is signed.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char ch) {
            return static_cast<char>(std::tolower(ch));
        });
        for (const std::string &word : c.OneUsersWords) {
            EXPECT_EQ(text.find(word), std::string::npos) << word;
        }
    }
}

} // namespace
} // namespace kelvara
