/*
 * Checks the mixed-radix FFT from the bottom up: how PFAPlanInit splits a length into factors,
 * then each butterfly alone, then PFAExecute over whole plans. The expected spectra come from
 * test::ReferenceDft, and RelativeError divides the largest deviation by the largest bin, so the
 * bounds hold whatever the scale of the input. A plan belongs to one length and has to be made
 * before PFAExecute is called with that length.
 */
#include "processing/workers/MixedRadixFFT.h"

#include "support/ReferenceDft.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace kelvara {
namespace {

std::vector<TComplexDouble> RandomComplex(std::size_t count, std::uint32_t seed)
{
    const std::vector<double> parts = test::RandomValues(2 * count, seed);
    std::vector<TComplexDouble> values(count);
    for (std::size_t i = 0; i < count; ++i) {
        values[i] = ComplexMake(parts[2 * i], parts[2 * i + 1]);
    }
    return values;
}

std::vector<test::TLongComplex> ReferenceOf(const std::vector<TComplexDouble> &values)
{
    std::vector<test::TLongComplex> x;
    for (const TComplexDouble &v : values) {
        x.emplace_back(v.Re, v.Im);
    }
    return test::ReferenceDft(x);
}

long double RelativeError(const TComplexDouble *bins,
                          const std::vector<test::TLongComplex> &reference)
{
    // The cast reads the bins as a run of doubles, real part then imaginary part, so
    // TComplexDouble must hold just these two without padding. A reference of zeros would divide
    // by zero.
    return test::LargestError(reinterpret_cast<const double *>(bins), reference, reference.size())
           / test::LargestBin(reference, reference.size());
}

TEST(MixedRadixFFTTest, FactorisationPutsTheLargestGenericFactorFirst)
{
    // The order of the factors is part of the expectation. 128 is 8·8·2, and turning one 8·2 into
    // 4·4 leaves 4, 4, 8.
    const struct
    {
        std::int32_t n;
        std::vector<std::int32_t> factors;
    } cases[] = {
        {1, {1}},
        {24, {3, 8}},
        {16, {4, 4}}, // a final 8·2 becomes 4·4
        {128, {4, 4, 8}},
        {14, {7, 2}},
        {1000, {10, 10, 10}},
        {49, {7, 7}},
        {1 << 21, {8, 8, 8, 8, 8, 8, 8}},
        {1021, {1021}},
        {7 * 11 * 13 * 3, {13, 11, 7, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        TPFAPlan plan;
        ASSERT_TRUE(PFAPlanInit(c.n, plan));
        ASSERT_EQ(plan.FactorCount, static_cast<std::int32_t>(c.factors.size()));
        // Only the first FactorCount entries belong to the plan, so the rest of ActualRadix is not
        // compared.
        EXPECT_EQ(std::vector<std::int32_t>(plan.ActualRadix.begin(),
                                            plan.ActualRadix.begin() + plan.FactorCount),
                  c.factors);
        EXPECT_EQ(plan.RemainRadix[0], c.n);
        EXPECT_EQ(plan.RemainRadix[plan.FactorCount], 1);
        for (std::int32_t i = 0; i < plan.FactorCount; ++i) {
            // At each stage the factors done, the current one and those still to come multiply to
            // n. For 24 = 3·8 that is 1·3·8 and then 3·8·1.
            EXPECT_EQ(plan.SofarRadix[i] * plan.ActualRadix[i] * plan.RemainRadix[i + 1], c.n) << i;
        }
    }
}

TEST(MixedRadixFFTTest, PlansAreRefusedForNoLengthAndForGenericFactorsAboveTheBound)
{
    TPFAPlan plan;
    EXPECT_FALSE(PFAPlanInit(0, plan));
    EXPECT_FALSE(PFAPlanInit(-8, plan));
    // 1031 and 1021 are primes on either side of the bound; the factor 2 in the next line does not
    // make 1031 acceptable.
    EXPECT_FALSE(PFAPlanInit(1031, plan));
    EXPECT_FALSE(PFAPlanInit(2 * 1031, plan));
    // The plan refused above is used again, so a successful call must set it up anew.
    EXPECT_TRUE(PFAPlanInit(1021, plan));
    EXPECT_EQ(plan.FactorCount, 1);
}

// Each butterfly against the length-R DFT of the same values; the odd ones use the table a
// stage gives them.
TEST(MixedRadixFFTTest, EveryButterflyIsTheDftOfItsLength)
{
    const struct
    {
        std::int32_t radix;
        void (*butterfly)(TComplexDouble *);
    } cases[] = {
        {2, &FFT2},
        {3, &FFT3},
        {4, &FFT4},
        {5, &FFT5},
        {8, &FFT8},
        {10, &FFT10},
        {7, nullptr},
        {11, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.radix);
        const std::vector<TComplexDouble> input = RandomComplex(c.radix, 100 + c.radix);
        // The butterflies overwrite their values, so they work on a copy and input stays for the
        // reference.
        std::vector<TComplexDouble> z = input;
        if (c.butterfly != nullptr) {
            c.butterfly(z.data());
        } else {
            std::vector<TComplexDouble> trig(c.radix);
            for (std::int32_t j = 0; j < c.radix; ++j) {
                const double angle = 2 * std::numbers::pi * j / c.radix;
                // The minus sign gives the forward direction: entry j is exp(-2πi·j/R).
                trig[j] = ComplexMake(std::cos(angle), -std::sin(angle));
            }
            FFTOdd(c.radix, trig.data(), z.data());
        }
        EXPECT_LE(RelativeError(z.data(), ReferenceOf(input)), 1e-13L);
    }
}

// Lengths with one and several factors, fixed and generic ones; out of place the source
// stays as it was, in place goes through the temporary.
TEST(MixedRadixFFTTest, TransformsEqualTheReferenceInPlaceAndOutOfPlace)
{
    // 1021 runs as one generic factor, while 3·7·7·16 = 2352 mixes generic and fixed ones.
    for (const std::int32_t n : {1, 14, 24, 30, 49, 1000, 1021, 3 * 7 * 7 * 16}) {
        SCOPED_TRACE(n);
        TPFAPlan plan;
        ASSERT_TRUE(PFAPlanInit(n, plan));
        const std::vector<TComplexDouble> input = RandomComplex(n, n);
        const auto reference = ReferenceOf(input);
        // The bound grows with the length: 1e-9 for n = 1000.
        const long double tolerance = 1e-12L * n;

        std::vector<TComplexDouble> output(n);
        PFAExecute(input.data(), output.data(), n, plan);
        EXPECT_LE(RelativeError(output.data(), reference), tolerance);

        std::vector<TComplexDouble> data = input;
        PFAExecute(data.data(), data.data(), n, plan);
        EXPECT_LE(RelativeError(data.data(), reference), tolerance);
    }
}

} // namespace
} // namespace kelvara
