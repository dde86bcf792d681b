/*
 * Connects sources with chosen starts, rates and ranges to the add-subtract and multiply-divide
 * blocks and checks the combined samples and the properties of the output. Bit i of the mask makes
 * input i subtract or divide instead of add or multiply. One input is the master, whose sample
 * positions set the output's grid, and the other inputs are read at those positions. The unlink
 * guards are declared after the blocks they name, so they are destroyed while those blocks are
 * still held.
 */
#include "processing/blocks/TIOArithmetic.h"

#include "foundation/EJxInterfaceItem.h"
#include "signals/SignalFlags.h"
#include "BlockTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvara {
namespace {

using block_test::Input;
using block_test::TSampleSource;

std::vector<double> Ramp(int count)
{
    std::vector<double> values(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Each value equals its index, so an output sample tells which input position was read.
        values[static_cast<std::size_t>(i)] = i;
    }
    return values;
}

TEST(ArithmeticBlocksTest, AlignsInputsOnTheirCommonSpan)
{
    TComPtr<TIOAddSubtract> block = block_test::NewBlock<TIOAddSubtract>();
    const block_test::TUnlink unlink{block.Get()};
    TComPtr<TSampleSource> a = Input(Ramp(1000), 0);
    TComPtr<TSampleSource> b = Input(std::vector<double>(1000, 0.0), 0.5);
    ASSERT_EQ(0, block->ConnectSource(a.Get()));
    ASSERT_EQ(0, block->ConnectSource(b.Get()));
    ISource *out = block->GetOutput(0).Get();
    // The first input covers 0 to 1 s and the second 0.5 to 1.5 s. They share 0.5 to 1 s, which is
    // samples 500 to 999 of the ramp.
    ASSERT_EQ(500, out->GetDataSize());
    EXPECT_EQ(500.0, block->Data()[0]);
    EXPECT_EQ(999.0, block->Data()[499]);
    EXPECT_DOUBLE_EQ(0.5, out->GetStartVal());
    EXPECT_EQ(0, out->GetPreSamples());
    // With equal rates the first input stays the master.
    EXPECT_EQ(0, block->MasterSource());
}

TEST(ArithmeticBlocksTest, RangesOfSumsAndQuotients)
{
    struct Case
    {
        bool multiply;
        double low1, high1, low2, high2;
        double low, high;
    };
    // The mask of 2 subtracts or divides by the second input. The difference spans -1 - 10 = -11
    // to 1 - 0 = 1. A quotient has no finite bound when the divisor's range includes zero; the
    // expected limits equal the first range times ten over the divisor's largest magnitude: 2 * 10
    // / 100 = 0.2 and 2 * 10 / 5 = 4.
    const Case cases[] = {
        {false, -1, 1, 0, 10, -11, 1},
        {true, -2, 2, 1, 100, -0.2, 0.2},
        {true, -2, 2, -5, 5, -4, 4},
    };
    for (const Case &c : cases) {
        TComPtr<TCustomMath> block;
        if (c.multiply) {
            block = TComPtr<TCustomMath>(block_test::NewBlock<TIOMultiplyDivide>().Get());
        } else {
            block = TComPtr<TCustomMath>(block_test::NewBlock<TIOAddSubtract>().Get());
        }
        const block_test::TUnlink unlink{block.Get()};
        block->SetMask32(2);
        // With snapping off, the limits compared below are the computed ones.
        block->Output()->SetOutputRangeSnapToStd(false);
        TComPtr<TSampleSource> a = Input({1, 2}, 0, c.low1, c.high1);
        TComPtr<TSampleSource> b = Input({1, 2}, 0, c.low2, c.high2);
        ASSERT_EQ(0, block->ConnectSource(a.Get()));
        ASSERT_EQ(0, block->ConnectSource(b.Get()));
        ISource *out = block->GetOutput(0).Get();
        EXPECT_FLOAT_EQ(c.low, out->GetMinVal()) << c.multiply << " " << c.low2;
        EXPECT_FLOAT_EQ(c.high, out->GetMaxVal()) << c.multiply << " " << c.low2;
    }
}

TEST(ArithmeticBlocksTest, ComputesWithTheMaskAndNamesItsInputs)
{
    TComPtr<TIOAddSubtract> add = block_test::NewBlock<TIOAddSubtract>();
    TComPtr<TIOMultiplyDivide> multiply = block_test::NewBlock<TIOMultiplyDivide>();
    const block_test::TUnlink unlink{add.Get(), multiply.Get()};
    TComPtr<TSampleSource> a = Input({1, 2, 4});
    TComPtr<TSampleSource> b = Input({2, 0, 8});
    TComPtr<TSampleSource> c = Input({3, 3, 3});
    for (TSampleSource *source : {a.Get(), b.Get(), c.Get()}) {
        source->SetNumber(0);
    }
    a->SetName(u"A");
    b->SetName(u"B");
    c->SetName(u"C");
    // The casts give the list one element type, and both blocks share the same three inputs.
    for (ISource *input : {static_cast<ISource *>(a.Get()), static_cast<ISource *>(b.Get()),
                           static_cast<ISource *>(c.Get())}) {
        ASSERT_EQ(0, add->ConnectSource(input));
        ASSERT_EQ(0, multiply->ConnectSource(input));
    }
    add->SetMask(u"+-+");
    EXPECT_EQ(2u, add->GetMask32());
    EXPECT_EQ(u"+-+", add->GetMask());
    // Sample by sample: 1 - 2 + 3 = 2, 2 - 0 + 3 = 5 and 4 - 8 + 3 = -1.
    EXPECT_EQ((std::vector<double>{2, 5, -1}), add->Data());
    add->SetMask32(4);
    EXPECT_EQ(u"( A + B - C )", add->GetSourceNames(nullptr, 0, {}));
    add->SetMask32(1);
    EXPECT_EQ(u"(  - A + B + C )", add->GetSourceNames(nullptr, 0, {}));
    EXPECT_THROW(add->SetMask(u"+*"), EJXUIPropertyInvalidValue);
    // The rejected text leaves the earlier mask in place, although its first character was valid.
    EXPECT_EQ(1u, add->GetMask32());

    multiply->SetMask32(4);
    EXPECT_EQ(u"( A * B / C )", multiply->GetSourceNames(nullptr, 0, {}));
    EXPECT_DOUBLE_EQ(2.0 / 3, multiply->Data()[0]);
    // 6 is binary 110, so the second and third inputs are multiplied together first and then
    // divide the first.
    multiply->SetMask32(6);
    EXPECT_EQ(u"( A / ( B * C ) )", multiply->GetSourceNames(nullptr, 0, {}));
    // A zero product of the dividing inputs gives 1e15 for its reciprocal.
    EXPECT_DOUBLE_EQ(2 * 1e15, multiply->Data()[1]);
    // With all three inputs dividing there is no numerator left, and 1 takes its place.
    multiply->SetMask32(7);
    EXPECT_EQ(u"( 1 / ( A * B * C ) )", multiply->GetSourceNames(nullptr, 0, {}));
}

TEST(ArithmeticBlocksTest, MaskTextWithoutInputs)
{
    TComPtr<TIOAddSubtract> add = block_test::NewBlock<TIOAddSubtract>();
    const block_test::TUnlink unlink{add.Get()};
    EXPECT_EQ(u"", add->GetMask());
    add->SetMask32(5);
    // Without inputs the text ends at the highest set bit: 5 is binary 101, read from the first
    // input as minus, plus, minus. A mask of 0 therefore gives an empty text.
    EXPECT_EQ(u"-+-", add->GetMask());
    add->SetMask(u"");
    EXPECT_EQ(0u, add->GetMask32());
}

TEST(ArithmeticBlocksTest, DisconnectingTheMasterChoosesTheNextHighestRate)
{
    TComPtr<TIOAddSubtract> add = block_test::NewBlock<TIOAddSubtract>();
    const block_test::TUnlink unlink{add.Get()};
    // All three sources last 4 ms: 4 samples at 1000 Hz, 8 at 2000 Hz and 6 at 1500 Hz. Only the
    // rate decides which becomes the master.
    TComPtr<TSampleSource> slow = Input({1, 1, 1, 1}, 0, -1, 1, 1000);
    TComPtr<TSampleSource> fast = Input(Ramp(8), 0, -1, 1, 2000);
    TComPtr<TSampleSource> middle = Input({5, 6, 7, 8, 9, 10}, 0, -1, 1, 1500);
    ASSERT_EQ(0, add->ConnectSource(slow.Get()));
    ASSERT_EQ(0, add->ConnectSource(fast.Get()));
    ASSERT_EQ(0, add->ConnectSource(middle.Get()));
    EXPECT_EQ(1, add->MasterSource());
    EXPECT_DOUBLE_EQ(2000, add->GetOutput(0)->GetSampleFrequency());
    ASSERT_EQ(0, add->DisconnectSource(fast.Get()));
    // The index is the same but the input is another: removing the fast source moves the middle
    // one from 2 to 1. The output then has its six samples, each raised by the slow source's 1.
    EXPECT_EQ(1, add->MasterSource());
    EXPECT_DOUBLE_EQ(1500, add->GetOutput(0)->GetSampleFrequency());
    EXPECT_EQ((std::vector<double>{6, 7, 8, 9, 10, 11}), add->Data());
}

TEST(ArithmeticBlocksTest, ReadsStayInsideAnInputEndingOnASamplePosition)
{
    // The second input ends at 0.004 s on one of its own positions; the 3:1 grid of the
    // master would read one sample past its end there.
    TComPtr<TIOAddSubtract> add = block_test::NewBlock<TIOAddSubtract>();
    const block_test::TUnlink unlink{add.Get()};
    TComPtr<TSampleSource> fast = Input(Ramp(13), 0, -1, 1, 3000);
    TComPtr<TSampleSource> slow = Input({10, 20, 30, 40}, 0, -1, 1, 1000);
    ASSERT_EQ(0, add->ConnectSource(fast.Get()));
    ASSERT_EQ(0, add->ConnectSource(slow.Get()));
    const std::vector<double> &out = add->Data();
    ASSERT_GE(out.size(), 12u);
    EXPECT_EQ(10.0, out[0]);
    // Each slow sample serves three master positions, so position 11 reads slow sample 11 / 3 = 3,
    // which is 40. Position 12 would ask for sample 4, which does not exist.
    EXPECT_EQ(40.0 + 11, out[11]);
    // The output may have more than twelve samples, but its last one must still use the slow
    // input's final value.
    EXPECT_EQ(40.0 + static_cast<double>(out.size() - 1), out.back());
}

TEST(ArithmeticBlocksTest, ZeroRateZeroesTheOutputWithoutComputingAndAnnouncesIt)
{
    TComPtr<TIOAddSubtract> add = block_test::NewBlock<TIOAddSubtract>();
    TComPtr<block_test::TRecordingSink> sink = CreateObject<block_test::TRecordingSink>();
    const block_test::TUnlink unlink{add.Get(), sink.Get()};
    TComPtr<TSampleSource> a = Input({1, 2, 3});
    TComPtr<TSampleSource> b = Input({1, 1, 1});
    ASSERT_EQ(0, add->ConnectSource(a.Get()));
    ASSERT_EQ(0, add->ConnectSource(b.Get()));
    ASSERT_EQ(0, sink->ConnectSource(add->GetOutput(0).Get()));
    EXPECT_EQ((std::vector<double>{2, 3, 4}), add->Data());

    // The zeros reach the sinks as new data; later blocks stay zero while the rate is 0.
    for (std::uint32_t flags : {0x80000006U, 0x80000000U}) {
        SCOPED_TRACE(flags);
        // Emptying the sink's record in each pass lets the check below demand exactly one
        // announcement for the rate change and the announcement together.
        sink->Flags.clear();
        sink->Seen.clear();
        b->SetSampleFrequency(0);
        b->Announce(flags);
        EXPECT_EQ((std::vector<double>{0, 0, 0}), add->Data());
        ASSERT_EQ(1u, sink->Flags.size());
        EXPECT_NE(0u, sink->Flags[0] & ChangeNewData);
        EXPECT_EQ((std::vector<double>{0, 0, 0}), sink->Seen[0]);
    }

    // With the rate back the samples are computed again.
    b->SetSampleFrequency(a->GetSampleFrequency());
    b->Announce(0x80000002);
    EXPECT_EQ((std::vector<double>{2, 3, 4}), add->Data());
}

TEST(ArithmeticBlocksTest, MaskIsSavedAsEightBytesAndLoadsBack)
{
    block_test::TMemoryChunks chunks;
    TComPtr<TIOAddSubtract> add = block_test::NewBlock<TIOAddSubtract>();
    const block_test::TUnlink unlink{add.Get()};
    // A mask of 0 is not written at all, so a record without this field stands for plain addition.
    EXPECT_FALSE(chunks.Has(chunks.Save(add.Get()), "MAMA"));
    add->SetMask32(2);
    TComPtr<TSampleSource> a = Input({1, 2, 3});
    TComPtr<TSampleSource> b = Input({1, 1, 1});
    ASSERT_EQ(0, add->ConnectSource(a.Get()));
    ASSERT_EQ(0, add->ConnectSource(b.Get()));
    block_test::TMemoryChunks whole;
    const PChunkItem chunk = whole.Save(add.Get(), LoadSaveInputsInside);
    // The mask is stored with its lowest byte first.
    EXPECT_EQ((std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0}), whole.Field(chunk, "MAMA"));
    // Even a whole-setup save leaves out the samples, since the block can compute them again from
    // its inputs.
    EXPECT_FALSE(block_test::TMemoryChunks::HasSamples(chunk));

    TComPtr<TIOAddSubtract> copy = block_test::NewBlock<TIOAddSubtract>();
    const block_test::TUnlink unlinkCopy{copy.Get()};
    (void)copy->LoadFromIFFStream(whole.IFF, chunk, 0);
    // The mask is already there before any input is connected. With the same two sources the copy
    // must then compute the same differences: 0, 1 and 2.
    EXPECT_EQ(2u, copy->GetMask32());
    ASSERT_EQ(0, copy->ConnectSource(a.Get()));
    ASSERT_EQ(0, copy->ConnectSource(b.Get()));
    EXPECT_EQ(add->Data(), copy->Data());
}

} // namespace
} // namespace kelvara
