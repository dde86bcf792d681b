/*
 * Checks the polynomial helpers and the coefficients, limits, array reuse and change events of an
 * RC low-pass design. LowPass builds a design from order, cut-off and sampling rate, and Values
 * copies its coefficient arrays into vectors, which the tests compare with hand values or with
 * properties such as unit gain at DC. Both arrays start at the current sample and go back in time,
 * the denominator with a leading 1. A new design has no arrays until its sample duration is short
 * enough for its cut-off.
 */
#include "processing/blocks/filters/TFilterDesigns.h"

#include "processing/blocks/filters/Polynomials.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

// Copies the elements, so the result stays valid after the array is gone. A null array gives an
// empty vector, which a size check reports without touching a null pointer. The cast below is
// unchecked: the elements must be doubles.
std::vector<double> Values(IArrayNew *array)
{
    std::vector<double> values;
    if (!array) {
        return values;
    }
    const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
    const auto *p = static_cast<const double *>(access->GetDataPointer());
    values.assign(p, p + array->GetLength());
    return values;
}

// The tolerance scales with the expected value, so an expected 0 demands an exact 0. A size
// mismatch ends this helper before anything is indexed, but not the calling test.
void ExpectRelative(const std::vector<double> &actual, const std::vector<double> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-9 * std::fabs(expected[i])) << "index " << i;
    }
}

// fs is a rate in hertz, while the design takes the reciprocal: 1000 becomes 0.001 s.
TComPtr<TFCLowPassRC> LowPass(std::int32_t order, double fc, double fs)
{
    TComPtr<TFCLowPassRC> design(new TFCLowPassRC);
    design->SetOrder(order);
    design->SetCutoffFrequency(fc);
    design->SetSampleDuration(1.0 / fs);
    return design;
}

TEST(PolynomialsTest, RoutinesOfTheToolkit)
{
    // Coefficients run from the highest power down to the constant, so sums align at the right
    // end: x² + 2x + 3 plus 10 gives 1, 2, 13 in either argument order.
    EXPECT_EQ(PolynomialAdd({1, 2, 3}, {10}), (TPolynomial{1, 2, 13}));
    EXPECT_EQ(PolynomialAdd({10}, {1, 2, 3}), (TPolynomial{1, 2, 13}));
    EXPECT_EQ(PolynomialMultiply({1, 1}, {1, 1}), (TPolynomial{1, 2, 1}));
    EXPECT_EQ(PolynomialBinomial(3), (TPolynomial{1, 3, 3, 1}));
    EXPECT_EQ(PolynomialPower({2, 0}, 0), (TPolynomial{1}));
    EXPECT_EQ(PolynomialScale({1, -2}, 3), (TPolynomial{3, -6}));
    // The coefficient of power n is divided by 10 to the n: 1/100, 2/10 and 1/1.
    const TTransferFunction h = TransferFunctionFromPolynomial({1, 2, 1}, 10);
    EXPECT_EQ(h.Numerator, (TPolynomial{1}));
    ExpectRelative(h.Denominator, {0.01, 0.2, 1});
}

// The coefficients of the RC low pass against values worked out by hand.
TEST(TFCLowPassRCTest, CoefficientsOfTheTable)
{
    struct TCase
    {
        std::int32_t Order;
        double Fc, Fs;
        std::vector<double> B, A;
    };
    // With K = tan(π·fc/fs), order 1 has b = K/(1 + K) and a1 = (K − 1)/(K + 1). For 15 Hz at 1000
    // Hz, K is about 0.04716, which gives 0.04504 and −0.90993. Order 2 is order 1 applied twice:
    // 0.0304687² is 0.00092834 and 0.9390625² is 0.88183839.
    const TCase cases[] = {
        {1, 1000, 100e3, {0.03046874709, 0.03046874709}, {1, -0.9390625058}},
        {2,
         1000,
         100e3,
         {0.0009283445493, 0.001856689099, 0.0009283445493},
         {1, -1.878125012, 0.8818383898}},
        {1, 15, 1000, {0.04503500591, 0.04503500591}, {1, -0.9099299882}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Order);
        const TComPtr<TFCLowPassRC> design = LowPass(c.Order, c.Fc, c.Fs);
        // The hand values carry ten significant digits.
        const std::vector<double> b = Values(design->GetNumerators().Get());
        const std::vector<double> a = Values(design->GetDenominators().Get());
        ASSERT_EQ(b.size(), c.B.size());
        ASSERT_EQ(a.size(), c.A.size());
        for (std::size_t i = 0; i < b.size(); ++i) {
            EXPECT_NEAR(b[i], c.B[i], 1e-9 * std::fabs(c.B[i]));
            EXPECT_NEAR(a[i], c.A[i], 1e-9 * std::fabs(c.A[i]));
        }
    }
}

// The DC gain is 1 up to the rounding of the coefficients. At low cut-offs the sum of the
// denominator cancels down to (1 − pole)^order, so there the residual is what stays exact.
TEST(TFCLowPassRCTest, UnitGainAtDCForEveryOrder)
{
    for (const double fc : {10.0, 100.0}) {
        for (std::int32_t order = 1; order <= 8; ++order) {
            const TComPtr<TFCLowPassRC> design = LowPass(order, fc, 1000);
            const std::vector<double> b = Values(design->GetNumerators().Get());
            const std::vector<double> a = Values(design->GetDenominators().Get());
            double sb = 0;
            double sa = 0;
            // Sum of the absolute denominator coefficients, the scale of their rounding errors. At
            // 10 Hz and order 8 it is about 200, so the residual may reach 2e-11.
            double size = 0;
            for (double v : b) {
                sb += v;
            }
            for (double v : a) {
                sa += v;
                size += std::fabs(v);
            }
            EXPECT_EQ(b.size(), static_cast<std::size_t>(order + 1));
            EXPECT_NEAR(sb - sa, 0, 1e-13 * size) << "order " << order << " fc " << fc;
            // At 10 Hz the pole is about 0.939, so sa is about 1.4e-5 for order 4 but only 1.9e-10
            // for order 8, where coefficient rounding would swamp a limit of 1e-9.
            if (fc == 100.0 || order <= 4) {
                EXPECT_NEAR(sb / sa, 1, 1e-9) << "order " << order << " fc " << fc;
            }
        }
    }
}

TEST(TFCLowPassRCTest, NoCoefficientsUntilTheCutoffLiesBelowNyquist)
{
    const TComPtr<TFCLowPassRC> design(new TFCLowPassRC);
    EXPECT_DOUBLE_EQ(design->GetSampleDuration(), 1.0);
    EXPECT_FALSE(design->GetNumerators());
    EXPECT_FALSE(design->GetDenominators());
    design->SetSampleDuration(1.0 / 2000);
    EXPECT_TRUE(design->GetNumerators());
    // Exactly at Nyquist order 1 passes the input through.
    const std::vector<double> b = Values(design->GetNumerators().Get());
    const std::vector<double> a = Values(design->GetDenominators().Get());
    EXPECT_NEAR(b[0], 1, 1e-9);
    EXPECT_NEAR(a[1], 1, 1e-9);
    // Out-of-range values are dropped and leave the earlier ones in place. NaN needs its own case
    // because ordered comparisons with it are false.
    design->SetOrder(11);
    design->SetSampleDuration(-1);
    design->SetSampleDuration(std::nan(""));
    EXPECT_EQ(design->GetOrder(), 1);
    EXPECT_DOUBLE_EQ(design->GetSampleDuration(), 1.0 / 2000);
}

// Arrays keep their identity while nothing changes; a change hands out new ones.
TEST(TFCLowPassRCTest, NewArraysOnlyAfterAChange)
{
    const TComPtr<TFCLowPassRC> design = LowPass(1, 15, 1000);
    // Holding a reference keeps the first array alive, so a later array cannot reuse its address
    // and look like the same one.
    const TComPtr<IArrayNew> b = design->GetNumerators();
    EXPECT_EQ(design->GetNumerators().Get(), b.Get());
    design->SetSampleDuration(1.0 / 1000);
    EXPECT_EQ(design->GetNumerators().Get(), b.Get());
    design->SetSampleDuration(1.0 / 2000);
    EXPECT_NE(design->GetNumerators().Get(), b.Get());
}

struct TEventCounter
{
    int Count = 0;
    void Fired(IInterface *) { ++Count; }
};

TEST(TFCLowPassRCTest, SettingTheSameValueFiresNoEvent)
{
    const TComPtr<TFCLowPassRC> design(new TFCLowPassRC);
    TEventCounter cutoff;
    TEventCounter order;
    design->OnCutoffFrequencyChanged = TINotifyEvent(&cutoff, &TEventCounter::Fired);
    design->OnOrderChanged = TINotifyEvent(&order, &TEventCounter::Fired);
    // Only the first call counts: the second repeats 15, and 0 is refused without an event. The
    // order calls below follow the same pattern.
    design->SetCutoffFrequency(15);
    design->SetCutoffFrequency(15);
    design->SetCutoffFrequency(0);
    design->SetOrder(3);
    design->SetOrder(3);
    design->SetOrder(0);
    EXPECT_EQ(cutoff.Count, 1);
    EXPECT_EQ(order.Count, 1);
}

} // namespace
} // namespace kelvara
