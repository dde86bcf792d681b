/*
 * Turns destuffed CAN bits into TCANMessage records. FramesResult takes one frame or an array of
 * frames and passes the bits to DecodeFrame, which reads fields by position through TFrameBits and
 * checks them with Crc15. A damaged or empty frame still yields a record with error flags, while a
 * non-empty frame of another element type than vtBool16 raises. FLastHigh carries the record
 * numbering from one block of a stream to the next.
 */
#include "protocols/decoders/TWorkerDecodeBitsCAN.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "platform/rtl/Exception.h"

#include <vector>

namespace kelvara {
namespace {

// The shortest frame is a base frame without data: 19 bits up to the DLC and 15 of CRC. The
// longest is an extended frame with 8 bytes: 39 + 64 + 15, then the CRC delimiter and the
// acknowledge slot, 120 in all.
constexpr std::int64_t MinFrameLength = 34;
constexpr std::int64_t MaxFrameLength = 120;
constexpr std::uint32_t SizeErrors = CAN_ERR_INVALID | CAN_ERR_SIZE | CAN_ERR_CRC;

IRecordInfo *CanMessageRecordInfo() noexcept
{
    return TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>);
}

// The bits of one frame; bits past its end read as recessive.
class TFrameBits
{
public:
    explicit TFrameBits(std::span<const std::uint16_t> bits) noexcept
        : FBits(bits)
        , FCount(static_cast<std::int64_t>(bits.size()))
    {}

    std::int64_t Count() const noexcept { return FCount; }
    // Only the upper end is tested, so i must not be negative.
    bool Bit(std::int64_t i) const noexcept { return i >= FCount || FBits[static_cast<std::size_t>(i)] != 0; }
    std::uint16_t Raw(std::int64_t i) const noexcept
    {
        return i < FCount ? FBits[static_cast<std::size_t>(i)] : std::uint16_t{0xFFFF};
    }
    // count bits from `first`, most significant first.
    std::uint32_t Field(std::int64_t first, int count) const noexcept
    {
        // The bits 0, 1, 0, 1 give 5; a position past the end shifts in a 1.
        std::uint32_t value = 0;
        for (int k = 0; k < count; ++k) {
            value = (value << 1) | (Bit(first + k) ? 1u : 0u);
        }
        return value;
    }

private:
    std::span<const std::uint16_t> FBits;
    std::int64_t FCount;
};

} // namespace

TWorkerDecodeBitsCAN::TWorkerDecodeBitsCAN()
{
    IRecordInfo *info = CanMessageRecordInfo();
    if (info == nullptr) {
        throw Exception("TWorkerDecodeBitsCAN: the record description of TCANMessage is missing.");
    }
    FPackNested = true;
    FPackElementType = vtRecord;
    FPackRecordInfo = info;
}

TComPtr<IArrayNew> CreateCanMessageArray(std::int32_t nLength, std::int64_t nLow)
{
    return TJXArray::CreateEx(vtRecord, CanMessageRecordInfo(), nLength, nLow);
}

TComPtr<IJXData> TWorkerDecodeBitsCAN::Perform(IJXData *aInput)
{
    return ProcessOnce<TWorkerDecodeBitsCAN>(aInput, [](TWorkerDecodeBitsCAN &) {});
}

std::uint16_t TWorkerDecodeBitsCAN::Crc15(std::span<const std::uint16_t> bits) noexcept
{
    // A 15-bit register that starts at 0, so leading dominant bits leave it unchanged. One
    // recessive bit makes it 0x4599; a second one meets the set bit 14, t becomes 0 and the shift
    // leaves 0x0B32.
    std::uint32_t crc = 0;
    for (const std::uint16_t bit : bits) {
        const std::uint32_t t = (bit != 0 ? 1u : 0u) ^ ((crc >> 14) & 1u);
        crc = (crc << 1) & 0x7FFE;
        if (t != 0) {
            crc ^= 0x4599;
        }
    }
    return static_cast<std::uint16_t>(crc);
}

TCANMessage TWorkerDecodeBitsCAN::DecodeFrame(std::span<const std::uint16_t> bits) noexcept
{
    TCANMessage m{};
    const TFrameBits b(bits);
    const std::int64_t n = b.Count();
    std::int64_t length = n;
    // Trailing recessive bits are cut off: with the last dominant bit at index 35, length is 36
    // however many bits follow. Without a dominant bit, length stays n.
    for (std::int64_t i = n - 1; i >= 0; --i) {
        if (!b.Bit(i)) {
            length = i + 1;
            break;
        }
    }
    if (length < MinFrameLength || length > MaxFrameLength) {
        m.dwFlags = SizeErrors;
        return m;
    }
    if (b.Bit(0)) {
        m.dwFlags |= CAN_ERR_START;
    }
    // Keeps the stored value of the bit, whereas the other flags are normalised to WordBoolTrue or
    // 0.
    m.bIDE = static_cast<WordBool>(b.Raw(13));
    // Both formats agree up to bit 13. The extended one then inserts 18 identifier bits, RTR and
    // r1, which moves r0, the DLC and the data back by 20 positions.
    const bool extended = b.Bit(13);
    if (extended) {
        m.dwID = (b.Field(1, 11) << 18) | b.Field(14, 18);
        if (!b.Bit(12)) {
            m.dwFlags |= CAN_ERR_SRR;
        }
    } else {
        m.dwID = b.Field(1, 11);
    }
    m.bRTR = b.Bit(extended ? 32 : 12) ? WordBoolTrue : WordBool{0};
    m.bR1 = extended && b.Bit(33) ? WordBoolTrue : WordBool{0};
    m.bR0 = b.Bit(extended ? 34 : 14) ? WordBoolTrue : WordBool{0};
    if (IsTrue(m.bR0)) {
        m.dwFlags |= CAN_ERR_R0;
    }
    if (IsTrue(m.bR1)) {
        m.dwFlags |= CAN_ERR_R1;
    }
    m.wDLC = static_cast<std::uint16_t>(b.Field(extended ? 35 : 15, 4));
    if (m.wDLC > 8) {
        // Without a valid byte count the CRC cannot be located, so the acknowledge, data and CRC
        // fields stay zero.
        m.dwFlags |= CAN_ERR_INVALID | CAN_ERR_DLC;
        return m;
    }
    // A remote frame carries no data, whatever its DLC says; wDLC still reports the value
    // received.
    const std::int64_t bytes = IsTrue(m.bRTR) ? 0 : m.wDLC;
    const std::int64_t first = extended ? 39 : 19;
    // For a base frame, 19 bits, 15 of CRC and the delimiter make 35, and the acknowledge slot is
    // one more: 8 data bytes give 100. A dominant bit after the slot makes the frame too long and
    // also counts as not acknowledged.
    const std::int64_t expected = (extended ? 55 : 35) + 8 * bytes + 1;
    m.bAcknowledged = length == expected ? WordBoolTrue : WordBool{0};
    if (!IsTrue(m.bAcknowledged)) {
        m.dwFlags |= CAN_ERR_ACK;
    }
    const std::int64_t crcFirst = first + 8 * bytes;
    // Past this test crcFirst <= length <= n holds, which the data loop and bits.first below rely
    // on.
    if (length < crcFirst) {
        m.dwFlags |= SizeErrors;
        return m;
    }
    for (std::int64_t k = 0; k < bytes; ++k) {
        m.byarData[k] = static_cast<std::uint8_t>(b.Field(first + 8 * k, 8));
    }
    // Tests n and not length, because the delimiter and the last CRC bits may be recessive and so
    // lie beyond length.
    if (n > crcFirst + 15) {
        m.wCRC = static_cast<std::uint16_t>(b.Field(crcFirst, 15));
        m.bCRCDelimiter = b.Bit(crcFirst + 15) ? WordBoolTrue : WordBool{0};
        if (!IsTrue(m.bCRCDelimiter)) {
            m.dwFlags |= CAN_ERR_CRCDELIM;
        }
        if (Crc15(bits.first(static_cast<std::size_t>(crcFirst))) != m.wCRC) {
            m.dwFlags |= CAN_ERR_CRC;
        }
    } else {
        m.dwFlags |= SizeErrors;
    }
    return m;
}

TComPtr<IJXData> TWorkerDecodeBitsCAN::GetEmptyResult()
{
    TComPtr<TJXCustomData> result = CreateCustomData(vtUndefined, 0);
    result->SetArray(CreateCanMessageArray(0, 0));
    result->SetFlags(DataFlagEnds);
    result->SetBase(CreateCustomData(vtSection32, 0));
    return result;
}

TComPtr<IArrayNew>
TWorkerDecodeBitsCAN::FramesResult(IArrayNew *array, bool bFrameArray, bool bEnds)
{
    const auto decode = [](IArrayNew *frame) {
        // A nil or empty frame becomes a record with the size errors, so records and input frames
        // keep the same positions. Its element type is not looked at.
        if (frame == nullptr || frame->GetLength() == 0) {
            return DecodeFrame({});
        }
        if (frame->GetElementType() != vtBool16) {
            throw EJXDUnsupportedInputDataType(frame->GetElementType(), nullptr);
        }
        const TComPtr<IArrayNewAccessor> access = frame->GetAccessor();
        return DecodeFrame({static_cast<const std::uint16_t *>(access->GetDataPointer()),
                            static_cast<std::size_t>(frame->GetLength())});
    };
    const std::int32_t count = bFrameArray ? array->GetLength() : 1;
    // Decoding is finished before the result array is made, so a frame that raises leaves
    // FLastHigh as it was.
    std::vector<TCANMessage> messages(static_cast<std::size_t>(count));
    if (!bFrameArray) {
        messages[0] = decode(array);
    } else if (count > 0) {
        const TComPtr<IArrayNewAccessor> source = array->GetAccessor();
        const auto *frame = static_cast<const TComPtr<IArrayNew> *>(source->GetDataPointer());
        for (std::int32_t i = 0; i < count; ++i) {
            messages[static_cast<std::size_t>(i)] = decode(frame[i].Get());
        }
    }
    // With FLastHigh at 4, three frames are numbered from 5 to 7.
    TComPtr<IArrayNew> records = CreateCanMessageArray(count, FLastHigh + 1);
    if (count > 0) {
        const TComPtr<IArrayNewAccessor> target = records->GetAccessor();
        std::copy(messages.begin(), messages.end(), static_cast<TCANMessage *>(target->GetDataPointer()));
    }
    if (!bEnds) {
        FLastHigh = records->GetHigh();
    }
    return records;
}

} // namespace kelvara
