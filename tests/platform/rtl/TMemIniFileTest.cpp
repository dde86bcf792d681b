/*
 * Checks the in-memory ini file: how text is parsed into sections and keys, how typed values are
 * read and written, and how the content goes to disk. The parsing and writing tests use SetText
 * and GetText without a file. The last two use a temporary folder: the constructor loads the file,
 * writes change the memory, and UpdateFile puts the result on disk. They also count the folder's
 * entries to see that an update leaves nothing else behind.
 */
#include "platform/rtl/TMemIniFile.h"

#include "platform/rtl/Exception.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

TEST(TMemIniFileTest, ReadsSectionsAndKeysInFileOrderIgnoringCase)
{
    TMemIniFile ini;
    // The text mixes CRLF, LF and a lone CR, each of which ends a line. A key before the first
    // section is dropped, as are the comment and the line without an equals sign. The second
    // [MAIN] adds to the first section, whose spelling stays.
    ini.SetText(u"\xFEFFignored=1\r\n"
                u"  [ Main ]  \n"
                u"; a comment\r\n"
                u"\r\n"
                u"Name = a=b \r"
                u"no equals sign\n"
                u"name=second\n"
                u"[Other]\n"
                u"x=1\n"
                u"[MAIN]\n"
                u"Later=2");
    EXPECT_EQ(ini.ReadSections(), (std::vector<WideString>{u"Main", u"Other"}));
    EXPECT_EQ(ini.ReadSection(u"main"), (std::vector<WideString>{u"Name", u"Later"}));
    // The first equals sign splits the line, so the value may hold another. The blank after it
    // stays and the one at the line's end goes. The later "name=second" does not replace the first
    // value.
    EXPECT_EQ(ini.ReadString(u"MAIN", u"NAME", u"-"), u" a=b");
    EXPECT_EQ(ini.ReadString(u"Main", u"missing", u"-"), u"-");
    EXPECT_FALSE(ini.ValueExists(u"Main", u"ignored"));
    EXPECT_TRUE(ini.SectionExists(u"other"));
}

TEST(TMemIniFileTest, TypedReadersFallBackToTheDefault)
{
    TMemIniFile ini;
    ini.SetText(
        u"[S]\nDec=-12\nHex=$1F\nHex0x=0x10\nBad=12a\nFloat=2.5\nComma=2,5\nOn=7\nOff=0\nWord=yes");
    struct TCase
    {
        const char16_t *Key;
        std::int32_t Integer;
        bool Boolean;
        double Float;
    };
    // The defaults are 99 and true, so these values mark a failed conversion. Hex is accepted for
    // integers but not for floats, a comma is no decimal sign, and a Boolean is true for a nonzero
    // integer such as 7.
    const TCase cases[] = {{u"Dec", -12, true, -12},
                           {u"Hex", 31, true, 99},
                           {u"Hex0x", 16, true, 99},
                           {u"Bad", 99, true, 99},
                           {u"Float", 99, true, 2.5},
                           {u"Comma", 99, true, 99},
                           {u"On", 7, true, 7},
                           {u"Off", 0, false, 0},
                           {u"Word", 99, true, 99},
                           {u"Missing", 99, true, 99}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Key));
        EXPECT_EQ(ini.ReadInteger(u"S", c.Key, 99), c.Integer);
        EXPECT_EQ(ini.ReadBool(u"S", c.Key, true), c.Boolean);
        EXPECT_EQ(ini.ReadFloat(u"S", c.Key, 99), c.Float);
    }
    // Word gave true above because of the default, not because of its text "yes"; with the default
    // false it gives false.
    EXPECT_FALSE(ini.ReadBool(u"S", u"Word", false));
}

TEST(TMemIniFileTest, WritesTheExactText)
{
    TMemIniFile ini;
    ini.WriteString(u"A", u"Text", u"héllo");
    ini.WriteInteger(u"A", u"Int", -5);
    ini.WriteBool(u"B", u"Yes", true);
    ini.WriteBool(u"B", u"No", false);
    ini.WriteFloat(u"B", u"F", 0.1);
    // Names match regardless of case: the value is replaced in its place, and the section and key
    // keep their first spelling.
    ini.WriteString(u"a", u"TEXT", u"replaced");
    ini.WriteString(u"C", u"Empty", u"");
    ini.WriteString(u"C", u"Gone", u"x");
    ini.WriteString(u"D", u"Key", u"x");
    ini.DeleteKey(u"c", u"gone");
    // Deleting a key that is not there changes nothing.
    ini.DeleteKey(u"C", u"never there");
    ini.EraseSection(u"d");
    // A blank line stands between sections but not after the last. Section C stays because Empty
    // is still a key, though its value is empty.
    EXPECT_EQ(ini.GetText(),
              u"[A]\r\nText=replaced\r\nInt=-5\r\n\r\n[B]\r\nYes=1\r\nNo=0\r\nF=0.1\r\n\r\n"
              u"[C]\r\nEmpty=\r\n");
}

TEST(TMemIniFileTest, LineBreaksInWrittenNamesAndValuesCannotStartNewLines)
{
    TMemIniFile ini;
    ini.WriteString(u"S", u"Key", u"one\r\n[Injected]\nx=1");
    TMemIniFile reread;
    reread.SetText(ini.GetText());
    EXPECT_EQ(reread.ReadSections(), std::vector<WideString>{u"S"});
    // Each line break character became one blank: two for the CRLF, one for the single LF.
    EXPECT_EQ(reread.ReadString(u"S", u"Key", u""), u"one  [Injected] x=1");
}

TEST(TMemIniFileTest, LoadsAndUpdatesItsFileAsUtf8)
{
    TTemporaryFolder folder;
    const auto path = folder / "settings.ini";
    TTemporaryFolder::WriteFile(path, "\xEF\xBB\xBF[S]\nName=\xC3\xA4\n");
    TMemIniFile ini(Utf8ToWide(path.string()));
    EXPECT_EQ(ini.ReadString(u"S", u"Name", u""), u"ä");
    ini.WriteInteger(u"S", u"N", 1);
    ini.UpdateFile();
    // The file comes back without its byte order mark and with CRLF line ends, and the new key
    // follows the old one.
    EXPECT_EQ(TTemporaryFolder::ReadFile(path), "[S]\r\nName=\xC3\xA4\r\nN=1\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    // A missing file counts as an empty one, but a path that exists and cannot be read as a file
    // raises.
    TMemIniFile missing(Utf8ToWide((folder / "missing.ini").string()));
    EXPECT_TRUE(missing.ReadSections().empty());
    EXPECT_THROW(TMemIniFile(Utf8ToWide(folder.Path().string())), EFOpenError);
}

TEST(TMemIniFileTest, FailedUpdateLeavesTheOldFileAndNoLeftovers)
{
    TTemporaryFolder folder;
    // A folder in the file's place cannot be renamed over.
    const auto path = folder / "settings.ini";
    // Must be constructed before the folder takes the path: loading from a folder would already
    // raise EFOpenError here.
    TMemIniFile blocked(Utf8ToWide(path.string()));
    blocked.WriteInteger(u"S", u"N", 1);
    std::filesystem::create_directory(path);
    TTemporaryFolder::WriteFile(path / "inside", "old");
    EXPECT_THROW(blocked.UpdateFile(), EFCreateError);
    EXPECT_EQ(TTemporaryFolder::ReadFile(path / "inside"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    // Without a file name there is nowhere to write, and that raises instead of passing silently.
    EXPECT_THROW(TMemIniFile().UpdateFile(), EFCreateError);
    // The constructor accepts a path in a missing folder like any missing file; the error comes
    // with the update.
    TMemIniFile noFolder(Utf8ToWide((folder / "none" / "x.ini").string()));
    EXPECT_THROW(noFolder.UpdateFile(), EFCreateError);
}

} // namespace
} // namespace kelvara
