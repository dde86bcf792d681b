/*
 * Polynomial arithmetic that turns an analogue transfer function into the coefficients of a
 * digital filter. A design scales its denominator polynomial to the cut-off with
 * TransferFunctionFromPolynomial, maps it with BilinearTransform and packs both sides with
 * TransferFunctionToArrays. PrewarpFrequency has to be given the same fs as the transform,
 * otherwise the cut-off lands at another frequency. The functions share no state.
 */
#include "processing/blocks/filters/Polynomials.h"

#include "data/arrays/TJXArray.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvara {

TPolynomial PolynomialAdd(const TPolynomial &a, const TPolynomial &b)
{
    TPolynomial result(std::max(a.size(), b.size()), 0.0);
    const std::size_t n = result.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Right-aligned: with sizes 3 and 1 the single coefficient is added at index 2, the
        // constant term.
        result[n - a.size() + i] += a[i];
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        result[n - b.size() + i] += b[i];
    }
    return result;
}

TPolynomial PolynomialMultiply(const TPolynomial &a, const TPolynomial &b)
{
    // Two empty operands would make the unsigned size 0 + 0 - 1 wrap to a huge value.
    if (a.empty() || b.empty()) {
        return {};
    }
    TPolynomial result(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            result[i + j] += a[i] * b[j];
        }
    }
    return result;
}

TPolynomial PolynomialScale(const TPolynomial &a, double c)
{
    TPolynomial result(a);
    for (double &value : result) {
        value *= c;
    }
    return result;
}

TPolynomial PolynomialPower(const TPolynomial &a, std::int32_t n)
{
    TPolynomial result{1.0};
    for (std::int32_t i = 0; i < n; ++i) {
        result = PolynomialMultiply(result, a);
    }
    return result;
}

TPolynomial PolynomialBinomial(std::int32_t n)
{
    return PolynomialPower({1.0, 1.0}, n);
}

TTransferFunction TransferFunctionFromPolynomial(const TPolynomial &p, double omega)
{
    TTransferFunction h;
    h.Numerator = {1.0};
    h.Denominator.resize(p.size());
    const std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The constant term gets the factor 1, so the gain at s = 0 does not depend on omega: p =
        // [1, 1] with omega = 1000 gives [0.001, 1].
        h.Denominator[i] = p[i] * std::pow(1.0 / omega, static_cast<double>(n - 1 - i));
    }
    return h;
}

namespace {

// Σ c[i]·P^(N-1-i)·Q^i, summed from [0].
TPolynomial Substitute(const TPolynomial &c, const TPolynomial &p, const TPolynomial &q)
{
    TPolynomial sum{0.0};
    const auto n = static_cast<std::int32_t>(c.size());
    for (std::int32_t i = 0; i < n; ++i) {
        // P and Q are both first order, so every term has degree N-1 and the sum grows from [0] to
        // N coefficients.
        sum = PolynomialAdd(sum,
                            PolynomialScale(PolynomialMultiply(PolynomialPower(p, n - 1 - i),
                                                               PolynomialPower(q, i)),
                                            c[static_cast<std::size_t>(i)]));
    }
    return sum;
}

} // namespace

TTransferFunction BilinearTransform(const TTransferFunction &h, double fs)
{
    // s = p/q; Substitute clears the fractions by multiplying a polynomial of N coefficients by
    // q^(N-1).
    const TPolynomial p{2 * fs, -2 * fs};
    const TPolynomial q{1.0, 1.0};
    TTransferFunction result;
    result.Numerator = Substitute(h.Numerator, p, q);
    result.Denominator = Substitute(h.Denominator, p, q);
    const auto nN = static_cast<std::int32_t>(h.Numerator.size());
    const auto nD = static_cast<std::int32_t>(h.Denominator.size());
    // The two sides were multiplied by different powers of q, so the shorter one receives the
    // missing factors and both end equally long. A numerator [1] over a first-order denominator
    // becomes [1, 1], that is z + 1.
    if (nD < nN) {
        result.Denominator = PolynomialMultiply(result.Denominator, PolynomialPower(q, nN - nD));
    } else {
        result.Numerator = PolynomialMultiply(result.Numerator, PolynomialPower(q, nD - nN));
    }
    // Needs a non-zero leading coefficient. With fs = 1 and H = 1 / (0.5s + 1) the sides are [1,
    // 1] and [2, 0], giving b = [0.5, 0.5] and a = [1, 0].
    const double norm = 1.0 / result.Denominator[0];
    result.Numerator = PolynomialScale(result.Numerator, norm);
    result.Denominator = PolynomialScale(result.Denominator, norm);
    return result;
}

double PrewarpFrequency(double fc, double fs)
{
    // At fc = fs/4 the tangent is 1 and the result 2·fs; it grows without bound towards fs/2 and
    // is negative just above it.
    return 2 * fs * std::tan(2 * std::numbers::pi * fc / (2 * fs));
}

void TransferFunctionToArrays(const TTransferFunction &h,
                              TComPtr<IArrayNew> &numerators,
                              TComPtr<IArrayNew> &denominators)
{
    numerators = TJXArray::CreateOfRaw(
        vtFloat64, h.Numerator.data(), static_cast<std::int32_t>(h.Numerator.size()), 0);
    denominators = TJXArray::CreateOfRaw(
        vtFloat64, h.Denominator.data(), static_cast<std::int32_t>(h.Denominator.size()), 0);
}

} // namespace kelvara
