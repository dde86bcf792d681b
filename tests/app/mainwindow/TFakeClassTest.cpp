/*
 * Checks the root handlers that put the program's version into a new chunk file and compare it
 * when a file is opened. Both directions use the same 28 bytes, built by hand here, so the layout
 * on disk is fixed by the test and not by the writer alone.
 */
#include "app/mainwindow/TFakeClass.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SystemRoutines.h"
#include "platform/rtl/TMemoryStream.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/MessageDialogs.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

using namespace std::string_literals;

// Lowest byte first, as chunk files store numbers: 0x0102 gives 02 01 and six zero bytes.
std::string LittleEndian64(std::uint64_t value)
{
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A chunk stream over `stream` with the program's root handlers.
TIFFStream *StreamWithRootHandlers(TMemoryStream &stream)
{
    // The caller ends the chunk stream with Free; `stream` has to outlive it.
    return CreateObject<TIFFStream>(&stream,
                                    TNotifyEvent(&FakeClass(), &TFakeClass::NewIFFRoot),
                                    TNotifyEvent(&FakeClass(), &TFakeClass::IFFRootOpened),
                                    false,
                                    false);
}

class TFakeClassTest : public ::testing::Test
{
protected:
    // The warning is kept as answered for the whole run, so without this a later test would not
    // see it.
    void TearDown() override { ClearRememberedAnswers(); }

    // Opens a chunk file whose root form holds "SVER" = `version`.
    void Open(std::uint64_t version)
    {
        // The form size 0x14 is 20: 4 bytes of DESK, 8 of the SVER header and 8 of the value. The
        // s suffix keeps the zero bytes, at which a plain literal would end.
        const std::string bytes =
            "RIFF\x14\0\0\0DESK"s + "SVER\x08\0\0\0"s + LittleEndian64(version);
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        stream.SetPosition(0);
        StreamWithRootHandlers(stream)->Free();
    }

    testing::TScriptedDialogs Dialogs;
};

TEST_F(TFakeClassTest, ANewFileStartsItsRootFormWithTheProgramVersion)
{
    TMemoryStream stream;
    TIFFStream *iff = StreamWithRootHandlers(stream);
    iff->AddStdChunkIn(iff->Root(), kIFFRiffID, TFourChars::FromText("DESK"));
    // Free closes the open root form, so the bytes are read after it.
    iff->Free();
    std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(bytes.data(), stream.Size());
    EXPECT_EQ(bytes,
              "RIFF\x14\0\0\0DESK"s + "SVER\x08\0\0\0"s + LittleEndian64(GetFileVersion64()));
}

TEST_F(TFakeClassTest, AFileOfANewerVersionWarnsOncePerRun)
{
    const std::uint64_t program = GetFileVersion64();
    // The lowest 16 bits are the build and do not count: +5 changes those alone, while +0x10000
    // raises the part above them and warns.
    Open(program + 5);       // a newer build only
    Open(program - 0x10000); // older
    Open(0);                 // no stamp
    EXPECT_TRUE(Dialogs.Messages.empty());
    Open(program + 0x10000); // a newer release
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_EQ(Dialogs.Messages[0].DlgType, TMsgDlgType::mtWarning);
    Open(program + 0x10000);
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
}

} // namespace
} // namespace kelvara
