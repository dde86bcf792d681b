#pragma once

#include "platform/rtl/TypeInfo.h"
#include "signals/TJXDataWorkerSISO.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// The order in which the bits of a word arrive.
enum class TWorkerBitsToWordBitOrder : std::uint8_t { boMSBFirst, boLSBFirst };

inline constexpr std::array<std::string_view, 2> WorkerBitsToWordBitOrderNames{"boMSBFirst",
                                                                               "boLSBFirst"};
inline constexpr TTypeInfo TypeInfoWorkerBitsToWordBitOrder =
    EnumerationTypeInfo("TWorkerBitsToWordBitOrder", WorkerBitsToWordBitOrderNames);

// Packs sampled bits into words of WordSize bits (2 to 32) in the chosen bit order, each word
// with the sample range it was read from. The input is vtBool16 levels over integer index
// data (vtIndex32 or vtIndex64) holding the sample position of every bit, as the clock
// sampling gives them; the base of those positions is the sample axis B.
//
// The result is the words (ranged data of the smallest unsigned type that holds WordSize
// bits, range 0 … 2^WordSize − 1, no unit, numbered from 0 in every call, flags 0) over their
// sections in the index space of B (vtSection32 for 32-bit positions, else vtSection64). A word
// begins at the position of its first bit and ends one sample before the position of the next
// word's first bit; the last word of a block ends one sample before its own last bit.
//
// Across the blocks of a stream the packing goes on where it stopped: the bits of an
// unfinished word and the last finished word (whose end waits for the next word's first bit)
// are kept and come out with the next block, so a stream cut anywhere gives the words and
// sections of one long block. A block that ends a stream (or a single block) hands out
// everything but the bits of an unfinished word, which are dropped; a block that starts a
// stream, a change of BitOrder or WordSize and InvalidateCache forget what was kept.
class TWorkerBitsToWord : public TJXDataWorkerSISO
{
public:
    KELVARA_PUBLISHED_CLASS

    TWorkerBitsToWord();

    TWorkerBitsToWordBitOrder GetBitOrder() const noexcept { return FBitOrder; }
    // A different value is stored, resets the worker and is announced as "BitOrder"; values
    // outside the enumeration are ignored.
    void SetBitOrder(TWorkerBitsToWordBitOrder value);
    std::int32_t GetWordSize() const noexcept { return FWordSize; }
    // A different value in 2 … 32 is stored, resets the worker and is announced as
    // "WordSize"; others are ignored without a message.
    void SetWordSize(std::int32_t value);

    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // vtUInt8 words (range 0 … 255) without elements over empty vtSection32 data whose base is
    // the one section [0, 0]; all flagged 4.
    TComPtr<IJXData> GetEmptyResult() override;

    // What a stream carries from one block to the next.
    struct TPending
    {
        // The bits of the unfinished word: their value so far, count and the first one's
        // position.
        std::uint32_t nAcc = 0;
        std::int32_t nBits = 0;
        std::int64_t nStart = 0;
        // The last finished word, whose section end waits for the next word's first bit.
        bool bHasWord = false;
        std::uint32_t nWord = 0;
        std::int64_t nWordBegin = 0;
        std::int64_t nWordLastBit = 0;
    };

protected:
    // Raises EJXDUnsupportedInputData unless the input is vtBool16 data over vtIndex32 or
    // vtIndex64 data.
    void DoWork() override;

private:
    TWorkerBitsToWordBitOrder FBitOrder = TWorkerBitsToWordBitOrder::boMSBFirst;
    std::int32_t FWordSize = 8;
    TPending FPending;
};

} // namespace kelvara
