/*
 * Checks the file stream against real files: opening and creating, seeking, resizing, copying,
 * closing, and the errors that name the file and the system's reason. Tests write through one
 * stream and then check through the filesystem, a second stream or the same stream after moving
 * its position. The failure tests put a guard object in a scope, and the refusal lasts as long as
 * that guard lives. Memory streams take part where they save to, load from or copy into files.
 */
#include "platform/rtl/TFileStream.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "support/LateWriteErrors.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

namespace fs = std::filesystem;

// Gives a test a fresh folder of its own and deletes it with its content afterwards, so fixed
// names such as size.bin cannot meet files of another test.
class TFileStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "kelvara-stream-XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer it is given, so pattern must be a
        // writable string, and it holds the real folder name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        FFolder = pattern;
    }
    void TearDown() override { fs::remove_all(FFolder); }

    // The wide form of a path, as the streams take it. FsPathOf gives the same file as a
    // filesystem path, for checks that go around the stream.
    WideString PathOf(const WideString &name) const
    {
        return Utf8ToWide(FFolder.string()) + u"/" + name;
    }
    fs::path FsPathOf(const WideString &name) const
    {
        return FFolder / fs::u8path(WideToUtf8(name));
    }

    fs::path FFolder;
};

// Reads from the start whatever the position was, and leaves the position at the end. Callers rely
// on that: a read straight after it finds nothing more.
std::string ReadAll(TStream &stream)
{
    std::string text(static_cast<std::size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
    return text;
}

TEST_F(TFileStreamTest, CreateWriteReopenAndModify)
{
    // The name has a blank, a character outside ASCII and a surrogate pair, so a wrong conversion
    // from UTF-16 would give another file name on disk.
    const WideString name = PathOf(u"Messung \u00B5V \xD83D\xDE00.bin");
    {
        TFileStream file(name, fmCreate);
        file.WriteBuffer("0123456789", 10);
        EXPECT_EQ(file.Size(), 10);
        EXPECT_EQ(file.FileName(), name);
    }
    // The stream's scope has ended, so the file is closed. The size comes from the filesystem
    // under the separately converted name, which proves the name as well as the bytes.
    EXPECT_EQ(fs::file_size(FsPathOf(u"Messung \u00B5V \xD83D\xDE00.bin")), 10u);
    {
        TFileStream file(name, fmOpenReadWrite | fmShareDenyWrite);
        EXPECT_EQ(file.Position(), 0);
        // From the end, 10 - 4 = 6, so "ab" replaces the bytes 6 and 7 and leaves the position at
        // 8. Two further is 10, the end, where "XY" lengthens the file to 12 bytes.
        EXPECT_EQ(file.Seek(-4, soEnd), 6);
        file.WriteBuffer("ab", 2);
        EXPECT_EQ(file.Seek(2, soCurrent), 10);
        file.WriteBuffer("XY", 2);
        EXPECT_EQ(ReadAll(file), "012345ab89XY");
        // A seek to before the start is answered with -1 and not with an exception.
        EXPECT_EQ(file.Seek(-1, soBeginning), -1);
    }
    {
        TFileStream file(name, fmOpenRead);
        EXPECT_EQ(ReadAll(file), "012345ab89XY");
        char byte = 0;
        // ReadAll left the position at the end. Read reports that as 0 bytes, while ReadBuffer,
        // which must deliver the full count, raises.
        EXPECT_EQ(file.Read(&byte, 1), 0);
        EXPECT_THROW(file.ReadBuffer(&byte, 1), EReadError);
        EXPECT_THROW(file.WriteBuffer("z", 1), EWriteError);
    }
    // Creating empties the existing file.
    TFileStream file(name, fmCreate);
    EXPECT_EQ(file.Size(), 0);
}

TEST_F(TFileStreamTest, SetSizeCutsAndExtendsWithZeros)
{
    TFileStream file(PathOf(u"size.bin"), fmCreate);
    file.WriteBuffer("abcdefgh", 8);
    file.SetSize(3);
    // The position stood at 8 after the write. Cutting to 3 pulls it back to the new end, whereas
    // the extension below leaves a position inside the file alone.
    EXPECT_EQ(file.Position(), 3);
    file.SetPosition(1);
    file.SetSize(6);
    EXPECT_EQ(file.Position(), 1);
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(ReadAll(file), std::string("abc\0\0\0", 6));

    TFileStream reader(PathOf(u"size.bin"), fmOpenRead);
    EXPECT_THROW(reader.SetSize(0), EOSError);
}

TEST_F(TFileStreamTest, PositionsBeyondFourGigabytes)
{
    // 5 * 2^30 + 17 = 5368709137, more than 32 bits can hold, so an offset cut to 32 bits anywhere
    // on the way shows up.
    constexpr std::int64_t kFar = (std::int64_t(5) << 30) + 17;
    TFileStream file(PathOf(u"sparse.bin"), fmCreate);
    EXPECT_EQ(file.Seek(kFar, soBeginning), kFar);
    file.WriteBuffer("Z", 1);
    EXPECT_EQ(file.Size(), kFar + 1);
    // The size is kFar + 1, so two before the end is kFar - 1: the last byte of the unwritten gap,
    // followed by the 'Z'.
    EXPECT_EQ(file.Seek(-2, soEnd), kFar - 1);
    // Set to 1 beforehand, so that the zero expected from the gap must have come from the read.
    char bytes[2] = {1, 1};
    file.ReadBuffer(bytes, 2);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 'Z');
    file.SetSize(10);
    EXPECT_EQ(file.Size(), 10);
}

TEST_F(TFileStreamTest, FailuresNameTheFile)
{
    const WideString missing = PathOf(u"missing.bin");
    // Caught by hand because the message is compared too; the ADD_FAILURE line catches the case
    // that nothing is raised.
    try {
        TFileStream file(missing, fmOpenRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(), u"Cannot open file \"" + missing + u"\". No such file or directory");
    }

    const WideString inMissingFolder = PathOf(u"no-folder/new.bin");
    try {
        TFileStream file(inMissingFolder, fmCreate);
        ADD_FAILURE() << "created a file in a missing folder";
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(),
                  u"Cannot create file \"" + inMissingFolder + u"\". No such file or directory");
        // Kept, so that a save can tell the reason in its own words.
        EXPECT_EQ(e.ErrorCode(), ENOENT);
    }

    // POSIX lets a folder be opened for reading, so a plain open would not be enough to refuse
    // this one.
    EXPECT_THROW(TFileStream(Utf8ToWide(FFolder.string()), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(Utf8ToWide(FFolder.string()), fmCreate), EFCreateError);
    EXPECT_THROW(TMemoryStream().LoadFromFile(missing), EFOpenError);
}

// A write the system refuses only when the data goes to the disk reaches whoever closes the
// file, with the file's name; the memory stream's save is one of them. A file that was only
// read asks nothing of the disk.
TEST_F(TFileStreamTest, CloseReportsWhatTheSystemRefusesLate)
{
    const WideString name = PathOf(u"late.bin");
    TFileStream file(name, fmCreate);
    file.WriteBuffer("0123", 4);
    {
        // As long as this object lives, flushing to the disk fails with the given error. The four
        // bytes were written before, so the error can come up no earlier than in Close.
        const test::TLateWriteError late(ENOSPC);
        try {
            file.Close();
            ADD_FAILURE() << "a refused flush passed";
        } catch (const EWriteError &e) {
            EXPECT_EQ(e.Message(), u"Cannot write file \"" + name + u"\". No space left on device");
        }
        TMemoryStream saved;
        saved.WriteBuffer("abc", 3);
        EXPECT_THROW(saved.SaveToFile(PathOf(u"saved.bin")), EWriteError);
    }
    // Closed also when it failed: nothing more moves and closing again is quiet.
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_NO_THROW(file.Close());

    TFileStream reader(name, fmOpenRead);
    const test::TLateWriteError late;
    EXPECT_NO_THROW(reader.Close());
    // Close on the reader must not even try to flush; no exception alone would not show that.
    EXPECT_EQ(late.FlushCalls(), 0);
}

// A write the system refuses at once - here the file-size limit, as on a full disk - names
// the file and the system's reason, whichever way the bytes went; so does a read-only
// stream's write.
TEST_F(TFileStreamTest, RefusedWritesNameTheFileAndTheReason)
{
    const WideString name = PathOf(u"full.bin");
    const WideString tooLarge = u"Cannot write file \"" + name + u"\". File too large";
    TMemoryStream source;
    source.WriteBuffer("0123456789", 10);
    // One way of getting bytes into the file. The lambdas capture nothing, so they convert to
    // plain function pointers and get both streams as arguments.
    struct TCase
    {
        const char *What;
        void (*Write)(TFileStream &file, TMemoryStream &source);
    };
    const TCase cases[] = {
        // Part of the bytes fit: the short write is reported, not the bytes taken.
        {"WriteBuffer", [](TFileStream &file, TMemoryStream &) { file.WriteBuffer("0123456", 7); }},
        {"CopyFrom", [](TFileStream &file, TMemoryStream &from) { (void)file.CopyFrom(from, 0); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // fmCreate empties the file again, so the second case does not start with the bytes the
        // first one got in.
        TFileStream file(name, fmCreate);
        // Four bytes fit, fewer than the 7 of WriteBuffer and the 10 of CopyFrom. Its count of 0
        // means the whole source, although source stands at its end.
        const test::TFileSizeLimit full(4);
        try {
            c.Write(file, source);
            ADD_FAILURE() << "a refused write passed";
        } catch (const EWriteError &e) {
            EXPECT_EQ(e.Message(), tooLarge);
        }
    }
    {
        TFileStream file(name, fmCreate);
        const test::TFileSizeLimit full(4);
        try {
            // A refused size raises EOSError with the error code, not EWriteError, but the text is
            // the same as for a refused write.
            file.SetSize(8);
            ADD_FAILURE() << "a refused size passed";
        } catch (const EOSError &e) {
            EXPECT_EQ(e.Message(), tooLarge);
            EXPECT_EQ(e.ErrorCode(), EFBIG);
        }
    }
    // The limit has ended with its scope, so the refusal below comes from the read-only open
    // alone.
    TFileStream reader(name, fmOpenRead);
    try {
        reader.WriteBuffer("z", 1);
        ADD_FAILURE() << "a read-only stream took a write";
    } catch (const EWriteError &e) {
        EXPECT_EQ(e.Message(), u"Cannot write file \"" + name + u"\". Bad file descriptor");
    }
}

TEST_F(TFileStreamTest, MemoryStreamSavesToAndLoadsFromFiles)
{
    TMemoryStream saved;
    // More than 65536 bytes, so a transfer through a buffer of up to 64 KB needs more than one
    // round.
    std::vector<std::uint8_t> data(70000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    saved.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
    saved.SaveToFile(PathOf(u"saved.bin"));

    TMemoryStream loaded;
    loaded.LoadFromFile(PathOf(u"saved.bin"));
    EXPECT_EQ(loaded.Position(), 0);
    ASSERT_EQ(loaded.Size(), 70000);
    EXPECT_EQ(std::vector<std::uint8_t>(loaded.Memory(), loaded.Memory() + 70000), data);

    TFileStream file(PathOf(u"copy.bin"), fmCreate);
    EXPECT_EQ(file.CopyFrom(loaded, 0), 70000);
    EXPECT_EQ(file.Size(), 70000);
}

} // namespace
} // namespace kelvara
