#include "processing/workers/SpectrumRoutines.h"

#include "SpectrumTestSupport.h"
#include "processing/workers/MixedRadixFFT.h"
#include "support/ReferenceDft.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

using test::Guard;

// Bit reversal and the radix-2 butterflies of every power of two up to 2^16, on complex
// input, against a long double transform.
TEST(SpectrumRoutinesTest, RadixTwoTransformsEqualTheReference)
{
    for (std::int32_t n = 2; n <= 1 << 16; n *= 2) {
        SCOPED_TRACE(n);
        const std::vector<double> parts = test::RandomValues(2 * n, n);
        std::vector<TComplexDouble> data(n);
        std::vector<test::TLongComplex> x(n);
        for (std::int32_t i = 0; i < n; ++i) {
            data[i] = ComplexMake(parts[2 * i], parts[2 * i + 1]);
            x[i] = {parts[2 * i], parts[2 * i + 1]};
        }
        const auto reference = test::ReferenceFft(x);
        BitReverse(data.data(), n);
        FFTRadix2(data.data(), n);
        EXPECT_LE(test::LargestError(reinterpret_cast<const double *>(data.data()), reference, n),
                  1e-12L * n * test::LargestBin(reference, n));
    }
    TComplexDouble single = ComplexMake(0.25, -3);
    BitReverse(&single, 1);
    FFTRadix2(&single, 1);
    EXPECT_EQ(single, ComplexMake(0.25, -3));
}

// The real input widened in place, as the Fourier transformer does it before the complex
// routines, then the radix-2 and the mixed-radix paths.
TEST(SpectrumRoutinesTest, RealInputWidenedInPlaceTransformsLikeTheReference)
{
    for (const std::int32_t n : {1, 2, 12, 64, 1000}) {
        SCOPED_TRACE(n);
        const std::vector<double> samples = test::RandomValues(n, 40 + n);
        const auto reference = test::ReferenceDftOfReal(samples);
        std::vector<TComplexDouble> data(n);
        auto *area = reinterpret_cast<double *>(data.data());
        std::copy(samples.begin(), samples.end(), area);
        RealToComplex(area, data.data(), n);
        for (std::int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(data[i], ComplexMake(samples[i], 0)) << i;
        }
        if ((n & (n - 1)) == 0) {
            BitReverse(data.data(), n);
            FFTRadix2(data.data(), n);
        } else {
            TPFAPlan plan;
            ASSERT_TRUE(PFAPlanInit(n, plan));
            PFAExecute(data.data(), data.data(), n, plan);
        }
        EXPECT_LE(test::LargestError(area, reference, n),
                  1e-12L * n * test::LargestBin(reference, n));
    }
}

// The direct transform writes bins 0 … N div 2 − 1 only: what lies behind them keeps its
// value, also when the input shares the output's start.
TEST(SpectrumRoutinesTest, TheDirectTransformWritesTheLowerHalfOnly)
{
    for (const std::int32_t n : {1, 2, 7, 8, 1031}) {
        SCOPED_TRACE(n);
        const std::vector<double> samples = test::RandomValues(n, 70 + n);
        const auto reference = test::ReferenceDftOfReal(samples);
        const std::size_t bins = static_cast<std::size_t>(n) / 2;
        const long double tolerance = 1e-12L * n * test::LargestBin(reference, bins);

        std::vector<TComplexDouble> output(bins + 2, ComplexMake(Guard, Guard));
        DFTReal(samples.data(), output.data(), n);
        EXPECT_LE(
            test::LargestError(reinterpret_cast<const double *>(output.data()), reference, bins),
            tolerance);
        EXPECT_EQ(output[bins], ComplexMake(Guard, Guard));
        EXPECT_EQ(output[bins + 1], ComplexMake(Guard, Guard));

        // In place: N doubles of input, then guards.
        std::vector<TComplexDouble> shared(bins + 3, ComplexMake(Guard, Guard));
        auto *area = reinterpret_cast<double *>(shared.data());
        std::copy(samples.begin(), samples.end(), area);
        const std::vector<double> before(area, area + 2 * shared.size());
        DFTReal(area, shared.data(), n);
        EXPECT_LE(test::LargestError(area, reference, bins), tolerance);
        EXPECT_TRUE(
            std::equal(area + 2 * bins, area + 2 * shared.size(), before.begin() + 2 * bins));
    }
}

} // namespace
} // namespace kelvara
