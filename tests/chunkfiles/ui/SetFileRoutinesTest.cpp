/*
 * Tests the routines that read titles, descriptions, pictures and sort settings from settings
 * files and from the information file of a folder. Files are written to a temporary folder, read
 * back as information objects and reduced to one line of text for comparison. The languages and
 * the key texts are global state, which the fixture sets up and restores around each test.
 * Unreadable input gives no object, whereas a readable file with nothing to tell gives an object
 * with empty fields.
 */
#include "chunkfiles/ui/SetFileRoutines.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TDataCipher.h"
#include "chunkfiles/ui/TJXFileInfoObject.h"
#include "common/TextTable.h"
#include "support/TemporaryFolder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::LanguageChunk;
using chunk_test::Riff;
using chunk_test::Utf16;

std::string BluePngBytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string Encrypted(const std::string &content, const std::string &key)
{
    // The cipher works in place, so it is given a copy and the caller's content stays usable for
    // comparison.
    std::string data = content;
    TDataCipher(key, TDataCipher::TDirection::Encipher).Process(data.data(), data.size());
    return Riff("ENCR", Chunk("DATA", data));
}

class SetFileRoutinesTest : public ::testing::Test
{
protected:
    SetFileRoutinesTest()
        : FLanguages(UILanguages)
    {
        UILanguages = {1031, 1033};
    }
    ~SetFileRoutinesTest() override
    {
        UILanguages = FLanguages;
        SetIFFFileKeyTexts({});
    }

    WideString Write(const std::string &name, const std::string &bytes)
    {
        // Names may contain a folder, as in with/JXDirInfo.jxi, and that folder has to exist
        // before the file is written.
        std::filesystem::create_directories((FFolder / name).parent_path());
        testing::TTemporaryFolder::WriteFile(FFolder / name, bytes);
        return PathOf(name);
    }
    WideString PathOf(const std::string &name) { return Utf8ToWide((FFolder / name).string()); }

    std::vector<std::uint16_t> FLanguages;
    testing::TTemporaryFolder FFolder;
};

// Title, description, label, link and whether there is a picture; "nil" for no object.
std::string Describe(IJXFileInfo *info)
{
    if (!info) {
        return "nil";
    }
    // Five fields are joined by four bars, so an object without any information reads "||||",
    // which keeps it apart from "nil".
    return WideToUtf8(info->Title() + u"|" + info->Description() + u"|" + info->Label_() + u"|"
                      + info->URL())
           + (info->Image() ? "|picture" : "|");
}

TEST_F(SetFileRoutinesTest, SettingFilesGiveTheirFieldsInTheBestLanguage)
{
    // The title occurs twice, per language and plain, and the language form wins. Of its two
    // languages, 1036 is not preferred, so 1033 gives "Bench". There is no label, so the title
    // serves as one.
    const std::string desk = Riff(
        "DESK",
        Chunk("RIFF",
              "TITL"s + LanguageChunk(1036, Utf16("Banc")) + LanguageChunk(1033, Utf16("Bench")))
            + Chunk("TITL", Utf16("Plain")) + Chunk("DESC", Utf16("Two probes"))
            + Chunk("URL ", Utf16("x:/y")) + Chunk("PNG ", BluePngBytes()));
    SetIFFFileKeyTexts({"sesame"});
    struct TCase
    {
        const char *Name;
        std::string Bytes;
        std::string Expected;
    };
    const TCase cases[] = {
        {"all fields", desk, "Bench|Two probes|Bench|x:/y|picture"},
        {"own label",
         Riff("AWG ", Chunk("TITL", Utf16("T")) + Chunk("LABL", Utf16("L"))),
         "T||L||"},
        {"empty title", Riff("AWG ", Chunk("TITL", "")), "||||"},
        {"no information",
         Riff("DESK", Chunk("NAME", "abc")) + Riff("AWG ", Chunk("TITL", Utf16("2nd"))),
         "||||"},
        {"undecodable picture", Riff("DESK", Chunk("PNG ", "no picture")), "||||"},
        {"known key", Encrypted(desk, "sesame"), "Bench|Two probes|Bench|x:/y|picture"},
        {"unknown key", Encrypted(desk, "other"), "||||"},
        {"empty file", "", "nil"},
        {"broken chunk", "RIFF\x40\0\0\0DESKNAME"s, "nil"},
    };
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Name);
        const WideString fileName = Write("file.jxs", test.Bytes);
        const TComPtr<IJXSetFileInfo> info = GetSetFileInfo(fileName);
        EXPECT_EQ(Describe(info.Get()), test.Expected);
        if (info) {
            EXPECT_EQ(info->Filename(), fileName);
            EXPECT_TRUE(Query<IJXFileInfo>(info.Get()));
            EXPECT_FALSE(Query<IJXDirectoryInfo>(info.Get()));
        }
    }
    EXPECT_EQ(Describe(GetSetFileInfo(PathOf("missing.jxs")).Get()), "nil");
    EXPECT_EQ(Describe(GetSetFileInfo(Utf8ToWide(FFolder.Path().string())).Get()), "nil");
    // Constructing the object directly throws for an empty file, while GetSetFileInfo answers the
    // same input with a null pointer.
    EXPECT_THROW(TJXFileInfoObject(Write("empty.jxs", "")), EIFFError);
}

TEST_F(SetFileRoutinesTest, AFileAboveTenMebibytesIsReadOnDiskAndDecipheredAlike)
{
    // The padding alone is 10 * 1024 * 1024 bytes, so with the headers and the title the file lies
    // just above ten mebibytes, both plain and enciphered.
    const std::string content =
        Riff("DESK", Chunk("TITL", Utf16("Big")) + Chunk("JUNK", std::string(10485760, 'x')));
    SetIFFFileKeyTexts({"sesame"});
    EXPECT_EQ(Describe(GetSetFileInfo(Write("big.jxs", content)).Get()), "Big||Big||");
    EXPECT_EQ(Describe(GetSetFileInfo(Write("big.jxs", Encrypted(content, "sesame"))).Get()),
              "Big||Big||");
}

TEST_F(SetFileRoutinesTest, AFolderGivesItsInformationOrderAndNumberDirection)
{
    // The names are deliberately not in alphabetical order, since the order stored in the file is
    // what must come back. The two NIHL bytes 1 and 0 give true for the number direction.
    const std::string info =
        Riff("DIRI",
             Chunk("TITL", Utf16("Templates"))
                 + Riff("ITOR", Chunk("WTXT", Utf16("b.jxs")) + Chunk("WTXT", Utf16("a")))
                 + Chunk("NIHL", "\x01\0"s));
    Write("with/JXDirInfo.jxi", info);
    // A trailing slash makes no difference, not even to the file name that is reported.
    for (const WideString &path : {PathOf("with"), PathOf("with") + u"/"}) {
        const TComPtr<IJXDirectoryInfo> directory = GetDirectoryInfo(path);
        EXPECT_EQ(Describe(directory.Get()), "Templates||Templates||");
        ASSERT_TRUE(directory);
        EXPECT_EQ(directory->Filename(), PathOf("with/JXDirInfo.jxi"));
        EXPECT_TRUE(Query<IJXFileInfo>(directory.Get()));
        EXPECT_FALSE(Query<IJXSetFileInfo>(directory.Get()));
        EXPECT_EQ(GetDirectoryOrder(path), (std::vector<WideString>{u"b.jxs", u"a"}));
        EXPECT_TRUE(GetDirectoryNumbersHighToLow(path));
    }

    // With neither an order nor a direction stored, the answers are an empty list and false, the
    // same as for a folder that has no readable information.
    Write("plain/JXDirInfo.jxi", Riff("DIRI", Chunk("TITL", Utf16("Plain"))));
    EXPECT_EQ(GetDirectoryOrder(PathOf("plain")), std::vector<WideString>{});
    EXPECT_FALSE(GetDirectoryNumbersHighToLow(PathOf("plain")));

    std::filesystem::create_directories(FFolder / "without");
    // The header announces 64 bytes and only 4 are there, so the file exists but cannot be read.
    Write("broken/JXDirInfo.jxi", "RIFF\x40\0\0\0DIRI"s);
    // Three ways of having no information: a folder without the file, one with a damaged file, and
    // no folder at all.
    for (const char *name : {"without", "broken", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(GetDirectoryInfo(PathOf(name)));
        EXPECT_EQ(GetDirectoryOrder(PathOf(name)), std::vector<WideString>{});
        EXPECT_FALSE(GetDirectoryNumbersHighToLow(PathOf(name)));
    }
}

} // namespace
} // namespace kelvara
