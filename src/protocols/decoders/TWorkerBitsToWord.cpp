/*
 * Packs a stream of bits, each with an integer sample position, into words of WordSize bits, each
 * laid over the section of samples it covers. A finished word is held back until the first bit of
 * the next word fixes the end of its section, or until a block flagged as the end of the stream.
 * DoWork checks the input and sizes the buffers, PackWords picks the word type and PackBits runs
 * the loop. Unfinished bits and the held word travel between calls in FPending, so each block must
 * be processed once and in order.
 */
#include "protocols/decoders/TWorkerBitsToWord.h"

#include "common/FieldReplace.h"
#include "common/UnitRoutines.h"
#include "data/arrays/JXArrayObjectStructs.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/rtl/PublishedMembers.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace kelvara {
namespace {

// The bits of one block, each with its sample position, and how they are packed.
template <class P>
struct TBitBlock
{
    const P *Positions;
    const std::uint16_t *Bits;
    std::int64_t Count;
    bool bLSBFirst;
    std::int32_t WordSize;
    // The block ends its stream: the last finished word comes out.
    bool bEnds;
};

// One pass over the bits: words and sections written from index 0, their count returned. The
// pending state comes in and goes out with the stream.
template <class P, class W, class S>
std::int64_t
PackBits(const TBitBlock<P> &block, TWorkerBitsToWord::TPending &state, W *words, S *sections)
{
    using TSectionValue = decltype(S::nBegin);
    std::int64_t k = 0;
    std::uint32_t acc = state.nAcc;
    std::int32_t j = state.nBits;
    std::int64_t start = state.nStart;
    bool bHasWord = state.bHasWord;
    std::uint32_t word = state.nWord;
    std::int64_t wordBegin = state.nWordBegin;
    std::int64_t wordLastBit = state.nWordLastBit;
    const auto emit = [&](std::int64_t end) {
        words[k] = static_cast<W>(word);
        sections[k].nBegin = static_cast<TSectionValue>(wordBegin);
        sections[k].nEnd = static_cast<TSectionValue>(end);
        ++k;
        bHasWord = false;
    };
    const std::int32_t w = block.WordSize;
    for (std::int64_t i = 0; i < block.Count; ++i) {
        const std::int64_t p = block.Positions[i];
        if (j == 0) {
            // The end of a word is the sample before the next word's first bit, so sections do not
            // overlap. With 2-bit words and bits at 100, 110, 120 and 130, the bit at 120 releases
            // the first word with section 100 to 119; the second stays held after 130.
            if (bHasWord) {
                emit(p - 1);
            }
            start = p;
        }
        // Any nonzero value counts as a set bit. For 8-bit words the bits 1, 0, 1, 1, 0, 0, 0, 0
        // give 1 + 4 + 8 = 13 with the least significant bit first, and 128 + 32 + 16 = 176
        // otherwise.
        if (block.Bits[i] != 0) {
            acc |= 1u << (block.bLSBFirst ? j : w - 1 - j);
        }
        if (++j == w) {
            bHasWord = true;
            word = acc;
            wordBegin = start;
            wordLastBit = p;
            acc = 0;
            j = 0;
        }
    }
    // A word can be held here only if no bit has followed it, so j is 0 then. Fewer than WordSize
    // leftover bits produce no word.
    if (block.bEnds && bHasWord) {
        emit(wordLastBit - 1);
    }
    // The values are matched by position, so their order must follow the field order of TPending.
    state = {acc, j, start, bHasWord, word, wordBegin, wordLastBit};
    return k;
}

template <class P, class S>
std::int64_t PackWords(TJXVarType wordType,
                       const TBitBlock<P> &block,
                       TWorkerBitsToWord::TPending &state,
                       void *words,
                       S *sections)
{
    // The buffer behind words must have been sized for this same type, since it is only cast here.
    switch (wordType) {
    case vtUInt8:
        return PackBits(block, state, static_cast<std::uint8_t *>(words), sections);
    case vtUInt16:
        return PackBits(block, state, static_cast<std::uint16_t *>(words), sections);
    case vtUInt32:
        return PackBits(block, state, static_cast<std::uint32_t *>(words), sections);
    default:
        throw EJXDUnsupportedOutputDataType(wordType, nullptr);
    }
}

// The first count elements of values in a new array of class A.
template <class A, class T>
TComPtr<IArrayNew> CopiedArray(const std::vector<T> &values, std::int32_t count)
{
    TComPtr<IArrayNew> array = A::Create(count, 0);
    if (count > 0) {
        const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        std::copy_n(values.begin(), count, static_cast<T *>(access->GetDataPointer()));
    }
    return array;
}

} // namespace

constexpr TPublishedProperty WorkerBitsToWordProperties[] = {
    PublishedProperty<&TWorkerBitsToWord::GetBitOrder, &TWorkerBitsToWord::SetBitOrder>(
        "BitOrder", TypeInfoWorkerBitsToWordBitOrder),
    PublishedProperty<&TWorkerBitsToWord::GetWordSize, &TWorkerBitsToWord::SetWordSize>(
        "WordSize", TypeInfoInteger),
};
constinit const TPublishedClass TWorkerBitsToWord::Published{
    &TJXDataWorkerSISO::Published, WorkerBitsToWordProperties, {}};

TWorkerBitsToWord::TWorkerBitsToWord() = default;

void TWorkerBitsToWord::SetBitOrder(TWorkerBitsToWordBitOrder value)
{
    // The range check must come first, because Replace already stores the value. An unchanged
    // value returns early and so leaves the bits collected so far in place.
    if (static_cast<std::uint8_t>(value) > 1 || !Replace(FBitOrder, value)) {
        return;
    }
    InvalidateCache();
    PropertyChanged("BitOrder");
}

void TWorkerBitsToWord::SetWordSize(std::int32_t value)
{
    // The upper limit matches the 32-bit accumulator in PackBits: a larger size would shift by 32
    // or more, which is undefined.
    if (value < 2 || value > 32 || !Replace(FWordSize, value)) {
        return;
    }
    InvalidateCache();
    PropertyChanged("WordSize");
}

void TWorkerBitsToWord::InvalidateCache()
{
    TJXDataWorkerSISO::InvalidateCache();
    // Bits already collected were placed for the old order and size, so they cannot be completed
    // under new ones. With 5 of 8 bits pending, those 5 are dropped and the next bit starts a new
    // word.
    FPending = {};
}

TComPtr<IJXData> TWorkerBitsToWord::GetEmptyResult()
{
    TComPtr<TJXCustomData> whole = CreateCustomData(vtUndefined, 0);
    whole->SetArray(CreateSectionArray(0, 0, 0));
    TComPtr<TJXCustomData> sections = CreateCustomData(vtUndefined, 0);
    sections->SetArray(TJXArraySection32::Create(0, 0));
    sections->SetBase(whole);
    TComPtr<TJXDataRanged> words = CreateRangedData(vtUInt8, 0, 255, NoUnitText, 0);
    words->SetBase(sections);
    return words;
}

void TWorkerBitsToWord::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    TComPtr<IJXData> bitData;
    if (!TryGetArray(input.Get(), bitData) || bitData->GetArray()->GetElementType() != vtBool16) {
        throw EJXDUnsupportedInputData();
    }
    bool bIs32 = false;
    TComPtr<IJXData> positionData;
    if (!TryGetIntegerIndexData(bitData->GetBase().Get(), bIs32, positionData)) {
        throw EJXDUnsupportedInputData();
    }
    const TComPtr<IArrayNew> bitArray = bitData->GetArray();
    const TComPtr<IArrayNew> positionArray = positionData->GetArray();
    // Bits and positions are paired by index, and a surplus on either side is ignored: 10 bits
    // over 8 positions count as 8.
    const std::int64_t n = std::min<std::int64_t>(bitArray->GetLength(), positionArray->GetLength());
    const std::int32_t w = FWordSize;
    const TJXVarType wordType = UnsignedJXVarTypeForBits(static_cast<std::uint8_t>(w));
    const std::size_t wordSize = wordType == vtUInt8 ? 1 : wordType == vtUInt16 ? 2 : 4;
    // Room for every word the call can finish: the pending ones and those of its bits.
    const auto capacity = static_cast<std::size_t>((n + FPending.nBits) / w + 1);
    // Plain bytes, as the word width is known only at run time. The extra word in capacity is for
    // a held one: with 8-bit words, none pending but one held, 17 bits release the held word and
    // two new ones, 17 / 8 + 1 = 3.
    std::vector<std::uint8_t> words(capacity * wordSize);
    std::vector<TSection32> sections32(bIs32 ? capacity : 0);
    std::vector<TSection64> sections64(bIs32 ? 0 : capacity);
    const bool bLSBFirst = FBitOrder == TWorkerBitsToWordBitOrder::boLSBFirst;
    const bool bEnds = (input->GetFlags() & DataFlagEnds) != 0;
    std::int64_t k = 0;
    {
        const TComPtr<IArrayNewAccessor> bitAccess = bitArray->GetAccessor();
        const TComPtr<IArrayNewAccessor> positionAccess = positionArray->GetAccessor();
        const auto *bits = static_cast<const std::uint16_t *>(bitAccess->GetDataPointer());
        const void *positions = positionAccess->GetDataPointer();
        // The pointer types passed in select the 32-bit or 64-bit variant, and only the section
        // vector of that variant has room.
        const auto pack = [&](const auto *typedPositions, auto *sections) {
            using P = std::remove_cvref_t<decltype(*typedPositions)>;
            const TBitBlock<P> block{typedPositions, bits, n, bLSBFirst, w, bEnds};
            return PackWords(wordType, block, FPending, words.data(), sections);
        };
        if (bIs32) {
            k = pack(static_cast<const std::int32_t *>(positions), sections32.data());
        } else {
            k = pack(static_cast<const std::int64_t *>(positions), sections64.data());
        }
    }
    const auto count = static_cast<std::int32_t>(k);
    TComPtr<TJXCustomData> sectionData = CreateCustomData(vtUndefined, 0);
    if (bIs32) {
        sectionData->SetArray(CopiedArray<TJXArraySection32>(sections32, count));
    } else {
        sectionData->SetArray(CopiedArray<TJXArraySection64>(sections64, count));
    }
    sectionData->SetBase(positionData->GetBase());
    sectionData->SetFlags(0);
    // Shifted in 64 bits because w may be 32, where a 32-bit shift would be undefined; 8 bits give
    // 255, 32 bits give 4294967295.
    const auto max = static_cast<double>((std::uint64_t{1} << w) - 1);
    TComPtr<TJXDataRanged> wordData = CreateRangedData(wordType, 0, max, NoUnitText, 0);
    wordData->SetArray(TJXArray::CreateOfRaw(wordType, words.data(), count, 0));
    wordData->SetBase(sectionData);
    wordData->SetFlags(0);
    // Without an output slot the words are dropped, yet FPending has already moved past this
    // block.
    if (const PIJXData slot = GetOutput(0)) {
        *slot = wordData;
    }
}

} // namespace kelvara
