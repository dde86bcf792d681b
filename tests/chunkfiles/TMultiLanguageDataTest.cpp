/*
 * Exercises a store that holds one stream per language number, and a variant of it that loads from
 * and saves to a container in a chunk file. The store takes ownership of the streams handed to it,
 * and looks them up by language, by position or through a current language. In the file tests, a
 * tree is built from literal bytes, the container is found by walking down from the root, and the
 * written file is compared byte for byte with an expected one. Loading must come before the
 * argument-free save, which writes back to the container that was loaded.
 */
#include "chunkfiles/TMultiLanguageData.h"

#include "ChunkTestSupport.h"
#include "platform/rtl/TMemoryStream.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::DumpTree;
using chunk_test::ID;
using chunk_test::LanguageChunk;
using chunk_test::TOpenIFF;

// Writing leaves the position at the end of the stream, which does not disturb StreamText, as that
// reads the whole memory block whatever the position.
std::unique_ptr<TMemoryStream> Bytes(const std::string &bytes)
{
    auto stream = std::make_unique<TMemoryStream>();
    stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return stream;
}

std::string StreamText(TMemoryStream *stream)
{
    return std::string(reinterpret_cast<const char *>(stream->Memory()),
                       static_cast<std::size_t>(stream->Size()));
}

TEST(TMultiLanguageDataTest, EntriesAndTheCurrentLanguage)
{
    TMultiLanguageData<TMemoryStream> data;
    // Zero is refused as a language because it is also the value reported when there is no current
    // language.
    EXPECT_FALSE(data.Add(0, Bytes("x")));
    EXPECT_TRUE(data.Add(1033, Bytes("en")));
    // A duplicate is refused rather than replacing the entry, so "en" is still there two lines
    // down.
    EXPECT_FALSE(data.Add(1033, Bytes("again")));
    EXPECT_EQ(data.Count(), 1);
    EXPECT_EQ(StreamText(data.GetItem(1033)), "en");

    EXPECT_TRUE(data.Add(1031, Bytes("de")));
    EXPECT_TRUE(data.Add(1036, Bytes("fr")));
    data.SetCurrentLCID(1036);
    // The current language is kept by its number: removing 1031, which was added before 1036, does
    // not move it to another entry.
    EXPECT_TRUE(data.Remove(1031));
    EXPECT_EQ(data.GetCurrentLCID(), 1036);
    EXPECT_EQ(StreamText(data.GetCurrent()), "fr");
    EXPECT_FALSE(data.Remove(1031));
    EXPECT_TRUE(data.Remove(1036));
    EXPECT_EQ(data.GetCurrentLCID(), 0);
    EXPECT_EQ(data.GetCurrent(), nullptr);
    // Without a current language there is nowhere to put the stream, so it is discarded and the
    // count stays at 1.
    data.SetCurrent(Bytes("dropped"));
    EXPECT_EQ(data.Count(), 1);

    data.SetItem(1033, Bytes("EN"));
    // SetItem replaces an existing entry but does not create one, so 1040 remains unknown until
    // Add is called for it.
    data.SetItem(1040, Bytes("none"));
    EXPECT_EQ(StreamText(data.GetObject(0)), "EN");
    EXPECT_EQ(data.GetLCID(0), 1033);
    EXPECT_EQ(data.GetLCID(1), 0);
    EXPECT_EQ(data.GetLCID(-1), 0);
    EXPECT_EQ(data.GetObject(1), nullptr);
    EXPECT_EQ(data.GetItem(1040), nullptr);

    // A language without an entry may be made current; the entry added for it afterwards is then
    // found through GetCurrent.
    data.SetCurrentLCID(1040);
    EXPECT_EQ(data.GetCurrent(), nullptr);
    EXPECT_TRUE(data.Add(1040, Bytes("it")));
    EXPECT_EQ(StreamText(data.GetCurrent()), "it");
    data.SetCurrent(Bytes("IT"));
    EXPECT_EQ(StreamText(data.GetItem(1040)), "IT");
    data.SetCurrentLCID(1033);
    EXPECT_EQ(StreamText(data.GetCurrent()), "EN");
}

// Five children give two entries: 1031 and 1033. The id starting with two zero bytes and the empty
// 1036 are passed over, and the second 1031 loses to the first. The s suffix keeps the zero bytes
// in the id, which a plain literal would end at.
const std::string kPictures =
    Chunk("RIFF",
          "DESK"s
              + Chunk("RIFF",
                      "PNG "s + LanguageChunk(1031, "de") + LanguageChunk(1033, "en")
                          + Chunk("\0\0XY"s, "zero") + LanguageChunk(1036, "")
                          + LanguageChunk(1031, "DE")));

TEST(TMultiLanguageStreamIFFTest, LoadsOneEntryPerLanguageWithData)
{
    TOpenIFF file(kPictures);
    PChunkItem container = file.IFF->GetChunk(file.IFF->GetChunk(file.IFF->Root(), 0), 0);
    TMultiLanguageStreamIFF data;
    // A current language set beforehand shows that loading resets it to 0.
    data.SetCurrentLCID(1033);
    EXPECT_EQ(data.LoadFromIFFStream(file.IFF, container, 0), 0u);
    EXPECT_EQ(data.Count(), 2);
    EXPECT_EQ(data.GetCurrentLCID(), 0);
    EXPECT_EQ(StreamText(data.GetItem(1031)), "de");
    EXPECT_EQ(StreamText(data.GetItem(1033)), "en");
    // The loaded stream is left at its end, after its 2 bytes, so a reader has to rewind it first.
    EXPECT_EQ(data.GetItem(1033)->Position(), 2);
    // Loading does not take over the container's "PNG " type; the type stays as it was
    // constructed.
    EXPECT_EQ(data.GetChunkTypeID(), TFourChars());
}

TEST(TMultiLanguageStreamIFFTest, SavingRecyclesRemovedLanguagesAndWritesEntries)
{
    TOpenIFF file(Chunk("RIFF",
                        "DESK"s
                            + Chunk("RIFF",
                                    "PNG "s + LanguageChunk(1031, "de") + LanguageChunk(1034, "es")
                                        + LanguageChunk(1036, "fr") + LanguageChunk(1033, "en"))));
    PChunkItem container = file.IFF->GetChunk(file.IFF->GetChunk(file.IFF->Root(), 0), 0);
    TMultiLanguageStreamIFF data;
    data.LoadFromIFFStream(file.IFF, container, 0);
    ASSERT_EQ(data.Count(), 4);
    // Three neighbouring chunks are dropped so that saving can merge them. The first becomes JUNK
    // and keeps its 2 data bytes, then swallows the two chunks behind it with their 8-byte
    // headers: 2 + 10 + 10 = 22 bytes of JUNK data.
    data.Remove(1031);
    data.Remove(1034);
    data.Remove(1036);
    data.SetItem(1033, Bytes("EN!"));
    data.Add(1040, Bytes("it"));
    data.Save();
    EXPECT_EQ(
        file.Bytes(),
        Chunk("RIFF",
              "DESK"s
                  + Chunk("RIFF",
                          "PNG "s
                              + Chunk("JUNK",
                                      "de" + LanguageChunk(1034, "es") + LanguageChunk(1036, "fr"))
                              + LanguageChunk(1033, "EN!") + LanguageChunk(1040, "it"))));
    EXPECT_TRUE(file.TreeMatchesReopened());
}

TEST(TMultiLanguageStreamIFFTest, SavesIntoANewContainer)
{
    TOpenIFF file(Chunk("RIFF", "DESK"s));
    TMultiLanguageStreamIFF data(ID("PNG "));
    data.Add(1033, Bytes("png"));
    PChunkItem chunk = file.IFF->GetChunk(file.IFF->Root(), 0);
    // The flag works both ways: true passes the parent in which a container is to be made, and
    // after the save it is false and `chunk` points to the new container.
    bool parentChunk = true;
    EXPECT_EQ(data.SaveToIFFStream(file.IFF, chunk, parentChunk, 0), 0u);
    EXPECT_FALSE(parentChunk);
    EXPECT_EQ(chunk->sTypeID, ID("PNG "));
    EXPECT_EQ(file.Bytes(),
              Chunk("RIFF", "DESK"s + Chunk("RIFF", "PNG "s + LanguageChunk(1033, "png"))));
    EXPECT_TRUE(file.TreeMatchesReopened());
}

} // namespace
} // namespace kelvara
