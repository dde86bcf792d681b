/*
 * Checks how a picture is picked from the attributes of a chunk node and decoded. Small PNGs in
 * distinct colours are placed in a file in memory, so the colour of the result tells which chunk
 * was read. Missing, empty, undecodable and removed attributes all give no image rather than an
 * error.
 */
#include "chunkfiles/ui/IFFImageRoutines.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/IFFObjects.h"
#include "chunkfiles/IFFTextRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "platform/rtl/TMemoryStream.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace kelvara {
namespace {

using namespace std::string_literals;
using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::LanguageChunk;

std::string PngBytes(QColor colour)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(IFFImageRoutinesTest, PicturesInTheBestLanguage)
{
    // The preferred languages are global, so they are put back at the end for the tests that
    // follow.
    const std::vector<std::uint16_t> saved = UILanguages;
    // The file has no 1031, so the second preference, 1033, gives red. Blue comes first in the
    // file but its language, 1036, is not on the list.
    UILanguages = {1031, 1033};
    const std::string bytes =
        Chunk("RIFF",
              "DESK"s
                  + Chunk("RIFF",
                          "PNG "s + LanguageChunk(1036, PngBytes(Qt::blue))
                              + LanguageChunk(1033, PngBytes(Qt::red)))
                  + Chunk("PICT", PngBytes(Qt::green)) + Chunk("BAD ", "no picture")
                  + Chunk("NONE", ""));
    TMemoryStream memory;
    memory.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing left the position at the end, so it is moved back for the stream to be read from its
    // start.
    memory.SetPosition(0);
    TComPtr<IIFFStream> iff = CreateObject<TIFFStream>(&memory, false, false);
    TComPtr<IIFFNode> desk = GetIFFFirstNode(static_cast<TIFFStream *>(iff.Get()));

    const std::optional<QImage> red = ReadLanguagePNG(desk.Get(), ID("PNG "));
    ASSERT_TRUE(red);
    EXPECT_EQ(red->size(), QSize(3, 2));
    EXPECT_EQ(red->pixelColor(1, 1), QColor(Qt::red));
    // PICT holds the PNG directly, without a layer of languages, and is read by the same call.
    const std::optional<QImage> green = ReadLanguagePNG(desk.Get(), ID("PICT"));
    ASSERT_TRUE(green);
    EXPECT_EQ(green->pixelColor(0, 0), QColor(Qt::green));
    EXPECT_FALSE(ReadLanguagePNG(desk.Get(), ID("BAD ")));
    EXPECT_FALSE(ReadLanguagePNG(desk.Get(), ID("NONE")));
    EXPECT_FALSE(ReadLanguagePNG(desk.Get(), ID("MISS")));
    EXPECT_FALSE(ReadPNGAttribute(nullptr));

    // The attribute is fetched before its removal; the pointer keeps the object alive, but it no
    // longer has a picture to give.
    TComPtr<IIFFAttribute> removed = desk->FindAttribute(std::vector{ID("PICT")});
    desk->RemoveAttribute(ID("PICT"));
    EXPECT_FALSE(ReadPNGAttribute(removed.Get()));
    UILanguages = saved;
}

} // namespace
} // namespace kelvara
