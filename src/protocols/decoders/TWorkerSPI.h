#pragma once

#include "signals/TJXDataWorkerMISO.h"

#include <array>
#include <cstdint>

namespace kelvara {

class TWorkerBitsToWord;
class TWorkerSynchronousDataDecoder;

// The texts of the four SPI modes, as the block offers them.
inline constexpr std::array<const char16_t *, 4> SPIModeAliases{
    u"0: CPOL=0, CPHA=0", u"1: CPOL=0, CPHA=1", u"2: CPOL=1, CPHA=0", u"3: CPOL=1, CPHA=1"};

// Decodes one data line of an SPI bus: input 0 is the clock, input 1 the data line (taken only
// when the call has exactly two inputs), both sampled signals over the same sample axis. The
// data line is read at the clock edges of the mode (rising in modes 0 and 3, falling in 1 and
// 2; the clock's idle level is not checked and there is no chip select), the bits are packed
// into words of WordSize bits in BitOrder, and the result holds one TSPIMessage per word
// {the word, WordSize} over the words' sections in the sample axis. The two lines may arrive
// in separate calls and in blocks cut anywhere: the words come out when both lines cover them.
// A call without a word gives no result.
//
// The settings of the inner workers are announced as this worker's own ("HighLevel",
// "LowLevel", "ClockEdge", "BitOrder", "WordSize"), the mode as "Mode".
class TWorkerSPI : public TJXDataWorkerMISO
{
public:
    KELVARA_PUBLISHED_CLASS

    TWorkerSPI();
    ~TWorkerSPI() override;

    std::uint8_t GetMode() const noexcept { return FMode; }
    // Values above 3 or equal to the mode are ignored; otherwise sets the decoder's clock
    // edge (which resets the sampler when it changes) and announces "Mode".
    void SetMode(std::uint8_t value);

    // Resets the decoder and the bits-to-words worker.
    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // No records, flagged 4, over empty vtSection32 data.
    TComPtr<IJXData> GetEmptyResult() override;

    TWorkerSynchronousDataDecoder *SynchronousDataDecoder() const noexcept { return FWorkerSynchronousDataDecoder.Get(); }
    TWorkerBitsToWord *BitsToWord() const noexcept { return FWorkerBitsToWord.Get(); }

protected:
    void DoWork() override;

private:
    TComPtr<TWorkerSynchronousDataDecoder> FWorkerSynchronousDataDecoder;
    TComPtr<TWorkerBitsToWord> FWorkerBitsToWord;
    std::uint8_t FMode = 255;
};

} // namespace kelvara
