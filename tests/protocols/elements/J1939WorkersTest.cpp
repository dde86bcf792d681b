/*
 * Checks how parameters are picked out of J1939 CAN frames by the group number in the identifier,
 * first with TWorkerJ1939 and then with TWorkerJ1939Ex, which also drops values outside a declared
 * range and counts the frames of each group. J1939Frame and Block build the input, and RunOutputs
 * processes it and reads one list of values per output. Outputs are matched to parameters by
 * number alone, so the order in which each fixture's SetUp adds them, together with the grouping,
 * fixes the position of every expected value.
 */
#include "ElementTestData.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "protocols/elements/TElementFilterJ1939PGN.h"
#include "protocols/elements/TWorkerJ1939.h"
#include "protocols/elements/TWorkerJ1939Ex.h"

#include <gtest/gtest.h>
#include <optional>

namespace kelvara {
namespace {

using testing::CanArray;

// A shorter list of bytes leaves the rest zero, while the length is set to 8 regardless, so a
// field anywhere in the data can be read.
TCANMessage J1939Frame(std::uint32_t dwID,
                       std::array<std::uint8_t, 8> bytes,
                       bool bExtended = true,
                       std::uint32_t dwFlags = 0)
{
    TCANMessage frame = testing::CanFrame(bExtended, dwFlags, dwID);
    frame.wDLC = 8;
    std::copy(bytes.begin(), bytes.end(), frame.byarData);
    return frame;
}

TComPtr<IJXData> Block(const std::vector<TCANMessage> &frames,
                       std::uint32_t flags = DataFlagContinuous | DataFlagEnds)
{
    const TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(CanArray(frames));
    data->SetFlags(flags);
    return TComPtr<IJXData>(data.Get());
}

// A J1939 parameter: start bit within the data bytes and length in bits.
TFieldInfo Parameter(std::uint16_t startBit,
                     std::uint16_t bits,
                     double gain = 1,
                     double offset = 0,
                     double min = 0,
                     double max = 0,
                     std::u16string_view unit = u"")
{
    return J1939FieldInfo(startBit, bits, gain, offset, min, max, unit);
}

// Each output's values, read through its scaling; nullopt for a nil output.
template <class Worker>
std::vector<std::optional<std::vector<double>>>
RunOutputs(Worker &worker, IJXData *input, std::size_t nOutputs)
{
    // Sized up front, because the slots hold the addresses of these elements and growing the
    // vector would move them.
    std::vector<TComPtr<IJXData>> results(nOutputs);
    std::vector<PIJXData> slots;
    for (TComPtr<IJXData> &result : results) {
        slots.push_back(&result);
    }
    worker.Process(input, slots);
    std::vector<std::optional<std::vector<double>>> values;
    for (const TComPtr<IJXData> &result : results) {
        TComPtr<IJXDataNumeric> numeric;
        if (!Supports<IJXDataNumeric>(result.Get(), numeric)) {
            values.emplace_back();
            continue;
        }
        std::vector<double> v;
        const TComPtr<IArrayNew> array = result->GetArray();
        for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
            v.push_back(numeric->GetValue(i));
        }
        values.emplace_back(std::move(v));
    }
    return values;
}

using TOutputs = std::vector<std::optional<std::vector<double>>>;

class J1939WorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // AddOutputValue returns the number the parameter gets at that moment. SPN 513 joins the
        // existing group 61444 and takes number 1, which pushes SPN 110 of group 65262 on to
        // number 2.
        EXPECT_EQ(FWorker->AddOutputValue(61444, 190, Parameter(24, 16)), 0);
        EXPECT_EQ(FWorker->AddOutputValue(65262, 110, Parameter(0, 8)), 1);
        EXPECT_EQ(FWorker->AddOutputValue(61444, 513, Parameter(16, 8)), 1);
    }
    void TearDown() override { FWorker->Free(); }

    // Lists the parameters in output order, so one comparison covers both grouping and numbering.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> Outputs()
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> outputs;
        for (std::int32_t i = 0; i < FWorker->GetOutputValueCount(); ++i) {
            std::uint32_t pgn = 0;
            std::uint32_t spn = 0;
            FWorker->GetOutputPGNAndSPN(i, pgn, spn);
            outputs.emplace_back(pgn, spn);
        }
        return outputs;
    }

    TComPtr<TWorkerJ1939> FWorker = NewWorker<TWorkerJ1939>();
};

TEST_F(J1939WorkerTest, ParametersAreNumberedByGroupThenByAddition)
{
    using P = std::pair<std::uint32_t, std::uint32_t>;
    EXPECT_EQ(Outputs(), (std::vector<P>{{61444, 190}, {61444, 513}, {65262, 110}}));
    // A parameter already there keeps its first description.
    EXPECT_EQ(FWorker->AddOutputValue(61444, 190, Parameter(0, 4)), 0);
    EXPECT_EQ(FWorker->GetOutputValueCount(), 3);
    // The offset counts from the start of the frame record, whose data bytes begin at bit 112. Bit
    // 24 is from the first description; the second one would have given 112.
    EXPECT_EQ(FWorker->GetOutputExtractor(0)->GetFieldInfo().wOffset, 112 + 24);
    EXPECT_TRUE(FWorker->GetOutputExtractor(0)->GetAddOutputContinuousFlag());

    // Removal returns the number the parameter had. It was the last one of its group, so the group
    // goes with it.
    EXPECT_EQ(FWorker->RemoveOutputValue(65262, 110), 2);
    EXPECT_EQ(FWorker->GetParameterGroupCount(), 1);
    EXPECT_EQ(FWorker->RemoveOutputValue(65262, 110), -1);
    // Here the group exists but the parameter does not; the answer is the same -1 as for a missing
    // group.
    EXPECT_EQ(FWorker->RemoveOutputValue(61444, 999), -1);
    EXPECT_EQ(FWorker->RemoveOutputValue(61444, 190), 0);
    EXPECT_EQ(Outputs(), (std::vector<P>{{61444, 513}}));

    std::int32_t group = 0;
    std::int32_t item = 0;
    // Looking up a position beyond the last output answers -1 for both parts, while the getters
    // below raise for the same index.
    FWorker->FindOutputPosition(1, group, item);
    EXPECT_EQ(std::make_pair(group, item), std::make_pair(-1, -1));
    try {
        FWorker->GetOutputExtractor(1);
        FAIL() << "an output beyond the last";
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (1)");
    }
    EXPECT_THROW(FWorker->GetPGN(1), EListError);
    EXPECT_THROW(FWorker->GetEmptyResult(-1), EListError);

    FWorker->Clear();
    EXPECT_EQ(FWorker->GetOutputValueCount(), 0);
    EXPECT_EQ(FWorker->GetParameterGroupCount(), 0);
    // Without parameters nothing is delivered and nothing raised.
    EXPECT_TRUE(RunOutputs(*FWorker, Block({J1939Frame(0x0CF00400, {})}).Get(), 0).empty());
}

// The type is chosen from the length modulo 256, the smallest one that holds the bits: 264 leaves
// 8 and gives vtUInt8, whereas 65 fits no type. The size itself is stored unreduced.
TEST(J1939FieldInfo, TypeHoldsTheLengthModulo256)
{
    const std::pair<std::uint16_t, TJXVarType> cases[] = {
        {1, vtUInt8},
        {8, vtUInt8},
        {9, vtUInt16},
        {32, vtUInt32},
        {33, vtUInt64},
        {64, vtUInt64},
        {65, vtUndefined},
        {264, vtUInt8},
    };
    for (const auto &[bits, type] : cases) {
        SCOPED_TRACE(bits);
        const TFieldInfo info = J1939FieldInfo(40, bits, 0.5, -3, 1, 2, u"km/h");
        EXPECT_EQ(info.DataType, type);
        // 112 bits ahead of the data bytes plus start bit 40.
        EXPECT_EQ(info.wOffset, 152);
        EXPECT_EQ(info.wSize, bits);
        EXPECT_EQ(info.Unit_, u"km/h");
    }
}

TEST_F(J1939WorkerTest, FramesGoToTheGroupOfTheirIdentifier)
{
    const std::array<std::uint8_t, 8> data{1, 2, 3, 4, 5, 6, 7, 8};
    struct TCase
    {
        const char *Name;
        TCANMessage Frame;
        bool FullCheck;
        TOutputs Expected;
    };
    // Bit 24 with 16 bits covers the bytes 4 and 5, low byte first, so 0x0504; bit 16 with 8 bits
    // is the byte 3. The third output belongs to the other group and stays nil.
    const TOutputs in61444{std::vector<double>{0x0504}, std::vector<double>{3}, std::nullopt};
    const TOutputs in65262{std::nullopt, std::nullopt, std::vector<double>{1}};
    const TOutputs nowhere{std::nullopt, std::nullopt, std::nullopt};
    // The group number comes from the identifier without its priority bits and its lowest byte:
    // 0x18F004FE gives 0xF004 = 61444 and 0x18FEEE00 gives 0xFEEE = 65262. The data page bit does
    // count, so 0x19F00400 becomes 0x1F004 and matches no parameter.
    const TCase cases[] = {
        {"priority and source address do not count", J1939Frame(0x18F004FE, data), true, in61444},
        {"data page bit", J1939Frame(0x19F00400, data), true, nowhere},
        {"PDU-specific byte of a PDU1 group", J1939Frame(0x18FEEE00, data), true, in65262},
        {"standard identifier", J1939Frame(0x0CF00400, data, false), true, nowhere},
        {"CRC error", J1939Frame(0x0CF00400, data, true, CAN_ERR_CRC), true, nowhere},
        {"standard identifier, not checked", J1939Frame(0x0CF00400, data, false), false, in61444},
        {"CRC error, not checked", J1939Frame(0x0CF00400, data, true, CAN_ERR_CRC), false, in61444},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Without the full check only the identifier is compared, so standard frames and frames
        // with an error flag reach the parameters as well.
        FWorker->SetFilterFullCheck(c.FullCheck);
        EXPECT_EQ(RunOutputs(*FWorker, Block({c.Frame}).Get(), 3), c.Expected);
    }
    // The second byte from the right is kept even when the byte above it is below 0xF0: 0xEAFF =
    // 60159 and 0xEA12 = 59922. The same group sent to two destinations thus has two numbers.
    EXPECT_EQ(TElementFilterJ1939PGN::PGNOf(0x18EAFF00), 60159u);
    EXPECT_EQ(TElementFilterJ1939PGN::PGNOf(0x18EA1234), 59922u);
}

TEST_F(J1939WorkerTest, FewerSlotsThanParametersWriteNothing)
{
    // Both slots start out filled, so finding them nil afterwards shows that they were cleared
    // before the exception was raised.
    TComPtr<IJXData> a = CreateEmptyData();
    TComPtr<IJXData> b = CreateEmptyData();
    const PIJXData slots[] = {&a, &b};
    try {
        FWorker->Process(Block({J1939Frame(0x0CF00400, {})}).Get(), slots);
        FAIL() << "three parameters, two slots";
    } catch (const EJXDUnsupportedInputCount &e) {
        EXPECT_EQ(e.Message(), u"Unsupported input count.");
    }
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(J1939WorkerTest, ParameterWithoutGainStaysNil)
{
    TFieldInfo noGain = Parameter(0, 8);
    noGain.dGain = 0;
    // As the third parameter of group 61444 it takes number 2 and moves SPN 110 to number 3.
    EXPECT_EQ(FWorker->AddOutputValue(61444, 1, noGain), 2);
    const TOutputs outputs =
        RunOutputs(*FWorker, Block({J1939Frame(0x0CF00400, {9, 0, 7, 0x34, 0x12})}).Get(), 4);
    EXPECT_EQ(
        outputs,
        (TOutputs{
            std::vector<double>{0x1234}, std::vector<double>{7}, std::nullopt, std::nullopt}));
}

// Fixture for the worker that also checks ranges and counts groups. Outputs 0 to 2 belong to group
// 61444, outputs 3 and 4 to 65262.
class J1939ChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The ranges decide which raw values are valid. Here 8031.875 / 0.125 = 64255 is the
        // highest, and for SPN 175 below (1734.96875 + 273) / 0.03125 gives 64255 too. The 8-bit
        // parameters with a range end at raw 250.
        FChain->AddOutputValue(61444, 190, Parameter(24, 16, 0.125, 0, 0, 8031.875, u"rpm"));
        FChain->AddOutputValue(61444, 513, Parameter(16, 8, 1, -125, -125, 125, u"%"));
        FChain->AddOutputValue(61444, 899, Parameter(0, 4));
        FChain->AddOutputValue(65262, 110, Parameter(0, 8, 1, -40, -40, 210, u"°C"));
        FChain->AddOutputValue(
            65262, 175, Parameter(16, 16, 0.03125, -273, -273, 1734.96875, u"°C"));
    }
    void TearDown() override { FChain->Free(); }

    // Count at group number nPGN of the collected counts; nullopt outside them.
    std::optional<double> Collected(std::int64_t nPGN)
    {
        TComPtr<IJXDataNumeric> counts;
        // There are no counts at all after a block without valid frames; nullopt tells that apart
        // from a group counted 0 times.
        if (!Supports<IJXDataNumeric>(FChain->GetCollectedPGNs().Get(), counts)) {
            return std::nullopt;
        }
        return counts->GetValue(nPGN);
    }

    TComPtr<TWorkerJ1939Ex> FChain = NewWorker<TWorkerJ1939Ex>();
    // In order: valid values of group 61444, valid values of 65262, a 65262 frame with every bit
    // set and so above both raw limits, a standard frame, and a copy of the second frame with a
    // CRC error.
    std::vector<TCANMessage> FFrames{
        J1939Frame(0x0CF00400, {0xF0, 0xFF, 0x7D, 0x40, 0x1F, 0x00, 0xF0, 0xFF}),
        J1939Frame(0x18FEEE00, {0x5A, 0xFF, 0xA0, 0x2E, 0xFF, 0xFF, 0xFF, 0xFF}),
        J1939Frame(0x18FEEE00, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        J1939Frame(0x123, {}, false),
        J1939Frame(0x18FEEE00, {0x5A, 0xFF, 0xA0, 0x2E, 0xFF, 0xFF, 0xFF, 0xFF}, true, CAN_ERR_CRC),
    };
};

TEST_F(J1939ChainTest, ValidValuesOfEveryParameterAndTheGroupsSeen)
{
    // Worked from the bytes: 0x1F40 = 8000 times 0.125 is 1000; 0x7D = 125 less 125 is 0; the low
    // four bits of 0xF0 are 0; 0x5A = 90 less 40 is 50; 0x2EA0 = 11936 times 0.03125 less 273 is
    // 100. The frame with every bit set adds no value.
    EXPECT_EQ(RunOutputs(*FChain, Block(FFrames).Get(), 5),
              (TOutputs{std::vector<double>{1000},
                        std::vector<double>{0},
                        std::vector<double>{0},
                        std::vector<double>{50},
                        std::vector<double>{100}}));
    const TComPtr<IJXData> collected = FChain->GetCollectedPGNs();
    ASSERT_TRUE(collected);
    const TComPtr<IArrayNew> counts = collected->GetArray();
    EXPECT_EQ(counts->GetElementType(), vtUInt8);
    // The index is the group number itself, so the array spans the numbers from 0 and not just the
    // groups seen.
    EXPECT_EQ(counts->GetLow(), 0);
    EXPECT_EQ(counts->GetHigh(), 262141);
    EXPECT_EQ(Collected(61444), 1);
    // The frame with every bit set is counted although none of its values is valid; the one with
    // the CRC error is not.
    EXPECT_EQ(Collected(65262), 2);
    EXPECT_EQ(ArrayMaxInteger(counts.Get()), 2);
    EXPECT_EQ(Collected(0), 0);

    // Clearing the parameters keeps the counts until the next block.
    FChain->Clear();
    EXPECT_EQ(FChain->GetOutputValueCount(), 0);
    EXPECT_EQ(Collected(65262), 2);
    // A lone standard frame counts for no group, so this block replaces the old counts with nil.
    // No parameters are left, hence no slots.
    RunOutputs(*FChain, Block({FFrames[3]}).Get(), 0);
    EXPECT_FALSE(FChain->GetCollectedPGNs());
}

TEST_F(J1939ChainTest, BlockWithoutValidFramesGivesNilEverywhere)
{
    // Five outputs, all nullopt: with no frame passing the filter there are not even empty blocks.
    EXPECT_EQ(RunOutputs(*FChain, Block({FFrames[3], FFrames[4]}).Get(), 5), TOutputs(5));
    EXPECT_FALSE(FChain->GetCollectedPGNs());
    // A nil input runs nothing.
    EXPECT_EQ(RunOutputs(*FChain, nullptr, 5), TOutputs(5));
}

TEST_F(J1939ChainTest, ValuesOutsideTheRawRangeAreDropped)
{
    // 16 bits at gain 0.125 up to 8031.875: raw 0 … 64255.
    std::vector<TCANMessage> frames;
    // The two values on the limits and the two just past them or at the very top, written low byte
    // first into data bytes 3 and 4.
    for (std::uint32_t raw : {0u, 64255u, 64256u, 65535u}) {
        frames.push_back(J1939Frame(
            0x0CF00400,
            {0, 0, 125, static_cast<std::uint8_t>(raw), static_cast<std::uint8_t>(raw >> 8)}));
    }
    const TOutputs outputs = RunOutputs(*FChain, Block(frames).Get(), 5);
    EXPECT_EQ(outputs[0], (std::vector<double>{0, 8031.875}));
    // The parameter without a range passes every value.
    EXPECT_EQ(outputs[2], (std::vector<double>{0, 0, 0, 0}));
    // Groups are counted by frame, so the two frames whose speed was dropped are included.
    EXPECT_EQ(Collected(61444), 4);
}

TEST_F(J1939ChainTest, GroupCountsAccumulateOverAStream)
{
    // Flag 0 leaves the stream open; the next block continues it, and its frame adds to the count
    // of 61444 instead of starting at 1.
    RunOutputs(*FChain, Block({FFrames[0], FFrames[1]}, 0).Get(), 5);
    RunOutputs(*FChain, Block({FFrames[0]}, DataFlagContinues).Get(), 5);
    EXPECT_EQ(Collected(61444), 2);
    EXPECT_EQ(Collected(65262), 1);
}

TEST_F(J1939ChainTest, RefusesWhatItCannotServe)
{
    EXPECT_EQ(FChain->RemoveOutputValue(61444, 513), 1);
    EXPECT_EQ(FChain->GetOutputValueCount(), 4);
    // GetPGN takes the number of a group, not of an output: output 1 is now SPN 899 of group
    // 61444, but group 1 is 65262.
    EXPECT_EQ(FChain->GetPGN(1), 65262u);
    const TComPtr<TJXCustomData> numbers = CreateCustomData(vtInt16, 0);
    EXPECT_THROW(RunOutputs(*FChain, numbers.Get(), 4), EJXDUnsupportedInputDataType);
    // Four parameters remain after the removal, so three slots are one too few.
    EXPECT_THROW(RunOutputs(*FChain, Block(FFrames).Get(), 3), EJXDUnsupportedInputCount);
    // The empty result is the parameter's own: rpm over a raw 16-bit range.
    const TComPtr<IJXData> empty = FChain->GetEmptyResult(0);
    TComPtr<IJXDataNumeric> numeric;
    ASSERT_TRUE(Supports<IJXDataNumeric>(empty.Get(), numeric));
    EXPECT_EQ(numeric->GetUnit(), u"rpm");
    // Below the scaling lies the raw type that follows from the field's 16 bits.
    EXPECT_EQ(GetUnscaledData(empty.Get())->GetArray()->GetElementType(), vtUInt16);
}

} // namespace
} // namespace kelvara
