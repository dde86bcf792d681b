/*
 * Turns 32-bit pixels into the bytes of a one-image GIF file in two stages: reduction to a colour
 * table with one index per pixel, then header and LZW coding. Reduce counts the distinct colours
 * and, above 256 of them, has MedianCut divide the list into ranges; Average makes a table entry
 * from a range and Nearest maps colours to entries. Encode writes the header and the table, then
 * CompressIndices finds known strings in TCodeTable and packs codes through TCodeWriter. CheckSize
 * has to pass first, because the later loops rely on whole rows and at least one pixel.
 */
#include "common/TGifWriter.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <unordered_map>

namespace kelvara {

namespace {

constexpr std::uint32_t RgbMask = 0x00FFFFFF;
constexpr std::int32_t MaxCodeBits = 12;
constexpr std::int32_t CodeLimit = 1 << MaxCodeBits;

std::int32_t Channel(std::uint32_t color, std::int32_t channel) noexcept
{
    return static_cast<std::int32_t>((color >> (16 - 8 * channel)) & 0xFF);
}

struct TColorCount
{
    std::uint32_t Color;
    std::uint64_t Count;
};

// A box of the median cut: a range of the colour list.
struct TBox
{
    std::size_t Begin;
    std::size_t End;
    std::int32_t WidestChannel = 0;
    std::int32_t Width = 0;
};

// Finds the channel with the largest spread in the box. On a tie the comparison keeps the earlier
// channel, so red goes before green and green before blue.
void Measure(TBox &box, const std::vector<TColorCount> &colors)
{
    std::array<std::int32_t, 3> low{255, 255, 255};
    std::array<std::int32_t, 3> high{0, 0, 0};
    for (std::size_t i = box.Begin; i < box.End; ++i) {
        for (std::int32_t c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], Channel(colors[i].Color, c));
            high[c] = std::max(high[c], Channel(colors[i].Color, c));
        }
    }
    box.Width = -1;
    for (std::int32_t c = 0; c < 3; ++c) {
        if (high[c] - low[c] > box.Width) {
            box.Width = high[c] - low[c];
            box.WidestChannel = c;
        }
    }
}

// Splits the boxes at the pixel-weighted median of their widest channel, the widest box
// first, until there are MaxColors boxes or none holds two colours.
std::vector<TBox> MedianCut(std::vector<TColorCount> &colors)
{
    std::vector<TBox> boxes{TBox{0, colors.size()}};
    Measure(boxes.front(), colors);
    while (boxes.size() < static_cast<std::size_t>(TGifWriter::MaxColors)) {
        TBox *widest = nullptr;
        for (TBox &box : boxes) {
            // A box of one colour cannot be split; the colours are distinct, so a larger box has a
            // width of at least 1.
            if (box.End - box.Begin > 1 && (widest == nullptr || box.Width > widest->Width)) {
                widest = &box;
            }
        }
        if (widest == nullptr) {
            break;
        }
        const std::int32_t channel = widest->WidestChannel;
        const auto first = colors.begin() + static_cast<std::ptrdiff_t>(widest->Begin);
        const auto last = colors.begin() + static_cast<std::ptrdiff_t>(widest->End);
        std::sort(first, last, [channel](const TColorCount &a, const TColorCount &b) {
            return Channel(a.Color, channel) < Channel(b.Color, channel);
        });
        std::uint64_t total = 0;
        for (auto it = first; it != last; ++it) {
            total += it->Count;
        }
        std::uint64_t sum = 0;
        std::size_t split = widest->Begin + 1;
        // The loop stops one short of the end so that both halves keep at least one colour. With
        // counts 1, 1, 8 the sum does not reach half of 10 and the split falls before the last
        // colour; with 8, 1, 1 it falls after the first.
        for (std::size_t i = widest->Begin; i + 1 < widest->End; ++i) {
            sum += colors[i].Count;
            split = i + 1;
            if (2 * sum >= total) {
                break;
            }
        }
        // The upper half takes the old End before it is overwritten, and push_back comes last
        // because it may move the boxes and leave `widest` dangling.
        TBox upper{split, widest->End};
        widest->End = split;
        Measure(*widest, colors);
        Measure(upper, colors);
        boxes.push_back(upper);
    }
    return boxes;
}

// Pixel-weighted mean of the box per channel, rounded to nearest by adding half the count: 10 once
// and 11 twice give (32 + 1) / 3 = 11. An empty box would divide by zero; MedianCut leaves none
// empty for a non-empty list.
std::uint32_t Average(const TBox &box, const std::vector<TColorCount> &colors)
{
    std::array<std::uint64_t, 3> sums{};
    std::uint64_t count = 0;
    for (std::size_t i = box.Begin; i < box.End; ++i) {
        for (std::int32_t c = 0; c < 3; ++c) {
            sums[c] += static_cast<std::uint64_t>(Channel(colors[i].Color, c)) * colors[i].Count;
        }
        count += colors[i].Count;
    }
    std::uint32_t color = 0;
    for (std::int32_t c = 0; c < 3; ++c) {
        color = (color << 8) | static_cast<std::uint32_t>((sums[c] + count / 2) / count);
    }
    return color;
}

// Smallest squared RGB distance; on a tie the lower index wins. The index fits a byte because the
// table has at most 256 entries.
std::uint8_t Nearest(std::uint32_t color, const std::vector<std::uint32_t> &table)
{
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    std::size_t bestIndex = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        std::int64_t distance = 0;
        for (std::int32_t c = 0; c < 3; ++c) {
            const std::int64_t d = Channel(color, c) - Channel(table[i], c);
            distance += d * d;
        }
        if (distance < best) {
            best = distance;
            bestIndex = i;
        }
    }
    return static_cast<std::uint8_t>(bestIndex);
}

// Collects the codes' bits, least significant first, into data sub-blocks of at most 255
// bytes.
class TCodeWriter
{
public:
    explicit TCodeWriter(std::vector<std::uint8_t> &out)
        : FOut(out)
    {}
    void Write(std::int32_t code, std::int32_t bits)
    {
        // Fewer than 8 bits remain from the call before, so with a code of up to 12 bits at most
        // 19 are in use. Codes 4, 1 and 5 of 3 bits each build 0x14C: byte 0x4C goes out and one
        // bit, 1, waits.
        FAccumulator |= static_cast<std::uint32_t>(code) << FBits;
        FBits += bits;
        while (FBits >= 8) {
            Put(static_cast<std::uint8_t>(FAccumulator & 0xFF));
            FAccumulator >>= 8;
            FBits -= 8;
        }
    }
    // Writes the last bits and the closing empty sub-block.
    void Finish()
    {
        if (FBits > 0) {
            Put(static_cast<std::uint8_t>(FAccumulator & 0xFF));
        }
        FlushBlock();
        FOut.push_back(0);
    }

private:
    void Put(std::uint8_t byte)
    {
        FBlock[FBlockSize++] = byte;
        if (FBlockSize == FBlock.size()) {
            FlushBlock();
        }
    }
    void FlushBlock()
    {
        // A sub-block of length 0 ends the image data, so an empty block must not be written here;
        // Finish appends that terminator itself.
        if (FBlockSize == 0) {
            return;
        }
        FOut.push_back(static_cast<std::uint8_t>(FBlockSize));
        FOut.insert(
            FOut.end(), FBlock.begin(), FBlock.begin() + static_cast<std::ptrdiff_t>(FBlockSize));
        FBlockSize = 0;
    }

    std::vector<std::uint8_t> &FOut;
    std::array<std::uint8_t, 255> FBlock{};
    std::size_t FBlockSize = 0;
    std::uint32_t FAccumulator = 0;
    std::int32_t FBits = 0;
};

// The string table of the coder: (prefix code, next index) to code, open addressing.
class TCodeTable
{
public:
    // Has to run before the first lookup: the arrays start as zeros, and without a -1 slot the
    // probing for an absent key would not end. Key 0 is a real pair, so 0 cannot mark a free slot.
    void Clear() { std::fill(FKeys.begin(), FKeys.end(), -1); }
    // The code of the pair, -1 when absent; `slot` is where it would go.
    std::int32_t Find(std::int32_t key, std::size_t &slot) const
    {
        // The shift by 19 leaves the top 13 bits of the 32-bit product, one of 8192 slots. Fewer
        // than 4096 codes are stored between clears, so the table stays under half full and linear
        // probing meets a free slot.
        slot = (static_cast<std::uint32_t>(key) * 2654435761U >> 19) & (Size - 1);
        while (FKeys[slot] != -1) {
            if (FKeys[slot] == key) {
                return FCodes[slot];
            }
            slot = (slot + 1) & (Size - 1);
        }
        return -1;
    }
    void Add(std::size_t slot, std::int32_t key, std::int32_t code)
    {
        FKeys[slot] = key;
        FCodes[slot] = static_cast<std::int16_t>(code);
    }

private:
    static constexpr std::size_t Size = 8192;
    std::array<std::int32_t, Size> FKeys{};
    std::array<std::int16_t, Size> FCodes{};
};

void CompressIndices(std::span<const std::uint8_t> indices,
                     std::int32_t width,
                     std::int32_t minCodeSize,
                     std::vector<std::uint8_t> &out,
                     const TGifWriter::TRowHook &eachRow)
{
    const std::int32_t clearCode = 1 << minCodeSize;
    const std::int32_t firstCode = clearCode + 2;
    auto table = std::make_unique<TCodeTable>();
    table->Clear();
    TCodeWriter writer(out);
    std::int32_t codeBits = minCodeSize + 1;
    std::int32_t nextCode = firstCode;
    writer.Write(clearCode, codeBits);
    std::int32_t prefix = indices.front();
    const auto rowLength = static_cast<std::size_t>(width);
    for (std::size_t i = 1; i < indices.size(); ++i) {
        // Here i is the first pixel of a new row, so this reports the row before it; the last row
        // is reported after the coding ends.
        if (eachRow && i % rowLength == 0) {
            eachRow();
        }
        const std::int32_t index = indices[i];
        // The index takes the low 8 bits and the prefix code, at most 12 bits, those above, so
        // different pairs have different keys.
        const std::int32_t key = (prefix << 8) | index;
        std::size_t slot = 0;
        // A known string grows by this pixel without any output; a code is written only once the
        // longer string is absent.
        if (const std::int32_t code = table->Find(key, slot); code >= 0) {
            prefix = code;
            continue;
        }
        writer.Write(prefix, codeBits);
        // The reader adds its entries one code later than this side; clearing one entry
        // before the table's end keeps both sides within 12 bits.
        if (nextCode < CodeLimit - 1) {
            table->Add(slot, key, nextCode);
            ++nextCode;
            // The code just added may be the next one written, so the width grows as soon as that
            // code no longer fits: with 3 bits, adding code 8 makes the width 4.
            if (nextCode - 1 >= (1 << codeBits) && codeBits < MaxCodeBits) {
                ++codeBits;
            }
        } else {
            writer.Write(clearCode, codeBits);
            table->Clear();
            codeBits = minCodeSize + 1;
            nextCode = firstCode;
        }
        prefix = index;
    }
    writer.Write(prefix, codeBits);
    writer.Write(clearCode + 1, codeBits);
    writer.Finish();
    if (eachRow) {
        eachRow();
    }
}

// Calls `visit` for each pixel and `eachRow` after each row.
template <class Visit>
void ForEachPixel(std::span<const std::uint32_t> pixels,
                  std::int32_t width,
                  const TGifWriter::TRowHook &eachRow,
                  Visit visit)
{
    const auto rowLength = static_cast<std::size_t>(width);
    for (std::size_t row = 0; row < pixels.size(); row += rowLength) {
        for (const std::uint32_t pixel : pixels.subspan(row, rowLength)) {
            visit(pixel);
        }
        if (eachRow) {
            eachRow();
        }
    }
}

void PutWord(std::vector<std::uint8_t> &out, std::int32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The sides are tested before the product, so a negative one is not converted to std::size_t.
// MaxSide is the most that PutWord's two bytes can hold.
void CheckSize(std::int32_t width, std::int32_t height, std::size_t pixelCount)
{
    if (width < 1 || height < 1 || width > TGifWriter::MaxSide || height > TGifWriter::MaxSide
        || pixelCount != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw EArgumentException("GIF picture: size and pixels do not match");
    }
}

} // namespace

TIndexedPicture TGifWriter::Reduce(std::int32_t width,
                                   std::int32_t height,
                                   std::span<const std::uint32_t> pixels,
                                   const TRowHook &eachRow)
{
    CheckSize(width, height, pixels.size());
    std::unordered_map<std::uint32_t, std::uint64_t> counts;
    ForEachPixel(
        pixels, width, eachRow, [&counts](std::uint32_t pixel) { ++counts[pixel & RgbMask]; });
    TIndexedPicture picture;
    std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
    indexOf.reserve(counts.size());
    if (counts.size() <= static_cast<std::size_t>(MaxColors)) {
        for (const auto &[color, count] : counts) {
            picture.Colors.push_back(color);
        }
        std::sort(picture.Colors.begin(), picture.Colors.end());
        for (std::size_t i = 0; i < picture.Colors.size(); ++i) {
            indexOf.emplace(picture.Colors[i], static_cast<std::uint8_t>(i));
        }
    } else {
        std::vector<TColorCount> colors;
        colors.reserve(counts.size());
        for (const auto &[color, count] : counts) {
            colors.push_back({color, count});
        }
        // Sorted first, so that the table does not depend on the hash order.
        std::sort(colors.begin(), colors.end(), [](const TColorCount &a, const TColorCount &b) {
            return a.Color < b.Color;
        });
        // MedianCut reorders `colors` and returns ranges into that order, so the averages must be
        // taken from the same vector before anything sorts it again.
        for (const TBox &box : MedianCut(colors)) {
            picture.Colors.push_back(Average(box, colors));
        }
        for (const TColorCount &color : colors) {
            indexOf.emplace(color.Color, Nearest(color.Color, picture.Colors));
        }
    }
    picture.Indices.reserve(pixels.size());
    ForEachPixel(pixels, width, eachRow, [&picture, &indexOf](std::uint32_t pixel) {
        picture.Indices.push_back(indexOf.at(pixel & RgbMask));
    });
    return picture;
}

std::vector<std::uint8_t> TGifWriter::Encode(std::int32_t width,
                                             std::int32_t height,
                                             std::span<const std::uint32_t> pixels,
                                             const TRowHook &eachRow)
{
    // Reduce goes over the rows twice and the coding once, so `eachRow` runs 3 × height times for
    // a whole encoding.
    return Encode(width, height, Reduce(width, height, pixels, eachRow), eachRow);
}

std::vector<std::uint8_t> TGifWriter::Encode(std::int32_t width,
                                             std::int32_t height,
                                             const TIndexedPicture &picture,
                                             const TRowHook &eachRow)
{
    CheckSize(width, height, picture.Indices.size());
    if (picture.Colors.empty() || picture.Colors.size() > static_cast<std::size_t>(MaxColors)) {
        throw EArgumentException("GIF picture: 1 to 256 colours");
    }
    // The table holds a power of two of at least two entries.
    std::int32_t tableBits = 1;
    while ((std::size_t{1} << tableBits) < picture.Colors.size()) {
        ++tableBits;
    }
    std::vector<std::uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    PutWord(out, width);
    PutWord(out, height);
    // The top bit announces a global colour table and the low three bits hold its size as
    // tableBits - 1. Five colours give tableBits 3, a table of 8 entries and the byte 0xA2.
    out.push_back(static_cast<std::uint8_t>(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
    out.push_back(0); // background colour index
    out.push_back(0); // no aspect ratio
    for (std::size_t i = 0; i < (std::size_t{1} << tableBits); ++i) {
        const std::uint32_t color = i < picture.Colors.size() ? picture.Colors[i] : 0;
        out.push_back(static_cast<std::uint8_t>((color >> 16) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((color >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>(color & 0xFF));
    }
    out.push_back(0x2C);
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, width);
    PutWord(out, height);
    out.push_back(0); // no local table, not interlaced
    // GIF asks for a minimum code size of at least 2, also for a table of two colours.
    const std::int32_t minCodeSize = std::max(2, tableBits);
    out.push_back(static_cast<std::uint8_t>(minCodeSize));
    CompressIndices(picture.Indices, width, minCodeSize, out, eachRow);
    out.push_back(0x3B);
    return out;
}

} // namespace kelvara
