/*
 * Computes a forward DFT by decimation in time: the length is split into small factors, the input
 * is reordered by the mixed-radix digits of its index, and one butterfly pass per factor then
 * combines ever longer partial transforms in place. PFAPlanInit must have accepted the length
 * before PFAExecute uses the plan, since the stages rely on its factor limit for their fixed
 * tables. The stages run in factor order, each working on the output of the one before.
 */
#include "processing/workers/MixedRadixFFT.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kelvara {

namespace {

// The butterflies' constants, to 14 significant digits as the routines have always used
// them.
constexpr double c31 = -1.5;
// sin 60°, the imaginary part of the cube roots of unity.
constexpr double c32 = 0.86602540378444;
// The radix-5 constants combine the cosines and sines of 72° and 144°: c51 = (cos 72° + cos
// 144°)/2 − 1, c52 = (cos 72° − cos 144°)/2, c53 = −sin 72°, c54 = −(sin 72° + sin 36°), c55 = sin
// 72° − sin 36°.
constexpr double c51 = -1.25;
constexpr double c52 = 0.55901699437495;
constexpr double c53 = -0.95105651629515;
constexpr double c54 = -1.5388417685876;
constexpr double c55 = 0.36327126400268;
constexpr double c8 = 0.70710678118655;

// c·i·a
constexpr TComplexDouble ScaledByI(double c, const TComplexDouble &a) noexcept
{
    return {-c * a.Im, c * a.Re};
}

// e^(−2πi/divisor)
TComplexDouble UnitRoot(double divisor) noexcept
{
    const double angle = 2 * std::numbers::pi / divisor;
    return ComplexMake(std::cos(angle), -std::sin(angle));
}

} // namespace

void PFAFactorize(std::int32_t n, std::int32_t &factorCount, TIdx1FactorArray &factors) noexcept
{
    // The count is set to its real value only at the very end, so every early return leaves 0,
    // which PFAPlanInit reads as failure.
    factorCount = 0;
    if (n <= 0) {
        return;
    }
    if (n == 1) {
        factors[0] = 1;
        factorCount = 1;
        return;
    }
    TIdx1FactorArray found{};
    std::int32_t count = 0;
    // No length of 32 bits has more factors than the plan holds; should one, it gets none.
    auto append = [&found, &count](std::int32_t factor) {
        // At most one factor is 2, as 4 and 8 are taken out first, and the rest are at least 3.
        // The longest case is therefore 19 factors, as for 3^19 = 1162261467.
        if (count == PFAMaxFactors) {
            return false;
        }
        found[count++] = factor;
        return true;
    };
    constexpr std::int32_t radixes[] = {2, 3, 4, 5, 8, 10};
    // Tries the largest radix first and moves on only when it no longer divides: 30 gives 10, then
    // 3. Afterwards n holds no factor 2, 3 or 5.
    for (int r = std::size(radixes) - 1; n > 1 && r >= 0;) {
        if (n % radixes[r] == 0) {
            if (!append(radixes[r])) {
                return;
            }
            n /= radixes[r];
        } else {
            --r;
        }
    }
    // 8·2 becomes 4·4.
    if (count > 0 && found[count - 1] == 2) {
        // The 8 need not be next to the 2, so the search runs backwards: 48 is found as 8, 3, 2
        // and becomes 4, 3, 4. This must come before the generic factors are appended, while a 2
        // is still the last entry.
        for (std::int32_t i = count - 2; i >= 0; --i) {
            if (found[i] == 8) {
                found[i] = 4;
                found[count - 1] = 4;
                break;
            }
        }
    }
    if (n > 1) {
        // The bound may stay at the root of the starting n: whatever remains above 1 after the
        // loop has no divisor up to it and is prime.
        const auto limit = static_cast<std::int32_t>(std::sqrt(static_cast<double>(n)));
        for (std::int32_t k = 2; k <= limit; ++k) {
            while (n % k == 0) {
                if (!append(k)) {
                    return;
                }
                n /= k;
            }
        }
        if (n > 1 && !append(n)) {
            return;
        }
    }
    // Generic factors were appended in ascending order after the radixes, so reversing puts the
    // largest one first.
    std::reverse_copy(found.begin(), found.begin() + count, factors.begin());
    factorCount = count;
}

bool PFAPlanInit(std::int32_t n, TPFAPlan &plan) noexcept
{
    if (n <= 0) {
        return false;
    }
    PFAFactorize(n, plan.FactorCount, plan.ActualRadix);
    // Checking the first factor is enough, because no later generic factor is larger.
    if (plan.FactorCount == 0 || plan.ActualRadix[0] > PFAMaxGenericFactor) {
        return false;
    }
    // For n = 24 with factors 3, 8 this gives SofarRadix 1, 3 and RemainRadix 24, 8, 1.
    plan.RemainRadix[0] = n;
    plan.SofarRadix[0] = 1;
    plan.RemainRadix[1] = n / plan.ActualRadix[0];
    for (std::int32_t i = 1; i < plan.FactorCount; ++i) {
        plan.SofarRadix[i] = plan.SofarRadix[i - 1] * plan.ActualRadix[i - 1];
        plan.RemainRadix[i + 1] = plan.RemainRadix[i] / plan.ActualRadix[i];
    }
    return true;
}

void PFAExecute(const TComplexDouble *src,
                TComplexDouble *dst,
                std::int32_t n,
                const TPFAPlan &plan)
{
    if (n <= 0) {
        return;
    }
    // The permutation reads src in scattered order, so writing into the same array would destroy
    // samples not yet read.
    if (src == dst) {
        std::vector<TComplexDouble> permuted(static_cast<std::size_t>(n));
        PFAPermute(n, plan.ActualRadix, plan.RemainRadix, src, permuted.data());
        std::copy(permuted.begin(), permuted.end(), dst);
    } else {
        PFAPermute(n, plan.ActualRadix, plan.RemainRadix, src, dst);
    }
    for (std::int32_t i = 0; i < plan.FactorCount; ++i) {
        PFAStage(plan.SofarRadix[i], plan.ActualRadix[i], plan.RemainRadix[i + 1], dst);
    }
}

void PFAPermute(std::int32_t n,
                const TIdx1FactorArray &actualRadix,
                const TIdx0FactorArray &remainRadix,
                const TComplexDouble *src,
                TComplexDouble *dst) noexcept
{
    if (n <= 0) {
        return;
    }
    // digits[j] is digit j + 1 of i; k follows i.
    TIdx1FactorArray digits{};
    // k is kept up to date instead of being recomputed: a step of digit j adds the next remainder,
    // and a carry takes back the whole RemainRadix[j]. For n = 6 with factors 2, 3 (remainders 6,
    // 3, 1) the sources are 0, 3, 1, 4, 2, 5.
    std::int32_t k = 0;
    for (std::int32_t i = 0; i < n - 1; ++i) {
        dst[i] = src[k];
        ++digits[0];
        k += remainRadix[1];
        for (std::int32_t j = 0; j + 1 < PFAMaxFactors && digits[j] >= actualRadix[j]; ++j) {
            digits[j] = 0;
            k -= remainRadix[j];
            ++digits[j + 1];
            k += remainRadix[j + 2];
        }
    }
    // At the last index every digit is at its maximum, which weighs n − 1, so the sample keeps its
    // place. Stepping the digits once more would carry past the last factor.
    dst[n - 1] = src[n - 1];
}

void PFAStage(std::int32_t sofarRadix,
              std::int32_t radix,
              std::int32_t remainRadix,
              TComplexDouble *data) noexcept
{
    // Fixed tables keep the stage free of allocation; radix must not exceed PFAMaxGenericFactor.
    TComplexDouble trig[PFAMaxGenericFactor];
    TComplexDouble twiddles[PFAMaxGenericFactor];
    TComplexDouble z[PFAMaxGenericFactor];
    trig[0] = ComplexMake(1, 0);
    if (radix > 1) {
        trig[1] = UnitRoot(radix);
        for (std::int32_t j = 2; j < radix; ++j) {
            trig[j] = ComplexMul(trig[1], trig[j - 1]);
        }
    }
    // The step between the twiddles of neighbouring d. Powers come from repeated multiplication,
    // so a stage calls UnitRoot at most twice.
    const TComplexDouble w = UnitRoot(static_cast<double>(sofarRadix) * radix);
    TComplexDouble tw = ComplexMake(1, 0);
    const std::int32_t span = sofarRadix * radix;
    for (std::int32_t d = 0; d < sofarRadix; ++d) {
        if (sofarRadix > 1) {
            twiddles[0] = ComplexMake(1, 0);
            twiddles[1] = tw;
            for (std::int32_t j = 2; j < radix; ++j) {
                twiddles[j] = ComplexMul(tw, twiddles[j - 1]);
            }
            // Advances to the next d only after this d's table has been filled.
            tw = ComplexMul(w, tw);
        }
        // At d = 0 all twiddles are 1, so the multiplications are skipped.
        const bool twiddled = sofarRadix > 1 && d > 0;
        for (std::int32_t g = 0; g < remainRadix; ++g) {
            // The inputs of one butterfly lie sofarRadix apart. For 24 = 3·8 the first stage
            // handles 8 groups of 3 adjacent values, the second takes 8 values at distance 3 for
            // each of d = 0, 1, 2.
            TComplexDouble *group = data + d + g * span;
            z[0] = group[0];
            for (std::int32_t j = 1; j < radix; ++j) {
                z[j] = twiddled ? ComplexMul(twiddles[j], group[j * sofarRadix])
                                : group[j * sofarRadix];
            }
            switch (radix) {
            case 2:
                FFT2(z);
                break;
            case 3:
                FFT3(z);
                break;
            case 4:
                FFT4(z);
                break;
            case 5:
                FFT5(z);
                break;
            case 8:
                FFT8(z);
                break;
            case 10:
                FFT10(z);
                break;
            default:
                FFTOdd(radix, trig, z);
                break;
            }
            for (std::int32_t j = 0; j < radix; ++j) {
                group[j * sofarRadix] = z[j];
            }
        }
    }
}

void FFT2(TComplexDouble *z) noexcept
{
    const TComplexDouble z0 = z[0];
    z[0] = ComplexAdd(z0, z[1]);
    z[1] = ComplexSub(z0, z[1]);
}

void FFT3(TComplexDouble *z) noexcept
{
    const TComplexDouble t = ComplexAdd(z[1], z[2]);
    const TComplexDouble z0 = ComplexAdd(z[0], t);
    // z0 already contains t once, so adding −1.5·t leaves z[0] − t/2.
    const TComplexDouble s = ComplexAdd(z0, ComplexScale(c31, t));
    const TComplexDouble m = ComplexScale(c32, ComplexMake(z[1].Im - z[2].Im, z[2].Re - z[1].Re));
    z[0] = z0;
    z[1] = ComplexAdd(s, m);
    z[2] = ComplexSub(s, m);
}

void FFT4(TComplexDouble *z) noexcept
{
    const TComplexDouble t1 = ComplexAdd(z[0], z[2]);
    const TComplexDouble t2 = ComplexAdd(z[1], z[3]);
    const TComplexDouble m2 = ComplexSub(z[0], z[2]);
    // −i·(z[1] − z[3]), done by swapping parts, so this butterfly needs no multiplication.
    const TComplexDouble m3 = ComplexMake(z[1].Im - z[3].Im, z[3].Re - z[1].Re);
    z[0] = ComplexAdd(t1, t2);
    z[2] = ComplexSub(t1, t2);
    z[1] = ComplexAdd(m2, m3);
    z[3] = ComplexSub(m2, m3);
}

void FFT5(TComplexDouble *z) noexcept
{
    const TComplexDouble t1 = ComplexAdd(z[1], z[4]);
    const TComplexDouble t2 = ComplexAdd(z[2], z[3]);
    const TComplexDouble t3 = ComplexSub(z[1], z[4]);
    const TComplexDouble t4 = ComplexSub(z[3], z[2]);
    const TComplexDouble t5 = ComplexAdd(t1, t2);
    const TComplexDouble z0 = ComplexAdd(z[0], t5);
    const TComplexDouble m1 = ComplexScale(c51, t5);
    const TComplexDouble m2 = ComplexScale(c52, ComplexSub(t1, t2));
    const TComplexDouble m3 = ScaledByI(c53, ComplexAdd(t3, t4));
    const TComplexDouble m4 = ScaledByI(c54, t4);
    const TComplexDouble m5 = ScaledByI(c55, t3);
    // s3 and s5 share the product m3, which saves a multiplication; s3 comes to −i·(sin 72°·(z[1]
    // − z[4]) + sin 36°·(z[2] − z[3])).
    const TComplexDouble s3 = ComplexSub(m3, m4);
    const TComplexDouble s5 = ComplexAdd(m3, m5);
    const TComplexDouble s1 = ComplexAdd(z0, m1);
    const TComplexDouble s2 = ComplexAdd(s1, m2);
    const TComplexDouble s4 = ComplexSub(s1, m2);
    z[0] = z0;
    z[1] = ComplexAdd(s2, s3);
    z[2] = ComplexAdd(s4, s5);
    z[3] = ComplexSub(s4, s5);
    z[4] = ComplexSub(s2, s3);
}

void FFT8(TComplexDouble *z) noexcept
{
    TComplexDouble a[4] = {z[0], z[2], z[4], z[6]};
    TComplexDouble b[4] = {z[1], z[3], z[5], z[7]};
    FFT4(a);
    FFT4(b);
    // The odd half is turned by e^(−2πi·k/8): (1 − i)/√2 for k = 1, −i for k = 2 and −(1 + i)/√2
    // for k = 3.
    b[1] = ComplexScale(c8, ComplexMake(b[1].Re + b[1].Im, b[1].Im - b[1].Re));
    b[2] = ComplexMake(b[2].Im, -b[2].Re);
    b[3] = ComplexMake(c8 * (b[3].Im - b[3].Re), -c8 * (b[3].Re + b[3].Im));
    for (int k = 0; k < 4; ++k) {
        z[k] = ComplexAdd(a[k], b[k]);
        z[k + 4] = ComplexSub(a[k], b[k]);
    }
}

void FFT10(TComplexDouble *z) noexcept
{
    TComplexDouble a[5] = {z[0], z[2], z[4], z[6], z[8]};
    // The odd inputs start at 5 and go on by 2 modulo 10, matching input index 5·p + 2·q.
    TComplexDouble b[5] = {z[5], z[7], z[9], z[1], z[3]};
    FFT5(a);
    FFT5(b);
    // The index mapping takes the place of twiddles.
    z[0] = ComplexAdd(a[0], b[0]);
    // Output k takes entry k mod 5 of both halves, added for even k and subtracted for odd k:
    // entry 1 yields z[6] as sum and z[1] as difference.
    z[5] = ComplexSub(a[0], b[0]);
    z[6] = ComplexAdd(a[1], b[1]);
    z[1] = ComplexSub(a[1], b[1]);
    z[2] = ComplexAdd(a[2], b[2]);
    z[7] = ComplexSub(a[2], b[2]);
    z[8] = ComplexAdd(a[3], b[3]);
    z[3] = ComplexSub(a[3], b[3]);
    z[4] = ComplexAdd(a[4], b[4]);
    z[9] = ComplexSub(a[4], b[4]);
}

void FFTOdd(std::int32_t radix, const TComplexDouble *trig, TComplexDouble *z) noexcept
{
    constexpr std::int32_t halfBound = (PFAMaxGenericFactor + 1) / 2;
    const std::int32_t half = (radix + 1) / 2;
    // The sums and differences of the mirrored pairs z[j], z[R − j], for j = 1 … half − 1.
    TComplexDouble v[halfBound];
    TComplexDouble w[halfBound];
    for (std::int32_t j = 1; j < half; ++j) {
        const TComplexDouble &a = z[j];
        const TComplexDouble &b = z[radix - j];
        // v pairs the real sum with the imaginary difference and w the reverse, just as the
        // products below need them.
        v[j] = ComplexMake(a.Re + b.Re, a.Im - b.Im);
        w[j] = ComplexMake(a.Re - b.Re, a.Im + b.Im);
    }
    const TComplexDouble z0 = z[0];
    // Outputs j and radix − j use conjugate roots, so the same four products serve both, with
    // opposite signs on the sine terms.
    for (std::int32_t j = 1; j < half; ++j) {
        TComplexDouble low = z0;
        TComplexDouble high = z0;
        std::int32_t k = 0;
        for (std::int32_t i = 1; i < half; ++i) {
            k += j;
            // k is i·j modulo radix; one subtraction suffices as j < radix. For radix 7 and j = 3
            // it runs 3, 6, 2.
            if (k >= radix) {
                k -= radix;
            }
            const double rr = trig[k].Re * v[i].Re;
            const double ii = trig[k].Im * v[i].Im;
            const double ri = trig[k].Re * w[i].Im;
            const double ir = trig[k].Im * w[i].Re;
            high = ComplexAdd(high, ComplexMake(rr + ii, ri - ir));
            low = ComplexAdd(low, ComplexMake(rr - ii, ri + ir));
        }
        z[j] = low;
        z[radix - j] = high;
    }
    TComplexDouble sum = z0;
    for (std::int32_t j = 1; j < half; ++j) {
        sum = ComplexAdd(sum, ComplexMake(v[j].Re, w[j].Im));
    }
    z[0] = sum;
}

} // namespace kelvara
