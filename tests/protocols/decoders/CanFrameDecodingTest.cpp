/*
 * Tests the two bit-level stages of CAN decoding, removal of stuff bits and decoding of a
 * destuffed frame, without any sampled signal. Frames come from the reference encoder or are
 * written as strings of 0 and 1, are turned into 16-bit booleans and wrapped as data objects, and
 * are then given to the static functions or to a worker. The static calls handle a single frame,
 * while the worker calls show how numbering continues across the blocks of a stream. Damaged
 * frames are made by changing single bits, so that each case raises just the flags it is about.
 */
#include "protocols/decoders/CanReferenceSignal.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "protocols/decoders/TWorkerDecodeBitsCAN.h"
#include "protocols/decoders/TWorkerDestuffBits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kelvara::test {
namespace {

// Any character other than 0 becomes 0xFFFF, the all-bits-set form of true in a 16-bit boolean.
std::vector<std::uint16_t> Values(const std::string &text)
{
    std::vector<std::uint16_t> v;
    for (const char c : text) {
        v.push_back(c == '0' ? 0 : 0xFFFF);
    }
    return v;
}

std::vector<std::uint16_t> Values(const TBits &bits)
{
    std::vector<std::uint16_t> v;
    for (const bool b : bits) {
        v.push_back(b ? 0xFFFF : 0);
    }
    return v;
}

std::string Text(std::span<const std::uint16_t> bits)
{
    std::string text;
    for (const std::uint16_t b : bits) {
        text += b == 0 ? '0' : '1';
    }
    return text;
}

// Wraps the bits of one frame as an array with low bound 0. The tests pass flags 4 for a frame on
// its own, 0 for the first block of a stream and 2 for a following one.
TComPtr<IJXData> BitData(const std::vector<std::uint16_t> &bits, std::uint32_t flags)
{
    TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(TJXArray::CreateOfRaw(vtBool16, bits.data(), static_cast<std::int32_t>(bits.size()), 0));
    data->SetFlags(flags);
    return data;
}

TEST(TWorkerDestuffBits, DropsStuffBitsAndHandlesViolations)
{
    // In the first case 00000 is followed by the stuff bit 1, which goes, and 010011 stays: 12
    // bits become 11. The final run is treated apart, since the end of a CAN frame is not stuffed.
    // Strictness matters for the six equal bits: the same input gives seven bits or none.
    struct TCase
    {
        const char *name;
        std::string input;
        bool strict;
        std::string expected;
    } const cases[] = {
        {"the stuff bit is dropped and the next bit starts a run", "000001010011", false, "00000010011"},
        {"a run of five just before the final run keeps its next bit", "1000001000", false, "1000001000"},
        {"six equal bits keep only the bits equal to the run", "10000001011", false, "1000000"},
        {"six equal bits in strict mode empty the frame", "10000001011", true, ""},
        {"seven equal bits are copied whole", "0000000", false, "0000000"},
        {"eight equal bits lose the bit after the first five", "00000000", false, "0000000"},
        {"eight equal bits in strict mode too", "00000000", true, "0000000"},
        {"an empty frame", "", false, ""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint16_t> src = Values(c.input);
        // Destuffing only drops bits, so a buffer of the input's length is large enough. Only the
        // first n entries are valid afterwards.
        std::vector<std::uint16_t> dst(src.size());
        const std::size_t n = TWorkerDestuffBits::Destuff(src, dst, 5, c.strict);
        EXPECT_EQ(Text({dst.data(), n}), c.expected);
    }
}

TEST(TWorkerDestuffBits, RemovesTheEncodersStuffBitsAndNumbersFramesOn)
{
    const TCanFrameFields frame = ReferenceFrames()[1];
    const TComPtr<IJXData> result =
        TWorkerDestuffBits::Perform(BitData(Values(CanFrameBits(frame)), 4).Get(), 5, false);
    ASSERT_TRUE(result);
    // What must remain is the unstuffed frame up to its CRC, then the recessive CRC delimiter, the
    // dominant acknowledge slot and 11 recessive bits. That closing run is longer than five and
    // still has to come through whole.
    TBits expected = CanFrameDestuffed(frame);
    expected.insert(expected.end(), {true, false});
    expected.insert(expected.end(), 11, true);
    const TComPtr<IArrayNew> bits = result->GetArray();
    ASSERT_EQ(bits->GetLength(), static_cast<std::int32_t>(expected.size()));
    std::vector<std::uint16_t> values(expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        bits->GetItemRaw(bits->GetLow() + static_cast<std::int64_t>(i), &values[i]);
    }
    EXPECT_EQ(values, Values(expected));

    // A stream numbers the frames on; other element types are refused.
    TComPtr<TWorkerDestuffBits> worker = NewWorker<TWorkerDestuffBits>();
    // Frees the worker when the test function is left, also when an ASSERT returns early.
    const TFreeWorkerOnExit freeWorker(worker.Get());
    TComPtr<IJXData> first;
    TComPtr<IJXData> second;
    worker->Process(first, BitData(Values("0101"), 0).Get());
    worker->Process(second, BitData(Values("01"), 2).Get());
    // The first block delivered four bits, 0 to 3, because 0101 contains no run to destuff. The
    // second block therefore starts at 4, and its flags still mark a continued stream.
    EXPECT_EQ(second->GetArray()->GetLow(), 4);
    EXPECT_EQ(second->GetFlags() & 6u, 2u);
    EXPECT_THROW(TWorkerDestuffBits::Perform(CreateCustomData(vtInt16, 0).Get(), 5, false),
                 EJXDUnsupportedInputDataType);
}

// The destuffed frame with CRC delimiter, acknowledge slot and 11 recessive bits.
TBits Received(TBits head, bool acknowledged = true)
{
    // The CRC is computed from the head as passed in, after any bit the caller has changed. A
    // changed SRR or r1 bit thus raises its own flag and no CRC error. An acknowledged frame has a
    // dominant 0 in the slot.
    AppendBits(head, CanCrc15(head), 15);
    head.insert(head.end(), {true, !acknowledged});
    head.insert(head.end(), 11, true);
    return head;
}

TCANMessage Decode(const TBits &bits)
{
    const TComPtr<IJXData> result = TWorkerDecodeBitsCAN::Perform(BitData(Values(bits), 4).Get());
    TCANMessage m{};
    // ASSERT cannot be used in a function that returns a value, so a missing result is recorded as
    // a failure and an all-zero message is returned.
    EXPECT_TRUE(result);
    if (result) {
        EXPECT_EQ(result->GetArray()->GetLength(), 1);
        result->GetArray()->GetItemRaw(0, &m);
    }
    return m;
}

TEST(TWorkerDecodeBitsCAN, DecodesAndChecksFrames)
{
    const TCanFrameFields base{0x123, false, false, 2, {0x11, 0x22}, true};
    const TCanFrameFields extended = ReferenceFrames()[1];
    // Positions in an extended head: start bit 0, eleven identifier bits 1 to 11, SRR 12, IDE 13,
    // eighteen identifier bits 14 to 31, RTR 32, r1 33, r0 34 and the DLC from 35.
    TBits srr = CanFrameHead(extended);
    srr[12] = false;
    TBits r1 = CanFrameHead(extended);
    r1[33] = true;
    TBits startBit = CanFrameHead(base);
    startBit[0] = true;
    TBits delimiter = Received(CanFrameHead(base));
    // The destuffed frame ends with its CRC, so its length is the index of the delimiter that
    // follows.
    delimiter[CanFrameDestuffed(base).size()] = false;
    // The trailer is added by hand here, because Received would append a matching CRC.
    TBits badCrc = CanFrameDestuffed(base, /*bSpoilCrc=*/true);
    badCrc.insert(badCrc.end(), {true, false});
    badCrc.insert(badCrc.end(), 11, true);
    // Recessive except for bits 0 and 32, so the last dominant bit is at 32, too early for a
    // frame.
    TBits dominant32(33, true);
    dominant32[0] = dominant32[32] = false;
    dominant32.insert(dominant32.end(), 11, true);
    // The longest frame, extended with 8 data bytes, has a head of 39 + 64 = 103 bits, its CRC at
    // 103 to 117, the delimiter at 118 and the acknowledge slot at 119. A dominant bit at 120 is
    // one too far.
    TBits longFrame(121, false);
    TBits cutInCrc = CanFrameDestuffed(base);
    // Keeps 10 of the 15 CRC bits. Identifier, DLC and data are complete and still expected in the
    // record, while the CRC field stays 0.
    cutInCrc.resize(CanFrameHead(base).size() + 10);
    // An extended frame cut after bit 35: its DLC runs past the end of the bits.
    TBits shortExtended = CanFrameHead({0x0CF00400, true, false, 8, {}, true});
    // Leaves only the first of the four DLC bits, a 1 since 8 is 1000. The expected DLC of 15
    // follows when the three bits past the end count as 1.
    shortExtended.resize(36);

    struct TCase
    {
        const char *name;
        TBits bits;
        std::uint32_t id;
        std::uint16_t dlc;
        std::uint32_t flags;
    } const cases[] = {
        {"base data frame", Received(CanFrameHead(base)), 0x123, 2, 0},
        {"not acknowledged", Received(CanFrameHead(base), false), 0x123, 2, CAN_ERR_ACK},
        {"extended data frame", Received(CanFrameHead(extended)), 0x0CF00400, 8, 0},
        {"extended with SRR 0", Received(srr), 0x0CF00400, 8, CAN_ERR_SRR},
        {"extended with r1 1", Received(r1), 0x0CF00400, 8, CAN_ERR_R1},
        {"remote frame with DLC 8", Received(CanFrameHead({0x7EF, false, true, 8, {}, true})), 0x7EF, 8, 0},
        {"start bit 1", Received(startBit), 0x123, 2, CAN_ERR_START},
        {"CRC delimiter 0", delimiter, 0x123, 2, CAN_ERR_CRCDELIM},
        {"wrong CRC", badCrc, 0x123, 2, CAN_ERR_CRC},
        {"DLC 9", Received(CanFrameHead({0x123, false, false, 9, {}, true})), 0x123, 9,
         CAN_ERR_INVALID | CAN_ERR_DLC},
        {"last dominant bit at index 32", dominant32, 0, 0, 0xC080},
        {"last dominant bit at index 120", longFrame, 0, 0, 0xC080},
        {"cut inside the CRC", cutInCrc, 0x123, 2, 0xC080 | CAN_ERR_ACK},
        {"extended frame ending before its DLC", shortExtended, 0x0CF00400, 15,
         CAN_ERR_INVALID | CAN_ERR_DLC},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TCANMessage m = Decode(c.bits);
        EXPECT_EQ(m.dwID, c.id);
        EXPECT_EQ(m.wDLC, c.dlc);
        EXPECT_EQ(m.dwFlags, c.flags);
    }
    EXPECT_EQ(RecordHex(Decode(Received(CanFrameHead(base)))),
              "23 01 00 00 00 00 00 00 00 00 00 00 02 00 11 22 00 00 00 00 00 00 B7 04 FF FF FF FF "
              "00 00 00 00");
    const TCANMessage r1Message = Decode(Received(r1));
    EXPECT_TRUE(IsTrue(r1Message.bR1));
    EXPECT_TRUE(IsTrue(r1Message.bIDE));
    const TCANMessage remote = Decode(Received(CanFrameHead({0x7EF, false, true, 8, {}, true})));
    EXPECT_TRUE(IsTrue(remote.bRTR));
    EXPECT_TRUE(IsTrue(remote.bAcknowledged));
    // A remote frame carries no data even with DLC 8, so its CRC follows the DLC directly and the
    // data bytes stay 0.
    EXPECT_EQ(remote.byarData[0], 0);
    const TCANMessage cut = Decode(cutInCrc);
    EXPECT_EQ(cut.byarData[1], 0x22);
    EXPECT_EQ(cut.wCRC, 0);
    TCANMessage onlyFlags{};
    onlyFlags.dwFlags = 0xC080;
    // A frame rejected for its length yields a record that is zero in all fields but the flags.
    EXPECT_EQ(RecordHex(Decode(dominant32)), RecordHex(onlyFlags));
}

TEST(TWorkerDecodeBitsCAN, ComputesTheSameCrcAsTheEncoder)
{
    // Fixed values, so that an error shared by encoder and decoder would still show. The CRC is
    // taken over the destuffed head, from the start bit to the last data bit.
    const std::uint16_t expected[] = {0x04B7, 0x7997};
    for (std::size_t i = 0; i < 2; ++i) {
        const TBits head = CanFrameHead(ReferenceFrames()[i]);
        EXPECT_EQ(TWorkerDecodeBitsCAN::Crc15(Values(head)), expected[i]);
        EXPECT_EQ(CanCrc15(head), expected[i]);
    }
}

TEST(TWorkerDecodeBitsCAN, DecodesAnArrayOfFramesIntoNumberedRecords)
{
    const std::vector<std::uint16_t> a = Values(Received(CanFrameHead(ReferenceFrames()[0])));
    const std::vector<std::uint16_t> b = Values(Received(CanFrameHead(ReferenceFrames()[1])));
    // The third element is left unset on purpose of the check below: it still produces a record,
    // with flags 0xC080, so record numbers stay in step with the frames.
    const TComPtr<IArrayNew> frames = TJXArray::Create(vtIJXArray, 3, 0);
    {
        // The accessor lives only in this block and is released before the array is handed to the
        // worker.
        const TComPtr<IArrayNewAccessor> access = frames->GetAccessor();
        auto *frame = static_cast<TComPtr<IArrayNew> *>(access->GetDataPointer());
        frame[0] = TJXArray::CreateOfRaw(vtBool16, a.data(), static_cast<std::int32_t>(a.size()), 0);
        frame[1] = TJXArray::CreateOfRaw(vtBool16, b.data(), static_cast<std::int32_t>(b.size()), 0);
    }
    TComPtr<TJXCustomData> input = CreateCustomData(vtUndefined, 0);
    input->SetArray(frames);
    input->SetFlags(0);
    TComPtr<TWorkerDecodeBitsCAN> worker = NewWorker<TWorkerDecodeBitsCAN>();
    const TFreeWorkerOnExit freeWorker(worker.Get());
    TComPtr<IJXData> first;
    worker->Process(first, input.Get());
    ASSERT_TRUE(first);
    const TComPtr<IArrayNew> records = first->GetArray();
    ASSERT_EQ(records->GetLength(), 3);
    TCANMessage m[3]{};
    for (int i = 0; i < 3; ++i) {
        records->GetItemRaw(i, &m[i]);
    }
    EXPECT_EQ(m[0].dwID, 0x123u);
    EXPECT_EQ(m[1].dwID, 0x0CF00400u);
    EXPECT_EQ(m[2].dwFlags, 0xC080u);
    // The same three frames are sent again as a following block, so the new records are numbered
    // from 3.
    input->SetFlags(2);
    TComPtr<IJXData> second;
    worker->Process(second, input.Get());
    EXPECT_EQ(second->GetArray()->GetLow(), 3);
    const TComPtr<IJXData> empty = worker->GetEmptyResult();
    EXPECT_EQ(empty->GetArray()->GetLength(), 0);
    EXPECT_EQ(empty->GetFlags(), 4u);
    // Even an empty result has a base with a section array, so a reader can go through it like any
    // other result.
    EXPECT_EQ(empty->GetBase()->GetArray()->GetElementType(), vtSection32);
}

} // namespace
} // namespace kelvara::test
