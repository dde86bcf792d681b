#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "platform/com/TComPtr.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Coefficients in descending powers: p[0]·s^(N-1) + … + p[N-1]; in s for analogue and in z
// for digital filters, where the order equals b[0], b[1], … of the difference equation.
using TPolynomial = std::vector<double>;

// H = Numerator / Denominator.
struct TTransferFunction
{
    TPolynomial Numerator;
    TPolynomial Denominator;
};

// All routines return new polynomials and leave their arguments unchanged.

// The sum, the shorter operand aligned at the constant term.
TPolynomial PolynomialAdd(const TPolynomial &a, const TPolynomial &b);
// The product; an empty operand gives an empty product.
TPolynomial PolynomialMultiply(const TPolynomial &a, const TPolynomial &b);
TPolynomial PolynomialScale(const TPolynomial &a, double c);
// a^n by repeated multiplication starting from [1]; n <= 0 gives [1].
TPolynomial PolynomialPower(const TPolynomial &a, std::int32_t n);
// (s + 1)^n.
TPolynomial PolynomialBinomial(std::int32_t n);
// H(s) = 1 / p(s/omega): Denominator[i] = p[i]·(1/omega)^(N-1-i).
TTransferFunction TransferFunctionFromPolynomial(const TPolynomial &p, double omega);
// The digital transfer function for the sampling frequency fs (s = 2·fs·(z-1)/(z+1)),
// normalised to a[0] = 1.
TTransferFunction BilinearTransform(const TTransferFunction &h, double fs);
// The analogue angular frequency whose response the bilinear transform puts at fc:
// 2·fs·tan(2π·fc / (2·fs)).
double PrewarpFrequency(double fc, double fs);
// Two new Float64 arrays (first index 0) with the numerator and the denominator.
void TransferFunctionToArrays(const TTransferFunction &h,
                              TComPtr<IArrayNew> &numerators,
                              TComPtr<IArrayNew> &denominators);

} // namespace kelvara
