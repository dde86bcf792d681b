/*
 * Exercises a text kept in several languages and its storage in a chunk file, where each language
 * is a chunk of its own inside a group. Setters change the entry of the active language in memory;
 * saving turns the entries into chunks, and loading appends chunks to the entries already present.
 * The tests build files as byte strings and check either the resulting bytes or what a second
 * object reads back from them.
 */
#include "chunkfiles/ChunkTestSupport.h"
#include "display/graph/core/TMultiLanguageTextIFF.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::LE;
using chunk_test::Riff;
using chunk_test::TOpenIFF;
using chunk_test::Utf16;
using namespace std::string_literals;
using TEntries = std::vector<TMultiLanguageText::TEntry>;

// The chunk of one language: its identifier little-endian as the ID.
std::string Lang(std::uint32_t languageID, const std::string &data)
{
    return Chunk(LE(languageID), data);
}

std::string Save(TMultiLanguageTextIFF &text)
{
    TOpenIFF file;
    PChunkItem chunk = file.IFF->Root();
    // Held in a variable because the call changes it: it goes in as true and must come back as
    // false.
    bool parent = true;
    text.SaveToIFFStream(file.IFF, chunk, parent, 0);
    EXPECT_FALSE(parent);
    return file.Bytes();
}

TEST(MultiLanguageTextTest, ActiveTextAndLanguage)
{
    TMultiLanguageTextIFF text;
    EXPECT_EQ(text.ActiveText(), u"");
    // No language was chosen, so the entry is created under 1033.
    text.SetActiveText(u"t");
    EXPECT_EQ(text.Entries(), (TEntries{{u"t", 1033}}));
    EXPECT_EQ(text.ActiveIndex(), 0);
    // 1033 is 0x0409, stored low byte first as 09 04 00 00. The s suffix keeps the zero bytes that
    // a plain C string would end at.
    EXPECT_EQ(Save(text), Riff("MLTX", Chunk("\x09\x04\0\0"s, Utf16("t"))));

    // Choosing a language without an entry does not create one; the first SetActiveText does, and
    // the second replaces its text.
    text.SetActiveLanguage(1031);
    EXPECT_EQ(text.ActiveText(), u"");
    text.SetActiveText(u"d");
    text.SetActiveText(u"de");
    EXPECT_EQ(text.Entries(), (TEntries{{u"t", 1033}, {u"de", 1031}}));
    text.SetActiveLanguage(1033);
    EXPECT_EQ(text.ActiveText(), u"t");
    // Clearing removes the entries and the index but keeps the chosen language.
    text.Clear();
    EXPECT_EQ(text.ActiveIndex(), -1);
    EXPECT_EQ(text.ActiveLanguage(), 1033u);
}

TEST(MultiLanguageTextTest, LoadingAppendsAndPicksTheActiveEntry)
{
    struct TCase
    {
        const char *Name;
        std::string Group;
        TEntries Expected;
        std::int32_t ActiveIndex;
        std::uint32_t ActiveLanguage;
    };
    // Where no entry matches the active language 1033, entry 0 becomes active and the language
    // follows it to 1040. Of several matches the last one wins, as in the second case with index
    // 3.
    const TCase cases[] = {
        {"no active language: entry 0",
         Lang(1031, Utf16("de")) + Lang(1036, Utf16("fr")),
         {{u"x", 1040}, {u"de", 1031}, {u"fr", 1036}},
         0,
         1040},
        {"the last entry of the active language",
         Lang(1033, Utf16("a")) + Lang(1031, Utf16("de")) + Lang(1033, Utf16("b")),
         {{u"x", 1040}, {u"a", 1033}, {u"de", 1031}, {u"b", 1033}},
         3,
         1033},
        {"odd size: the last byte is ignored",
         Lang(1033, Utf16("ab") + "c"),
         {{u"x", 1040}, {u"ab", 1033}},
         1,
         1033},
        {"empty group", "", {{u"x", 1040}}, 0, 1040},
        {"free space and a group are no texts",
         Chunk("JUNK", "\1\0") + Riff("TITL", "") + Lang(1031, Utf16("de")),
         {{u"x", 1040}, {u"de", 1031}},
         0,
         1040},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMultiLanguageTextIFF text;
        text.SetActiveLanguage(1040);
        text.SetActiveText(u"x");
        // 1033 is active but has no entry yet, so the outcome depends on what the group brings.
        text.SetActiveLanguage(1033);
        TOpenIFF file(Riff("MLTX", c.Group));
        EXPECT_EQ(text.LoadFromIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0), 0u);
        EXPECT_EQ(text.Entries(), c.Expected);
        EXPECT_EQ(text.ActiveIndex(), c.ActiveIndex);
        EXPECT_EQ(text.ActiveLanguage(), c.ActiveLanguage);
    }
}

TEST(MultiLanguageTextTest, SaveWritesBackIntoTheLoadedGroup)
{
    TOpenIFF file(Riff("TITL", Lang(1031, Utf16("alt")) + Lang(1033, Utf16("old"))));
    TMultiLanguageTextIFF text;
    text.LoadFromIFFStream(file.IFF, file.IFF->Root()->pDeeper, 0);
    // The load selected the 1033 entry, so this replaces "old" and adds nothing.
    text.SetActiveText(u"new");
    text.SetActiveLanguage(1031);
    text.SetActiveText(u"");
    // Save takes no target: it writes into the group the text was loaded from, which keeps its own
    // type TITL.
    text.Save();
    // The German entry is empty: its chunk goes; other languages' chunks would stay.
    TOpenIFF reread(file.Bytes());
    TMultiLanguageTextIFF loaded;
    loaded.LoadFromIFFStream(reread.IFF, reread.IFF->Root()->pDeeper, 0);
    EXPECT_EQ(loaded.Entries(), (TEntries{{u"new", 1033}}));
    EXPECT_EQ(std::string(reread.IFF->Root()->pDeeper->sTypeID.Chars.data(), 4), "TITL");

    // A language whose chunk would read as a group or as free space is not written.
    text.SetActiveLanguage(TFourChars::FromText("RIFF").Value());
    text.SetActiveText(u"lost");
    text.SetActiveLanguage(TFourChars::FromText("JUNK").Value());
    text.SetActiveText(u"lost");
    text.Save();
    TOpenIFF again(file.Bytes());
    EXPECT_TRUE(again.TreeMatchesReopened());
    TMultiLanguageTextIFF reloaded;
    reloaded.LoadFromIFFStream(again.IFF, again.IFF->Root()->pDeeper, 0);
    // Neither "lost" text reached the file, and "new" survived the second Save into the same
    // group.
    EXPECT_EQ(reloaded.Entries(), (TEntries{{u"new", 1033}}));

    // Without a load there is nothing to write into.
    TMultiLanguageTextIFF fresh;
    fresh.SetActiveText(u"t");
    // No expectation follows; the check is that the call returns normally.
    fresh.Save();
}

} // namespace
} // namespace kelvara
