/*
 * Checks the checksum and header of setting files, then the functions that recognise and open
 * chunk files from disk, plain or encrypted. Encrypted files are built by wrapping an enciphered
 * chunk file in an ENCR form; opening one yields either that outer form or, once a key fits, the
 * form inside. Keys come from a list shared by the whole process, which a password typed through
 * the password manager also joins. Because that list, the manager and the text tables outlive a
 * test, tests that change them must put them back.
 */
#include "chunkfiles/IFFFiles.h"

#include "ChunkTestSupport.h"
#include "chunkfiles/TDataCipher.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/TPasswordManager.h"
#include "common/TJxFileStream.h"
#include "files/ScriptedPrompts.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::DumpTree;
using chunk_test::ID;
using chunk_test::LE;
using chunk_test::SettingFile;

TEST(CalcCRC32Test, CheckValuesAndSelectors)
{
    // With selector 1 the results are those of the unreflected CRC-32 without a final inversion;
    // the caller supplies the start value.
    EXPECT_EQ(CalcCRC32(0xFFFFFFFFu, "123456789", 9, 1), 0x0376E6E7u);
    EXPECT_EQ(CalcCRC32(0xFFFFFFFFu, "abc", 3, 1), 0x9B73448Cu);
    // With selector 0 the data leaves no trace: each byte just shifts the value left by 8 bits, so
    // 0x12345678 becomes 0x34567800 after one byte and 0 after four.
    EXPECT_EQ(CalcCRC32(0x12345678u, "a", 1, 0), 0x34567800u);
    EXPECT_EQ(CalcCRC32(0x12345678u, "abcd", 4, 0), 0u);
    // Alternating selectors give the same answers as before.
    EXPECT_EQ(CalcCRC32(0xFFFFFFFFu, "123456789", 9, 1), 0x0376E6E7u);

    TMemoryStream stream;
    // More than 64 KiB, so the stream version is compared with the one-call version over a long
    // run of data.
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing leaves the position at the end; the checksum is taken from the current position on.
    stream.SetPosition(0);
    EXPECT_EQ(CalcStreamCRC32(0xFFFFFFFFu, stream, 70000, 1),
              CalcCRC32(0xFFFFFFFFu, bytes.data(), 70000, 1));
}

// Returns the code of the header check: 0 for a valid file, 1 or 2 for the two kinds of failure.
// It also makes sure that the caller's position survives.
std::int32_t Check(const std::string &bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // An odd position away from the start: the check must find the header at the start of the
    // stream by itself and then come back here.
    stream.SetPosition(3);
    const std::int32_t result = CheckSettingFileHeader(stream);
    EXPECT_EQ(stream.Position(), 3);
    return result;
}

TEST(SettingFileHeaderTest, LayoutAndChecksum)
{
    TSettingFileHeader header;
    InitSettingFileHeader(header);
    const std::string start(reinterpret_cast<const char *>(header.data()), 36);
    // Bytes 4 to 27 hold the fixed text with its closing zeros, and bytes 28 to 31 the number
    // 0x24, which is 36, the length of the part compared here.
    EXPECT_EQ(start, "\0\0\0\0Velmor engineering \0JXS\0\x24\0\0\0\0\0\0\0"s);
    EXPECT_TRUE(std::all_of(header.begin() + 36, header.end(), [](auto b) { return b == 0; }));

    const std::string valid = SettingFile("RIFF and more");
    EXPECT_EQ(Check(valid), 0);
    // One bit is flipped at a time. Bytes 4 and 27 are the first and last of the fixed text and
    // give 1; damage further on, up to byte 515, leaves the text intact and gives 2.
    for (std::size_t i : {4u, 27u, 100u, 511u, 515u}) {
        std::string changed = valid;
        changed[i] ^= 1;
        EXPECT_EQ(Check(changed), i < 28 ? 1 : 2) << i;
    }
    // Ten bytes cut the fixed text short, which gives 1. With 28 bytes the text is complete and
    // the failure becomes 2.
    EXPECT_EQ(Check(valid.substr(0, 10)), 1);
    EXPECT_EQ(Check(valid.substr(0, 28)), 2);
}

class IFFFilesTest : public ::testing::Test
{
protected:
    // The key list belongs to the process, not to the fixture: a key left behind would decipher
    // files that the next test expects to stay locked.
    void TearDown() override { SetIFFFileKeyTexts({}); }

    WideString Write(const std::string &name, const std::string &bytes)
    {
        testing::TTemporaryFolder::WriteFile(FFolder / name, bytes);
        return PathOf(name);
    }
    WideString PathOf(const std::string &name) { return Utf8ToWide((FFolder / name).string()); }
    std::string Read(const std::string &name)
    {
        return testing::TTemporaryFolder::ReadFile(FFolder / name);
    }

    testing::TTemporaryFolder FFolder;
};

// Its NAME chunk starts at offset 12, behind the form's ID, size and type; the tree dumps below
// show that offset.
const std::string kPlain = Chunk("RIFF", "DESK"s + Chunk("NAME", "abc"));

// An encrypted file: free space, then the enciphered chunk file in "DATA". The walk to
// "DATA" skips chunks by their size alone, so the free space has an even size.
std::string Encrypted(const std::string &content, const std::string &key)
{
    std::string data = content;
    // The cipher works in place, so it gets a copy of the content.
    TDataCipher(key, TDataCipher::TDirection::Encipher).Process(data.data(), data.size());
    // JUNK takes 12 bytes with its header, which puts DATA at offset 24.
    return Chunk("RIFF", "ENCR"s + Chunk("JUNK", "wxyz") + Chunk("DATA", data));
}

TEST_F(IFFFilesTest, FormTypes)
{
    const WideString plain = Write("plain.jxs", kPlain);
    const WideString encrypted = Write("secret.jxs", Encrypted(kPlain, "sesame"));
    TFourChars formType;
    EXPECT_TRUE(GetIFFFileFormType(plain, formType));
    EXPECT_EQ(formType, ID("DESK"));
    // One match is enough, at whatever place in the list: DESK stands second.
    const std::vector<TFourChars> desk{ID("AWG "), ID("DESK")};
    EXPECT_TRUE(GetIFFFileFormTypeIn(plain, desk));
    EXPECT_FALSE(GetIFFFileFormTypeIn(plain, std::vector<TFourChars>{ID("AWG ")}));
    EXPECT_FALSE(GetIFFFileFormType(PathOf("missing"), formType));
    EXPECT_FALSE(GetIFFFileFormType(Utf8ToWide(FFolder.Path().string()), formType));
    // Eleven bytes, one less than ID, size and form type need.
    EXPECT_FALSE(GetIFFFileFormType(Write("short", "RIFF\x04\0\0\0DES"s), formType));
    // FORM is not accepted in place of RIFF, although the rest is well formed.
    EXPECT_FALSE(GetIFFFileFormType(Write("foreign", "FORM\x04\0\0\0DESK"s), formType));

    // Without a key the call fails rather than reporting the outer type ENCR.
    EXPECT_FALSE(GetIFFFileFormType(encrypted, formType));
    // The fitting key stands second, so one that does not fit must not end the search. The type
    // reported is then that of the file inside.
    SetIFFFileKeyTexts({"wrong", "sesame"});
    EXPECT_TRUE(GetIFFFileFormType(encrypted, formType));
    EXPECT_EQ(formType, ID("DESK"));

    // An encrypted file is one under any key, also cut short; its content does not count.
    SetIFFFileKeyTexts({});
    const std::string whole = Encrypted(kPlain, "sesame");
    EXPECT_TRUE(IsEncryptedIFFFile(encrypted));
    EXPECT_TRUE(IsEncryptedIFFFile(Write("cut.jxs", whole.substr(0, whole.size() / 2))));
    // The first 12 bytes are enough for the answer, as they hold RIFF and ENCR; with 11 the type
    // is incomplete.
    EXPECT_TRUE(IsEncryptedIFFFile(Write("header.jxs", whole.substr(0, 12))));
    EXPECT_FALSE(IsEncryptedIFFFile(Write("eleven.jxs", whole.substr(0, 11))));
    EXPECT_FALSE(IsEncryptedIFFFile(plain));
    EXPECT_FALSE(IsEncryptedIFFFile(Write("foreign", "FORM\x04\0\0\0ENCR"s)));
    EXPECT_FALSE(IsEncryptedIFFFile(PathOf("missing")));
    EXPECT_FALSE(IsEncryptedIFFFile(Utf8ToWide(FFolder.Path().string())));
}

TEST_F(IFFFilesTest, OpensFilesByMode)
{
    EXPECT_TRUE(IsWritableFileMode(fmCreate));
    EXPECT_TRUE(IsWritableFileMode(fmOpenReadWrite));
    EXPECT_TRUE(IsWritableFileMode(fmOpenWrite));
    EXPECT_FALSE(IsWritableFileMode(fmOpenRead));
    // Adding this share flag to the read-write mode makes it count as not writable, so the flags
    // must not be combined where writing is meant.
    EXPECT_FALSE(IsWritableFileMode(fmOpenReadWrite | fmShareDenyWrite));

    EXPECT_EQ(OpenIFFFile(PathOf("missing"), fmOpenRead), nullptr);
    // Eight bytes hold an ID and a size but no form type, and that gives nullptr, not an
    // exception.
    EXPECT_EQ(OpenIFFFile(Write("eight", "RIFF\0\0\0\0"s), fmOpenRead), nullptr);
    EXPECT_EQ(OpenIFFFile(Write("foreign", "FORM\x04\0\0\0DESK"s), fmOpenRead), nullptr);
    EXPECT_EQ(OpenIFFFileStream(Write("eight", "RIFF\0\0\0\0"s), fmOpenRead), nullptr);

    // A created file starts with an empty tree, so the caller has to add the RIFF form. The
    // streams returned as plain pointers belong to the caller, who ends them with Free.
    TIFFStream *created = OpenIFFFile(PathOf("new.jxs"), fmCreate);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->FinalizingAllowed());
    EXPECT_EQ(DumpTree(*created), "");
    created->AddStdChunkIn(created->Root(), ID("RIFF"), ID("DESK"));
    created->Free();
    // Read after Free, when the stream has let go of the file; the size of 4 counts the form type.
    EXPECT_EQ(Read("new.jxs"), "RIFF\x04\0\0\0DESK"s);

    const WideString plain = Write("plain.jxs", kPlain);
    TIFFStream *readOnly = OpenIFFFile(plain, fmOpenRead);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(readOnly->FinalizingAllowed());
    EXPECT_EQ(DumpTree(*readOnly), "1 0 RIFF.DESK\n2 12 NAME\n");
    readOnly->Free();

    // The form claims 0x40, that is 64 bytes, but 8 follow its size field. A recognised form with
    // a broken structure throws, where a foreign file gives nullptr.
    EXPECT_THROW(OpenIFFFile(Write("broken", "RIFF\x40\0\0\0DESKNAME"s), fmOpenRead),
                 EFCreateError);
}

TEST_F(IFFFilesTest, EncryptedFilesOpenDecipheredOnlyWithAKey)
{
    const std::string bytes = Encrypted(kPlain, "sesame");
    const WideString encrypted = Write("secret.jxs", bytes);
    // Without a key the file still opens, as the outer form with its enciphered DATA left as plain
    // bytes.
    TIFFStream *opaque = OpenIFFFile(encrypted, fmOpenReadWrite);
    ASSERT_NE(opaque, nullptr);
    EXPECT_EQ(DumpTree(*opaque), "1 0 RIFF.ENCR\n2 12 JUNK\n2 24 DATA\n");
    opaque->Free();

    SetIFFFileKeyTexts({"sesame"});
    TIFFStream *deciphered = OpenIFFFile(encrypted, fmOpenReadWrite);
    ASSERT_NE(deciphered, nullptr);
    // Opened for reading and writing, yet not allowed to finalize: the tree is that of the
    // deciphered content, not of the file on disk.
    EXPECT_FALSE(deciphered->FinalizingAllowed());
    EXPECT_EQ(DumpTree(*deciphered), "1 0 RIFF.DESK\n2 12 NAME\n");
    // The change is accepted in the open tree but must not reach the file, whose bytes are
    // compared after Free.
    deciphered->AddChunkIn(deciphered->GetChunk(deciphered->Root(), 0), ID("MORE"), 2);
    deciphered->Free();
    EXPECT_EQ(Read("secret.jxs"), bytes);

    // A "DATA" chunk that claims more than the file holds is not deciphered.
    std::string truncated = bytes.substr(0, bytes.size() - 2);
    const std::unique_ptr<TStream> stream =
        OpenIFFFileStream(Write("cut.jxs", truncated), fmOpenRead);
    ASSERT_NE(stream, nullptr);
    // The key is still in the list, so the missing bytes alone decide. The stream then has the
    // size of the cut file, which shows that it is the outer content.
    EXPECT_EQ(stream->Size(), static_cast<std::int64_t>(truncated.size()));
}

TEST_F(IFFFilesTest, InMemoryCopies)
{
    const WideString plain = Write("plain.jxs", kPlain);
    TIFFStream *iff = OpenIFFFileInMemory(plain, TNotifyEvent(), TNotifyEvent());
    ASSERT_NE(iff, nullptr);
    EXPECT_FALSE(iff->FinalizingAllowed());
    // Changes the copy in memory only; the file still has its NAME chunk afterwards.
    iff->RemoveChunkFrom(iff->GetChunk(iff->Root(), 0), ID("NAME"));
    iff->Free();
    EXPECT_EQ(Read("plain.jxs"), kPlain);
    EXPECT_EQ(OpenIFFFileInMemory(PathOf("missing"), TNotifyEvent(), TNotifyEvent()), nullptr);
    // The same broken form that makes OpenIFFFile throw gives nullptr here.
    EXPECT_EQ(OpenIFFFileInMemory(
                  Write("broken", "RIFF\x40\0\0\0DESKNAME"s), TNotifyEvent(), TNotifyEvent()),
              nullptr);
}

// Answers every password question with the next text of its list, none once it is empty.
struct TTypist
{
    std::vector<WideString> Texts;
    std::vector<WideString> Asked;

    bool Password(const WideString &id, const WideString &description, WideString &password)
    {
        // Noted before the check for an empty list, so a question that gets no answer counts too.
        Asked.push_back(id + u"|" + description);
        if (Texts.empty()) {
            return false;
        }
        password = Texts.front();
        Texts.erase(Texts.begin());
        return true;
    }
};

TEST_F(IFFFilesTest, OnlyTheOpeningThatMayAskAsksAndTheKnownKeyServesEveryOpening)
{
    TTypist typist;
    // The handler points at a local object, so it has to be taken out again before the test ends.
    PasswordManager().SetEvents(TOnPasswordRequired(&typist, &TTypist::Password), {});
    const WideString encrypted = Write("secret.jxs", Encrypted(kPlain, "sesame"));
    // The manager names a file by its absolute path, so the expected question is built from that.
    const WideString id = Utf8ToWide(
        std::filesystem::absolute(std::filesystem::path(WideToUtf8(encrypted))).string());
    // Takes over the stream and frees it. The first 13 characters of the dump, such as "1 0
    // RIFF.DESK", tell the outer form from the one inside.
    const auto formOf = [](TIFFStream *iff) {
        const std::string tree = iff ? DumpTree(*iff).substr(0, 13) : "nil";
        if (iff) {
            iff->Free();
        }
        return tree;
    };
    // The right password lies ready, so if either of the next two openings asked, the file would
    // open deciphered.
    typist.Texts = {u"sesame"};
    EXPECT_EQ(formOf(OpenIFFFile(encrypted, fmOpenRead, TPasswordPrompt::Never)), "1 0 RIFF.ENCR");
    EXPECT_EQ(formOf(OpenIFFFileInMemory(encrypted, TNotifyEvent(), TNotifyEvent())),
              "1 0 RIFF.ENCR");
    EXPECT_TRUE(typist.Asked.empty());

    // Opened in memory under the key it learned, the file is deciphered too.
    EXPECT_EQ(formOf(OpenIFFFile(encrypted, fmOpenRead)), "1 0 RIFF.DESK");
    EXPECT_EQ(typist.Asked, std::vector<WideString>{id + u"|secret.jxs"});
    // A password that fits joins the key list, which is how the opening in memory can use it
    // without asking.
    EXPECT_EQ(IFFFileKeyTexts(), std::vector<AnsiString>{"sesame"});
    EXPECT_EQ(formOf(OpenIFFFileInMemory(encrypted, TNotifyEvent(), TNotifyEvent())),
              "1 0 RIFF.DESK");

    // The file replaced by one under another key: its cached password no longer fits, and
    // asking stops rather than hearing the cache again.
    SetIFFFileKeyTexts({});
    Write("secret.jxs", Encrypted(kPlain, "other"));
    EXPECT_EQ(formOf(OpenIFFFile(encrypted, fmOpenRead)), "1 0 RIFF.ENCR");
    // Still the one question from before: the cached password answered and the typist was not
    // asked.
    EXPECT_EQ(typist.Asked.size(), 1U);
    PasswordManager().SetEvents({}, {});
    // Ends the cached passwords as well, which would otherwise be there for later tests.
    FreePasswordManager();
}

TEST_F(IFFFilesTest, AWrongPasswordIsSaidToBeWrongBeforeTheNextQuestion)
{
    // The message compared below comes from the text tables, so they must be filled before a wrong
    // password is reported.
    test::FillTextTablesFromCatalogue();
    disk_test::TScriptedPrompts prompts;
    TTypist typist;
    PasswordManager().SetEvents(TOnPasswordRequired(&typist, &TTypist::Password), {});
    const WideString encrypted = Write("secret.jxs", Encrypted(kPlain, "sesame"));
    const std::vector<WideString> wrong = {u"The password of \"secret.jxs\" is wrong."};

    // Two wrong passwords, then the right one: each wrong one is told, the file opens.
    typist.Texts = {u"open", u"Sesame", u"sesame"};
    TIFFStream *iff = OpenIFFFile(encrypted, fmOpenRead);
    ASSERT_NE(iff, nullptr);
    EXPECT_EQ(DumpTree(*iff).substr(0, 13), "1 0 RIFF.DESK");
    iff->Free();
    EXPECT_EQ(typist.Asked.size(), 3U);
    EXPECT_EQ(prompts.Texts, (std::vector<WideString>{wrong[0], wrong[0]}));

    // A wrong password, then the question cancelled: told once, the file stays locked.
    FreePasswordManager();
    PasswordManager().SetEvents(TOnPasswordRequired(&typist, &TTypist::Password), {});
    SetIFFFileKeyTexts({});
    prompts.Texts.clear();
    // One wrong text and then an empty list, so the second question returns false, which stands
    // for cancelling.
    typist.Texts = {u"open"};
    iff = OpenIFFFile(encrypted, fmOpenRead);
    ASSERT_NE(iff, nullptr);
    EXPECT_EQ(DumpTree(*iff).substr(0, 13), "1 0 RIFF.ENCR");
    iff->Free();
    EXPECT_EQ(prompts.Texts, wrong);
    PasswordManager().SetEvents({}, {});
    FreePasswordManager();
    // The text tables are global too and go back to empty for other tests.
    UITexts = TJXIDWideStrings();
    EnglishTexts = TJXIDWideStrings();
}

TEST(DecipherWithKeyListTest, FirstFittingKey)
{
    std::string data = "RIFF0123456789ab";
    TDataCipher("two", TDataCipher::TDirection::Encipher).Process(data.data(), data.size());
    std::string dest(16, '\0');
    SetIFFFileKeyTexts({"one", "two", "three"});
    // "one" is tried first but does not produce the expected four bytes RIFF at the start, so the
    // search goes on to "two". The whole 16 bytes then stand in dest.
    EXPECT_EQ(DecipherWithKeyList(data.data(), dest.data(), 16, "RIFF", 4), "two");
    EXPECT_EQ(dest, "RIFF0123456789ab");
    // Seven bytes are turned down although they are enough for the four compared and the key would
    // fit.
    EXPECT_EQ(DecipherWithKeyList(data.data(), dest.data(), 7, "RIFF", 4), "");
    // Serves the empty-list case and also cleans up, since no fixture clears the keys here.
    SetIFFFileKeyTexts({});
    EXPECT_EQ(DecipherWithKeyList(data.data(), dest.data(), 16, "RIFF", 4), "");
}

} // namespace
} // namespace kelvara
