/*
 * Combines several input signals sample by sample into one output, either as a signed sum or as a
 * product of factors and reciprocals. Second(i) decides the role of input i: added or subtracted,
 * multiplying or dividing. UpdateOutputProperties works out the output's range and unit from the
 * inputs without touching samples, while Calculate fills FData. Both Calculate methods put a
 * starting input into FData first and then fold the others in through ForEachAligned, so the first
 * step must overwrite and the later ones accumulate. The two range helpers at the top serve the
 * multiply/divide block.
 */
#include "processing/blocks/TIOArithmetic.h"

#include "common/UnitRoutines.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvara {

namespace {

// The inputs' names at the depth given.
WideString InputName(ISource *input, std::int32_t nDepth, TNameFlags options)
{
    // An input that does not offer IJXObject contributes an empty name. The nfNoPrefix option is
    // taken out before the name is asked for, whatever the caller passed.
    const TComPtr<IJXObject> named = Query<IJXObject>(input);
    return named ? named->GetName(nDepth, options - TNameFlags{TNameFlag::nfNoPrefix})
                 : WideString();
}

// Removes `flag` from `changes`; whether it was there.
bool TakeFlag(std::uint32_t &changes, std::uint32_t flag) noexcept
{
    // `changes` belongs to the caller, so a flag taken here is also gone for whoever reads the
    // mask after UpdateOutputProperties returns.
    const bool had = (changes & flag) != 0;
    changes &= ~flag;
    return had;
}

int Sign(double value) noexcept
{
    return (value > 0) - (value < 0);
}

} // namespace

void MultiplyRange(double &low, double &high, double factorLow, double factorHigh) noexcept
{
    // The extremes of a product over two ranges lie at their end points, but signs decide at
    // which: [-2, 3] times [-1, 4] gives 2, -8, -3 and 12, hence [-8, 12]. The four products are
    // stored first because low and high are references that the next two lines overwrite.
    const double products[] = {
        low * factorLow, low * factorHigh, high * factorLow, high * factorHigh};
    low = *std::min_element(std::begin(products), std::end(products));
    high = *std::max_element(std::begin(products), std::end(products));
}

void ReciprocalRange(double &low, double &high) noexcept
{
    const double p = low;
    const double q = high;
    low = 0.1 * p;
    high = 0.1 * q;
    if (Sign(low) == Sign(high) || high == 0) {
        if (high > 0) {
            low = p;
        } else {
            high = q;
        }
        if (std::fabs(low) > std::fabs(high)) {
            high = low;
        } else {
            low = high;
        }
    }
    if (low != 0) {
        low = 1 / low;
    }
    if (high != 0) {
        high = 1 / high;
    }
}

// Add/subtract

TIOAddSubtract::TIOAddSubtract(IInterface *controller)
    : TMathBlock(u'+', u'-', controller)
{
    SetCatalogueEntry(0x1002CF, 0x1003DF, 667, 23);
}

TCustomSignal *TIOAddSubtract::NewInstance() const
{
    return CreateObject<TIOAddSubtract>();
}

bool TIOAddSubtract::Compatible(ISource *aSource)
{
    // The first input may have any data distribution as far as this test goes. Once an input is
    // connected, the output's distribution binds the next ones, and a null source is left to the
    // base class to judge.
    if (aSource != nullptr && GetSourceCount() > 0
        && aSource->GetDataDistribution() != Output()->GetDataDistribution()) {
        return false;
    }
    return TCustomMath::Compatible(aSource);
}

WideString
TIOAddSubtract::GetSourceNames(IInterface * /*aOutput*/, std::int32_t nDepth, TNameFlags options) const
{
    // The cast is needed because GetSourceCount and GetSource are not const; nothing is modified
    // through it.
    auto *self = const_cast<TIOAddSubtract *>(this);
    const std::int32_t count = self->GetSourceCount();
    if (count == 0) {
        return {};
    }
    WideString text = u"( ";
    for (std::int32_t i = 0; i < count; ++i) {
        // A subtracted input gets its minus sign even in first place, whereas an added one gets a
        // plus only from the second place on.
        if (Second(i)) {
            text += u" - ";
        } else if (i > 0) {
            text += u" + ";
        }
        text += InputName(self->GetSource(i).Get(), nDepth, options);
    }
    return text + u" )";
}

void TIOAddSubtract::UpdateOutputProperties(std::uint32_t &changes)
{
    TCustomMath::UpdateOutputProperties(changes);
    if (TakeFlag(changes, ChangeOutputRange)) {
        double low = 0;
        double high = 0;
        ForEachInput([&](ISource &input, bool second) {
            // Subtracting a range swaps its ends: [0, 10] minus [2, 3] runs from 0 - 3 = -3 to 10
            // - 2 = 8. Without inputs the range stays 0 to 0.
            if (second) {
                low -= input.GetMaxVal();
                high -= input.GetMinVal();
            } else {
                low += input.GetMinVal();
                high += input.GetMaxVal();
            }
        });
        Output()->SetMinMaxVal(low, high, false);
    }
    const std::int32_t count = GetSourceCount();
    // ChangeUnit is tested but not taken out of the mask here, since SetOutputUnit receives the
    // mask as well. With no input there is no first unit to compare with, so the unit is left
    // alone.
    if ((changes & ChangeUnit) != 0 && count > 0) {
        WideString unit = GetSource(0)->GetUnit();
        for (std::int32_t i = 1; i < count; ++i) {
            if (DifferentUnit(unit, GetSource(i)->GetUnit())) {
                // Assigned by count: the optimiser's overlap check misreads a literal here.
                unit.assign(1, u'?');
                break;
            }
        }
        SetOutputUnit(unit, changes);
    }
}

void TIOAddSubtract::Calculate()
{
    if (FData.empty()) {
        return;
    }
    double *out = FData.data();
    const std::int32_t master = FMasterSource;
    const TComPtr<ISource> masterInput = GetSource(master);
    // The master input is written straight over the old contents of FData, so this has to come
    // before the loop that adds the others. Its samples are read as doubles starting at FDataMin,
    // with one sample for each element of FData.
    if (HoldsSamples(masterInput.Get())) {
        const auto *samples = static_cast<const double *>(masterInput->GetDataPointer()) + FDataMin;
        const std::size_t length = FData.size();
        if (Second(master)) {
            for (std::size_t i = 0; i < length; ++i) {
                out[i] = -samples[i];
            }
        } else {
            std::copy_n(samples, length, out);
        }
    }
    for (std::int32_t k = 0; k < GetSourceCount(); ++k) {
        if (k == master) {
            continue;
        }
        if (Second(k)) {
            ForEachAligned(k, [out](std::int64_t i, double value) { out[i] -= value; });
        } else {
            ForEachAligned(k, [out](std::int64_t i, double value) { out[i] += value; });
        }
    }
}

// Multiply/divide

TIOMultiplyDivide::TIOMultiplyDivide(IInterface *controller)
    : TMathBlock(u'*', u'/', controller)
{
    SetCatalogueEntry(0x10004D, 0x1003EE, 668, 61);
}

TCustomSignal *TIOMultiplyDivide::NewInstance() const
{
    return CreateObject<TIOMultiplyDivide>();
}

WideString TIOMultiplyDivide::GetSourceNames(IInterface * /*aOutput*/,
                                             std::int32_t nDepth,
                                             TNameFlags options) const
{
    auto *self = const_cast<TIOMultiplyDivide *>(this);
    const std::int32_t count = self->GetSourceCount();
    if (count == 0) {
        return {};
    }
    WideString numerator;
    WideString denominator;
    std::int32_t dividing = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // Names gather on their side of the fraction in input order. The count of dividing inputs
        // then decides the form: a numerator of "1" when nothing multiplies, and brackets round
        // the denominator from two dividing inputs on.
        WideString &part = Second(i) ? denominator : numerator;
        if (!part.empty()) {
            part += u" * ";
        }
        part += InputName(self->GetSource(i).Get(), nDepth, options);
        dividing += Second(i) ? 1 : 0;
    }
    WideString text = u"( ";
    text += dividing == count ? WideString(u"1") : numerator;
    if (dividing > 0) {
        text += u" / ";
        text += dividing >= 2 ? u"( " + denominator + u" )" : denominator;
    }
    return text + u" )";
}

void TIOMultiplyDivide::UpdateOutputProperties(std::uint32_t &changes)
{
    TCustomMath::UpdateOutputProperties(changes);
    if (TakeFlag(changes, ChangeOutputRange)) {
        // Numerator and denominator ranges grow separately from [1, 1] and meet only at the end,
        // so the denominator is inverted once as a whole. Inputs [0, 2] and [3, 5], both
        // multiplying, give [0, 10].
        bool divides = false;
        double nLow = 1;
        double nHigh = 1;
        double dLow = 1;
        double dHigh = 1;
        ForEachInput([&](ISource &input, bool second) {
            divides = divides || second;
            MultiplyRange(
                second ? dLow : nLow, second ? dHigh : nHigh, input.GetMinVal(), input.GetMaxVal());
        });
        if (divides) {
            ReciprocalRange(dLow, dHigh);
            MultiplyRange(nLow, nHigh, dLow, dHigh);
        }
        Output()->SetMinMaxVal(nLow, nHigh, false);
    }
    if ((changes & ChangeUnit) != 0) {
        std::vector<WideString> multiplying;
        std::vector<WideString> dividing;
        ForEachInput([&](ISource &input, bool second) {
            (second ? dividing : multiplying).push_back(input.GetUnit());
        });
        const WideString unit =
            GetSourceCount() == 0
                ? WideString(UnitNone)
                : UnitDivide(UnitMultiply(multiplying, false), UnitMultiply(dividing, false), true);
        SetOutputUnit(unit, changes);
    }
}

void TIOMultiplyDivide::Calculate()
{
    if (FData.empty()) {
        return;
    }
    double *out = FData.data();
    const std::int32_t count = GetSourceCount();
    const std::int32_t master = FMasterSource;
    const auto multiplyIn = [out](std::int64_t i, double value) { out[i] *= value; };
    const auto copyIn = [out](std::int64_t i, double value) { out[i] = value; };
    std::int32_t base = -1;
    bool divides = false;
    for (std::int32_t i = 0; i < count; ++i) {
        divides = divides || Second(i);
    }
    // FData first collects the denominator, which is then inverted in place, so when something
    // divides the starting input must be a dividing one. The master is preferred, then the first
    // dividing input at the master's rate. If there is neither, base stays -1 and FData starts at
    // 1.0. With no dividing input the master itself is the start.
    if (divides) {
        if (Second(master)) {
            base = master;
        } else {
            for (std::int32_t i = 0; i < count && base < 0; ++i) {
                if (Second(i) && Rate(GetSource(i).Get()) == MasterRate()) {
                    base = i;
                }
            }
        }
    } else {
        base = master;
    }
    if (base >= 0) {
        if (base == master) {
            const TComPtr<ISource> input = GetSource(master);
            if (HoldsSamples(input.Get())) {
                std::copy_n(static_cast<const double *>(input->GetDataPointer()) + FDataMin,
                            FData.size(), out);
            }
        } else {
            ForEachAligned(base, copyIn);
        }
    } else {
        std::fill(FData.begin(), FData.end(), 1.0);
    }
    // The dividing inputs must all be in before the inversion, and the multiplying ones must wait
    // until after it. With A = 6 multiplying and B = 2, C = 3 dividing, FData goes 2, 6, 1/6 and
    // finally 1. The 1e15 put in for a zero denominator is still multiplied by the numerators, so
    // a numerator of 0 gives 0.
    if (divides) {
        for (std::int32_t k = 0; k < count; ++k) {
            if (k != base && Second(k)) {
                ForEachAligned(k, multiplyIn);
            }
        }
        for (double &value : FData) {
            value = value == 0 ? 1e15 : 1 / value;
        }
    }
    for (std::int32_t k = 0; k < count; ++k) {
        if (k != base && !Second(k)) {
            ForEachAligned(k, multiplyIn);
        }
    }
}

} // namespace kelvara
