#pragma once

#include "foundation/UIEnumerations.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/TCustomFloatBlock.h"

#include <algorithm>
#include <cstdint>

namespace kelvara {

// Truncation toward zero for index arithmetic: NaN gives 0 and values beyond the 64-bit
// range saturate far beyond any sample count, never undefined.
inline std::int64_t TruncOrZero(double value) noexcept
{
    if (!(value > -4e18 && value < 4e18)) {
        return value > 0 ? std::int64_t{4'000'000'000'000'000'000} : 0;
    }
    return static_cast<std::int64_t>(value);
}

// The base of the blocks that combine up to 32 inputs sample by sample (add/subtract,
// multiply/divide). Each input takes the first or, when its bit of the operation mask is
// set, the second operation. The inputs are aligned on their common span of the x axis:
// the master input (highest sample frequency, or highest bins per Hz in the frequency
// domain; the first wins a tie) gives the output's sample grid, and every other input is
// read at the positions of the master's samples. Every aligned read stays inside its
// input's samples. The block waits on all its inputs and computes once when none is
// changing any more.
class TCustomMath : public TCustomFloatBlock
{
public:
    KELVARA_PUBLISHED_CLASS

    TCustomMath(char16_t firstOperation, char16_t secondOperation, IInterface *controller);
    ~TCustomMath() override;

    std::uint32_t GetMask32() const noexcept { return FOperationMask; }
    // Stores a different mask and recomputes.
    void SetMask32(std::uint32_t value);
    // One operation character per input (and up to the highest set bit).
    WideString GetMask() const;
    // Takes a text of the two operation characters; raises EJXUIPropertyInvalidValue for any
    // other character and keeps the mask.
    void SetMask(const WideString &value);

    bool Compatible(ISource *aSource) override;

    // Where the output's first sample lies in the master input, and the common span.
    std::int64_t DataMin() const noexcept { return FDataMin; }
    double SpanStart() const noexcept { return FHMinVal; }
    double SpanEnd() const noexcept { return FHMaxVal; }
    std::int32_t MasterSource() const noexcept { return FMasterSource; }

protected:
    void CreateSubObjects() override;
    void SourceConnected() override;
    void SourceDisconnecting(std::int32_t nIndex) override;
    void SourceDisconnected() override;
    void SourcesChanged(TObject *sender) override;

    virtual void OperationMaskChanged();
    // Recomputes the output's description for the flags given and edits them: an unchanged
    // property's flag is removed, a set property's flag added.
    virtual void UpdateOutputProperties(std::uint32_t &changes);
    // Computes all output samples.
    virtual void Calculate() = 0;

    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    // Sets a different unit on the output, or removes the unit flag from `changes`.
    void SetOutputUnit(const WideString &unit, std::uint32_t &changes);
    // Whether input i takes the second operation.
    bool Second(std::int32_t index) const noexcept
    {
        return index < 32 && (FOperationMask & (1U << static_cast<unsigned>(index))) != 0;
    }
    // Calls visit(input, second) for each input in order; `second` tells Second of it.
    template <class Visit>
    void ForEachInput(Visit visit)
    {
        for (std::int32_t i = 0, count = GetSourceCount(); i < count; ++i) {
            visit(*GetSource(i), Second(i));
        }
    }
    // Whether the input has samples to read.
    static bool HoldsSamples(ISource *input);
    // The samples of input `index` at the output's positions, handed to `use(i, value)` for
    // every output sample i. Indices are limited to the input's samples.
    template <class F>
    void ForEachAligned(std::int32_t index, F use);
    // The input's rate on the block's axis (sample frequency or bins per Hz).
    double Rate(ISource *input) const;
    // The master input's rate as stored.
    double MasterRate() const noexcept;

    char16_t FOperationChars[2];
    std::uint32_t FOperationMask = 0;
    TDomain FDomain = TDomain::dmTime;
    double FHMinVal = 0;
    double FHMaxVal = 0;
    std::int64_t FDataMin = 0;
    std::int64_t FDataMax = 0;
    std::int32_t FMasterSource = 0;
    double FMasterSourceFreq = 0;
    double FMasterSourceBin = 0;

private:
    // The span update; false when an input's rate of 0 made it fail.
    bool UpdateSpan(std::uint32_t &changes, bool masterChanged);

    // The last span update failed on a rate of 0: the output holds zeros, which new data
    // announces without computing, and every change looks for the span again.
    bool FSpanFailed = false;
};

template <class F>
void TCustomMath::ForEachAligned(std::int32_t index, F use)
{
    const TComPtr<ISource> input = GetSource(index);
    if (!HoldsSamples(input.Get())) {
        return;
    }
    const auto *samples = static_cast<const double *>(input->GetDataPointer());
    const std::int64_t last = input->GetDataSize() - 1;
    const auto length = static_cast<std::int64_t>(FData.size());
    const double rate = Rate(input.Get());
    double x0 = (FHMinVal - input->GetStartVal()) * rate;
    if (FDomain == TDomain::dmTime) {
        x0 += static_cast<double>(input->GetPreSamples());
    }
    const double master = MasterRate();
    if (rate == master) {
        const std::int64_t start = std::max<std::int64_t>(TruncOrZero(x0), 0);
        const std::int64_t inside = std::clamp<std::int64_t>(last - start + 1, 0, length);
        for (std::int64_t i = 0; i < inside; ++i) {
            use(i, samples[start + i]);
        }
        for (std::int64_t i = inside; i < length; ++i) {
            use(i, samples[last]);
        }
        return;
    }
    const double f = rate / master;
    const auto at = [&](std::int64_t i) {
        return std::clamp<std::int64_t>(TruncOrZero(x0 + static_cast<double>(i) * f), 0, last);
    };
    if (!(f > 0 && f < 1e9 && x0 > -1e15 && x0 < 1e15)) {
        for (std::int64_t i = 0; i < length; ++i) {
            use(i, samples[at(i)]);
        }
        return;
    }
    // The positions rise with i: a head before the input's first sample, a middle inside it
    // read without limits, and a tail after its last sample.
    std::int64_t begin = 0;
    while (begin < length && x0 + static_cast<double>(begin) * f < 0) {
        use(begin, samples[0]);
        ++begin;
    }
    const auto inside = [&](std::int64_t i) {
        return TruncOrZero(x0 + static_cast<double>(i) * f) <= last;
    };
    std::int64_t end = std::clamp<std::int64_t>(
        TruncOrZero((static_cast<double>(last) + 1 - x0) / f) - 1, begin, length);
    while (end > begin && !inside(end - 1)) {
        --end;
    }
    while (end < length && inside(end)) {
        ++end;
    }
    for (std::int64_t i = begin; i < end; ++i) {
        use(i, samples[static_cast<std::int64_t>(x0 + static_cast<double>(i) * f)]);
    }
    for (std::int64_t i = end; i < length; ++i) {
        use(i, samples[last]);
    }
}

} // namespace kelvara
