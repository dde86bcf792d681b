/*
 * Encodes pictures with the PNG writer and reads them back with a small decoder written here, so
 * the writer is not checked against itself. Encode collects the bytes the writer hands to its
 * sink, Chunks cuts them into chunks and checks each CRC, and Decode inflates the image data and
 * undoes the row filters. The other tests look at the size of the pieces, at exceptions from the
 * row hook or the sink, and at sizes that do not match the pixels.
 */
#include "common/TPngWriter.h"

#include "platform/rtl/Exception.h"
#include "support/StoppingRowHook.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>
#include <zlib.h>

namespace kelvara {
namespace {

std::uint32_t BigEndian(const std::uint8_t *at)
{
    // Each byte is widened before the shift; as a promoted int, a byte of 0x80 or more shifted by
    // 24 would not fit the sign.
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8)
           | at[3];
}

struct TChunk
{
    std::string Type;
    std::vector<std::uint8_t> Data;
    std::uint32_t Crc;
};

// The file's chunks after the signature; fails the test on a bad signature, a chunk that
// runs past the end or a wrong CRC.
std::vector<TChunk> Chunks(const std::vector<std::uint8_t> &file)
{
    const std::vector<std::uint8_t> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(file.size() >= 8 && std::equal(signature.begin(), signature.end(), file.begin()));
    std::vector<TChunk> chunks;
    // The signature takes 8 bytes. A shorter file skips the loop and gives an empty list, which
    // Decode then reports.
    for (std::size_t at = 8; at < file.size();) {
        // Length, type and CRC take 12 bytes besides the data. The first comparison must come
        // first: it keeps the subtraction in the second from wrapping and makes sure that four
        // length bytes can be read.
        if (file.size() - at < 12 || file.size() - at - 12 < BigEndian(&file[at])) {
            ADD_FAILURE() << "chunk at " << at << " runs past the end";
            break;
        }
        const std::size_t length = BigEndian(&file[at]);
        TChunk chunk{std::string(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                 file.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                     {file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length)},
                     BigEndian(&file[at + 8 + length])};
        // The CRC covers the type and the data but not the length field, hence the start at offset
        // 4 and the 4 extra bytes.
        EXPECT_EQ(chunk.Crc, crc32(0, &file[at + 4], static_cast<uInt>(4 + length))) << chunk.Type;
        chunks.push_back(std::move(chunk));
        at += 12 + length;
    }
    return chunks;
}

// Predicts a byte from its left (a), upper (b) and upper left (c) neighbours by taking the one
// nearest to a + b - c. Ties go to a, then b, and that order is part of the format. With a = 10, b
// = 20 and c = 12 the estimate is 18, the distances are 8, 2 and 6, and the result is 20.
std::int32_t Paeth(std::int32_t a, std::int32_t b, std::int32_t c)
{
    const std::int32_t p = a + b - c;
    const std::int32_t pa = std::abs(p - a);
    const std::int32_t pb = std::abs(p - b);
    const std::int32_t pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

struct TDecoded
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint32_t> Pixels;
    // The filter numbers met in the rows, kept so that a test can tell which ones the writer
    // chose.
    std::set<std::uint8_t> Filters;
};

// An RGB picture of 8 bits a channel decoded with zlib's inflate and the filters undone
// here, as 0x00RRGGBB row by row.
TDecoded Decode(const std::vector<std::uint8_t> &file)
{
    const std::vector<TChunk> chunks = Chunks(file);
    TDecoded decoded;
    if (chunks.size() < 3 || chunks.front().Type != "IHDR" || chunks.back().Type != "IEND") {
        ADD_FAILURE() << "not IHDR ... IEND";
        return decoded;
    }
    const std::vector<std::uint8_t> &header = chunks.front().Data;
    EXPECT_EQ(header.size(), 13U);
    // After width and height come a depth of 8 bits, colour type 2 for RGB, and zeros for
    // compression, filter method and no interlacing. The decoding below holds for this layout
    // alone.
    EXPECT_EQ(std::vector<std::uint8_t>(header.begin() + 8, header.end()),
              (std::vector<std::uint8_t>{8, 2, 0, 0, 0}));
    decoded.Width = static_cast<std::int32_t>(BigEndian(&header[0]));
    decoded.Height = static_cast<std::int32_t>(BigEndian(&header[4]));
    std::vector<std::uint8_t> compressed;
    // The IDAT chunks are slices of a single zlib stream, so their data must be joined in file
    // order before inflating.
    for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].Type, "IDAT");
        compressed.insert(compressed.end(), chunks[i].Data.begin(), chunks[i].Data.end());
    }
    EXPECT_TRUE(chunks.back().Data.empty());
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(decoded.Width);
    // Each row is preceded by one filter byte: a width of 37 gives 112 bytes a row, and 11 rows
    // give 1232.
    std::vector<std::uint8_t> filtered(static_cast<std::size_t>(decoded.Height) * (rowBytes + 1));
    uLongf size = static_cast<uLongf>(filtered.size());
    // size goes in as the room available and comes out as the bytes produced. Too much data fails
    // the call itself; too little is caught by the second comparison.
    if (uncompress(filtered.data(), &size, compressed.data(), compressed.size()) != Z_OK
        || size != filtered.size()) {
        ADD_FAILURE() << "the image data does not inflate to the picture's size";
        return decoded;
    }
    // The format treats the row above the first one as all zeros.
    std::vector<std::uint8_t> above(rowBytes, 0);
    std::vector<std::uint8_t> row(rowBytes);
    for (std::size_t y = 0; y < static_cast<std::size_t>(decoded.Height); ++y) {
        const std::uint8_t *line = &filtered[y * (rowBytes + 1)];
        const std::uint8_t filter = line[0];
        decoded.Filters.insert(filter);
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The neighbour to the left is the same channel of the previous pixel, three bytes
            // back, and counts as 0 for the first pixel. It is read from the decoded row, so the
            // bytes must be restored from left to right.
            const std::int32_t a = i >= 3 ? row[i - 3] : 0;
            const std::int32_t b = above[i];
            const std::int32_t c = i >= 3 ? above[i - 3] : 0;
            const std::int32_t predicted = filter == 0   ? 0
                                           : filter == 1 ? a
                                           : filter == 2 ? b
                                           : filter == 3 ? (a + b) / 2
                                                         : Paeth(a, b, c);
            EXPECT_LE(filter, 4);
            // The cast wraps the sum at 256, as the format asks: 250 + 10 gives 4.
            row[i] = static_cast<std::uint8_t>(line[i + 1] + predicted);
        }
        for (std::size_t x = 0; x < rowBytes; x += 3) {
            decoded.Pixels.push_back((std::uint32_t{row[x]} << 16)
                                     | (std::uint32_t{row[x + 1]} << 8) | row[x + 2]);
        }
        // The finished row becomes the one above. The old contents left in row do no harm, as each
        // byte is written before it is read.
        std::swap(row, above);
    }
    return decoded;
}

std::vector<std::uint8_t> Encode(std::int32_t width,
                                 std::int32_t height,
                                 const std::vector<std::uint32_t> &pixels,
                                 const TPngWriter::TRowHook &eachRow = {})
{
    std::vector<std::uint8_t> file;
    TPngWriter::Encode(
        width,
        height,
        pixels,
        [&file](std::span<const std::uint8_t> bytes) {
            file.insert(file.end(), bytes.begin(), bytes.end());
        },
        eachRow);
    return file;
}

std::vector<std::uint32_t>
Picture(std::int32_t width, std::int32_t height, std::uint32_t (*pixel)(std::int32_t, std::int32_t))
{
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            pixels.push_back(pixel(x, y));
        }
    }
    return pixels;
}

std::uint32_t RandomPixel(std::int32_t, std::int32_t)
{
    // The fixed seed repeats the same sequence in each run, but the generator is shared, so a
    // picture depends on how many pixels were drawn before it.
    static std::mt19937 random(11);
    return random();
}

TEST(PngWriterTest, PicturesDecodeToTheSamePixels)
{
    struct TCase
    {
        const char *Name;
        std::int32_t Width, Height;
        std::uint32_t (*Pixel)(std::int32_t, std::int32_t);
    };
    // The alpha byte is set in some and must not count; gradients and stripes make the
    // writer choose each of the filters; random pixels do not deflate and fill several
    // IDAT chunks.
    const TCase cases[] = {
        {"one pixel", 1, 1, [](std::int32_t, std::int32_t) { return 0xFF123456U; }},
        {"one column", 1, 17, [](std::int32_t, std::int32_t y) { return 0x00010203U * y; }},
        {"three colours, odd width",
         37,
         11,
         [](std::int32_t x, std::int32_t y) {
             return std::array<std::uint32_t, 3>{0xFFFFFF, 0xFF0000, 0x0080FF}[(x * y) % 3];
         }},
        {"horizontal gradient",
         255,
         3,
         [](std::int32_t x, std::int32_t) { return 0x80010101U * static_cast<std::uint32_t>(x); }},
        {"diagonal gradients",
         99,
         51,
         [](std::int32_t x, std::int32_t y) {
             // Each channel is masked before packing, so none spills into its neighbour; 3 * x - y
             // is negative at x = 0, y = 1 and becomes 0xFF.
             return static_cast<std::uint32_t>(((x + y) & 0xFF) << 16 | ((3 * x - y) & 0xFF) << 8
                                               | ((x * y) & 0xFF));
         }},
        {"random, several chunks", 211, 157, RandomPixel},
    };
    std::set<std::uint8_t> filters;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<std::uint32_t> pixels = Picture(c.Width, c.Height, c.Pixel);
        const TDecoded decoded = Decode(Encode(c.Width, c.Height, pixels));
        EXPECT_EQ(decoded.Width, c.Width);
        EXPECT_EQ(decoded.Height, c.Height);
        ASSERT_EQ(decoded.Pixels.size(), pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // The mask drops the alpha byte, so 0xFF123456 has to come back as 0x123456.
            ASSERT_EQ(decoded.Pixels[i], pixels[i] & 0x00FFFFFF) << "pixel " << i;
        }
        filters.insert(decoded.Filters.begin(), decoded.Filters.end());
    }
    // If the writer stopped choosing one of the filters for these pictures, its decoding would go
    // untested, so all five must turn up.
    EXPECT_EQ(filters, (std::set<std::uint8_t>{0, 1, 2, 3, 4}));
}

TEST(PngWriterTest, TheFileGoesOutInPiecesAndTheHeaderCarriesItsKnownCrc)
{
    // 300 by 200 pixels make 180200 bytes with the filter bytes. Random data does not shrink, so
    // at least three chunks of 64 KiB are needed, six pieces in all.
    const std::vector<std::uint32_t> pixels = Picture(300, 200, RandomPixel);
    std::vector<std::size_t> pieces;
    TPngWriter::Encode(300, 200, pixels, [&pieces](std::span<const std::uint8_t> bytes) {
        pieces.push_back(bytes.size());
    });
    // Signature, IHDR, the IDAT chunks of at most 64 KiB, IEND.
    ASSERT_GE(pieces.size(), 6U);
    for (const std::size_t piece : pieces) {
        EXPECT_LE(piece, 65536U + 12U);
    }
    // From python3: hex(zlib.crc32(b"IHDR" + struct.pack(">IIBBBBB", 3, 2, 8, 2, 0, 0, 0)))
    // and hex(zlib.crc32(b"IEND")).
    const std::vector<std::uint8_t> file = Encode(3, 2, std::vector<std::uint32_t>(6, 0));
    const std::vector<TChunk> chunks = Chunks(file);
    ASSERT_GE(chunks.size(), 2U);
    EXPECT_EQ(chunks.front().Crc, 0x1216F14DU);
    EXPECT_EQ(chunks.back().Crc, 0xAE426082U);
}

// A raise from the row hook or from the sink ends the work there, and nothing is left
// behind (the sanitizer of the test build reports any leak).
TEST(PngWriterTest, ARaiseFromTheRowHookOrTheSinkStopsTheEncoding)
{
    // Several IDAT chunks, the first sent while rows are still to come.
    constexpr std::int32_t W = 300;
    constexpr std::int32_t H = 200;
    const std::vector<std::uint32_t> pixels = Picture(W, H, RandomPixel);
    std::int32_t rows = 0;
    (void)Encode(W, H, pixels, [&rows] { ++rows; });
    // The hook runs once for each row.
    EXPECT_EQ(rows, H);
    for (const std::int32_t stop : {1, 40, H}) {
        rows = 0;
        EXPECT_THROW((void)Encode(W, H, pixels, testing::StoppingRowHook(rows, stop)), EAbort);
        // Stops on the first, an inner and the last row; an equal count shows that the hook was
        // not called again after its raise.
        EXPECT_EQ(rows, stop);
    }
    for (const std::size_t failing : {0, 2, 3}) {
        std::size_t calls = 0;
        rows = 0;
        EXPECT_THROW(TPngWriter::Encode(
                         W,
                         H,
                         pixels,
                         [&calls, failing](std::span<const std::uint8_t>) {
                             // The count goes up even on the call that throws, so failing + 1
                             // below means that no piece followed the refused one.
                             if (calls++ == failing) {
                                 throw EWriteError();
                             }
                         },
                         [&rows] { ++rows; }),
                     EWriteError);
        EXPECT_EQ(calls, failing + 1);
        // The failure must surface while rows are still being encoded, not after the last one.
        EXPECT_LT(rows, H);
    }
}

TEST(PngWriterTest, ASizeThatDoesNotFitThePixelsRaisesBeforeAnyByte)
{
    std::size_t calls = 0;
    const auto sink = [&calls](std::span<const std::uint8_t>) { ++calls; };
    const std::vector<std::uint32_t> six(6, 0);
    EXPECT_THROW(TPngWriter::Encode(4, 2, six, sink), EArgumentException);
    EXPECT_THROW(TPngWriter::Encode(0, 0, {}, sink), EArgumentException);
    // The product of -2 and -3 is 6, the number of pixels given, so comparing the product alone
    // would let this size through. The empty picture above matches its pixel count in the same
    // way.
    EXPECT_THROW(TPngWriter::Encode(-2, -3, six, sink), EArgumentException);
    EXPECT_EQ(calls, 0U);
}

} // namespace
} // namespace kelvara
