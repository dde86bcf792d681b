/*
 * Compares the transformer's output with a reference DFT and checks how its setters and Execute
 * change its visible state. The numeric cases share one path: set the count, place samples in a
 * TInPlace area, point source and destination at that same memory, execute, compare. Because the
 * output overwrites the input, the reference is computed from the separate copy in Samples.
 * Failures are expected as an Exception whose text is matched exactly, status number included.
 */
#include "processing/workers/TFourierTransformer.h"

#include "SpectrumTestSupport.h"
#include "platform/rtl/Exception.h"
#include "support/ReferenceDft.h"
#include "support/VecBuffer.h"
#include "support/VectorLayerEnvironment.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using test::Guard;

// Input and output in one buffer, as the spectrum worker uses it, with guards after the
// output area the transformer may write.
struct TInPlace
{
    // The area must hold n real inputs or the complex outputs at two doubles each, whichever is
    // larger. For n = 8 with 5 bins that is max(8, 10) = 10 doubles, plus 8 guards.
    explicit TInPlace(std::int32_t n, std::int32_t complexValues, std::uint32_t seed)
        : Samples(test::RandomValues(static_cast<std::size_t>(n), seed))
        , Doubles(static_cast<std::size_t>(std::max(n, 2 * complexValues)))
        , Buffer(Doubles + 8)
    {
        std::copy(Samples.begin(), Samples.end(), Buffer.Data());
        // Guards start right behind the samples, not behind the output area, so doubles the input
        // does not use also hold a known value until the transform writes them.
        std::fill(Buffer.Data() + Samples.size(), Buffer.Data() + Doubles + 8, Guard);
    }
    double *Data() const noexcept { return Buffer.Data(); }
    TComplexDouble *Bins() const noexcept { return reinterpret_cast<TComplexDouble *>(Data()); }

    // Survives the in-place transform; the reference is computed from it after Execute.
    std::vector<double> Samples;
    // Excludes the 8 guards. It must stay declared before Buffer, whose initializer reads it.
    std::size_t Doubles;
    test::TVecBuffer Buffer;
};

TEST(TFourierTransformerTest, DefaultMethodWritesHalfTheBinsAndNothingAfterThem)
{
    for (const std::int32_t n : {8, 7, 1, 2, 1000, 4096}) {
        SCOPED_TRACE(n);
        TFourierTransformer transformer;
        EXPECT_EQ(transformer.GetFourierMethod(), TFourierMethod::efmIPP);
        transformer.SetCount(n);
        const std::int32_t bins = transformer.GetDestComplexLengthMinimum();
        // Real input needs only the bins up to half the length: 5 for n = 8, 4 for n = 7, 1 for n
        // = 1.
        EXPECT_EQ(bins, n / 2 + 1);
        TInPlace area(n, bins, static_cast<std::uint32_t>(n));
        transformer.SetSrcReal(area.Data());
        transformer.SetDestComplex(area.Bins());
        transformer.Execute();
        const auto reference = test::ReferenceDftOfReal(area.Samples);
        // The tolerance is relative to the largest reference bin, so it holds for short and long
        // transforms alike.
        EXPECT_LE(test::LargestError(area.Data(), reference, static_cast<std::size_t>(bins)),
                  1e-12L * test::LargestBin(reference, static_cast<std::size_t>(bins)));
        // For real input, bin 0 is a plain sum and, at even n, bin n/2 an alternating sum, so both
        // are exactly real. Odd lengths have no such middle bin.
        EXPECT_EQ(area.Bins()[0].Im, 0);
        if (n % 2 == 0) {
            EXPECT_EQ(area.Bins()[n / 2].Im, 0);
        }
        for (std::size_t i = 2 * static_cast<std::size_t>(bins); i < area.Doubles + 8; ++i) {
            ASSERT_EQ(area.Data()[i], Guard) << i;
        }
    }
}

// Radix 2 for powers of two up to 2^20, the mixed-radix FFT for lengths it factors, the
// direct DFT (half the bins) for the rest; the choice stays until the count changes.
TEST(TFourierTransformerTest, InternalMethodChoosesItsRoutineByLength)
{
    struct TCase
    {
        std::int32_t N;
        TInternalFourierMethod Method;
        // How many leading bins are compared; the direct DFT of 1031 gets 1031 / 2 = 515, the
        // other routines all of theirs.
        std::int32_t CheckedBins;
    };
    using enum TInternalFourierMethod;
    // 8 and 1 are powers of two, 1000 factors into 2s and 5s, and 1031 is prime.
    const TCase cases[] = {
        {8, ifmPowersOfTwo, 8}, {1000, ifmPFA, 1000}, {1031, ifmDFT, 515}, {1, ifmPowersOfTwo, 1}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.N);
        TFourierTransformer transformer;
        transformer.SetFourierMethod(TFourierMethod::efmInternal);
        transformer.SetCount(c.N);
        // The internal method asks for room for n bins whichever routine it picks later, so the
        // area holds 2n doubles.
        EXPECT_EQ(transformer.GetDestComplexLengthMinimum(), c.N);
        TInPlace area(c.N, c.N, 7);
        transformer.SetSrcReal(area.Data());
        transformer.SetDestComplex(area.Bins());
        // The setters leave the routine open; Execute picks it.
        EXPECT_EQ(transformer.GetInternalMethod(), ifmNone);
        transformer.Execute();
        EXPECT_EQ(transformer.GetInternalMethod(), c.Method);
        const auto reference = test::ReferenceDftOfReal(area.Samples);
        const auto bins = static_cast<std::size_t>(c.CheckedBins);
        EXPECT_LE(test::LargestError(area.Data(), reference, bins),
                  1e-12L * test::LargestBin(reference, bins));
    }
    TFourierTransformer large;
    large.SetFourierMethod(TFourierMethod::efmInternal);
    large.SetCount(1 << 20);
    // Prepare chooses the routine without any array set, which keeps these long lengths cheap to
    // check.
    large.Prepare();
    EXPECT_EQ(large.GetInternalMethod(), ifmPowersOfTwo);
    large.SetCount(1 << 21);
    EXPECT_EQ(large.GetInternalMethod(), ifmNone);
    large.Prepare();
    EXPECT_EQ(large.GetInternalMethod(), ifmPFA);
    large.SetFourierMethod(TFourierMethod::efmIPP);
    EXPECT_EQ(large.GetInternalMethod(), ifmNone);
}

TEST(TFourierTransformerTest, MethodSetterIgnoresTheUnofferedMethod)
{
    TFourierTransformer transformer;
    transformer.SetCount(8);
    transformer.SetFourierMethod(TFourierMethod::efmFFTW);
    EXPECT_EQ(transformer.GetFourierMethod(), TFourierMethod::efmIPP);
    // 8 / 2 + 1 = 5 bins show that the default method is still in force; the internal one would
    // ask for 8.
    EXPECT_EQ(transformer.GetDestComplexLengthMinimum(), 5);
    transformer.SetFourierMethod(TFourierMethod::efmInternal);
    EXPECT_EQ(transformer.GetDestComplexLengthMinimum(), 8);
    transformer.SetFourierMethod(TFourierMethod::efmFFTW);
    EXPECT_EQ(transformer.GetFourierMethod(), TFourierMethod::efmInternal);
}

TEST(TFourierTransformerTest, NoCountDoesNothing)
{
    double value = 3;
    for (const std::int32_t n : {0, -5}) {
        TFourierTransformer::Perform(&value, reinterpret_cast<TComplexDouble *>(&value), n);
        TFourierTransformer transformer;
        transformer.SetFourierMethod(TFourierMethod::efmInternal);
        transformer.SetCount(n);
        transformer.Execute();
        EXPECT_EQ(value, 3);
    }
}

// The plan belongs to the arrays: a new input pointer plans again, a new plan starts with a
// size query; the same pointers keep it.
TEST(TFourierTransformerTest, ANewArrayPlansAgain)
{
    TInPlace first(64, 33, 1);
    TInPlace second(64, 33, 2);
    TFourierTransformer transformer;
    transformer.SetCount(64);
    transformer.SetSrcReal(first.Data());
    transformer.SetDestComplex(first.Bins());
    // The counter is not tied to this transformer, so only differences from this baseline count.
    const std::int64_t before = RealDftStatistics().nSizeQueries;
    transformer.Execute();
    // This run takes the first run's output as its input; only the number of size queries matters
    // here, not the values.
    transformer.Execute();
    EXPECT_EQ(RealDftStatistics().nSizeQueries, before + 1);
    transformer.SetSrcReal(second.Data());
    transformer.SetDestComplex(second.Bins());
    transformer.Execute();
    EXPECT_EQ(RealDftStatistics().nSizeQueries, before + 2);
    const auto reference = test::ReferenceDftOfReal(second.Samples);
    EXPECT_LE(test::LargestError(second.Data(), reference, 33),
              1e-12L * test::LargestBin(reference, 33));
}

// Lengths beyond the layer's reach fail at the size query with its status, before any array
// is read or written; the next Execute tries again.
TEST(TFourierTransformerTest, ALengthBeyondTheLayerRaisesTheSizeQueryError)
{
    TFourierTransformer transformer;
    transformer.SetCount((1 << 27) + 1);
    // Four doubles suffice because the call fails before it touches them.
    double untouched[4] = {1, 2, 3, 4};
    transformer.SetSrcReal(untouched);
    transformer.SetDestComplex(reinterpret_cast<TComplexDouble *>(untouched));
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            transformer.Execute();
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_STREQ(e.what(), "ippsDFTGetSize_R_64f returned error -1");
        }
    }
    EXPECT_EQ(untouched[0], 1);
    EXPECT_EQ(untouched[3], 4);

    // A length of 16 passes the size query, so the missing arrays show up one step later, at the
    // init call.
    TFourierTransformer noArrays;
    noArrays.SetCount(16);
    try {
        noArrays.Execute();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "ippsDFTInit_R_64f returned error -3");
    }
}

TEST(TFourierTransformerTest, AnUnknownMethodRaises)
{
    TFourierTransformer transformer;
    transformer.SetCount(8);
    // The setter accepts this value without raising; the error comes at first use, with a
    // different text for the size getter and for Execute.
    transformer.SetFourierMethod(static_cast<TFourierMethod>(7));
    try {
        (void)transformer.GetDestComplexLengthMinimum();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "TFourierTransformer unknown method");
    }
    try {
        transformer.Execute();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "TFourierTransformer unknown/unsupported method");
    }
}

} // namespace
} // namespace kelvara
