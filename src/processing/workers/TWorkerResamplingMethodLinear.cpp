/*
 * Resamples a block of numbers by drawing straight lines between neighbouring input samples.
 * RunKernel aligns any stored indices with the input, asks FindKernel for a kernel that fits the
 * element types and index width, and passes it everything in one struct. The kernel walks the
 * outputs of a regular axis or draws a line from each indexed sample to the next. Both ways start
 * from the sample left in FCache and leave their own last one there, so the blocks of a stream
 * must come in order, with InvalidateCache between unrelated streams.
 */
#include "processing/workers/TWorkerResamplingMethodLinear.h"

#include "data/arrays/JXVarTypeRoutines.h"
#include "processing/workers/ResamplingIndex.h"
#include "processing/workers/ResamplingKernelTable.h"

#include <algorithm>
#include <cmath>

namespace kelvara {
namespace {

// Linear interpolation of In samples into Out, over a regular axis or stored root indices.
// The shown value of sample j.
template <class In>
inline double Shown(const In *in, std::int64_t j, double gain, double offset)
{
    return static_cast<double>(in[j]) * gain + offset;
}

template <class In, class Out, class Index>
struct TLinearKernel
{
    static std::int64_t Run(const TWorkerResamplingMethodLinear::TKernelArgs &a)
    {
        return RunResamplingKernel<TLinearKernel, Index>(a);
    }

    // Writes only outputs that have an input sample at or after them. With samples 0 to 9 and
    // ratio 2 the last sample stands at output 18, so outputs 0 to 18 are written and output 19
    // waits for the next block.
    static std::int64_t Regular(const TWorkerResamplingMethodLinear::TKernelArgs &a)
    {
        const In *in = static_cast<const In *>(a.In);
        Out *out = static_cast<Out *>(a.Out);
        const double gain = a.Gain;
        const double offset = a.Offset;
        const double ratio = a.Ratio;
        auto v = [&](std::int64_t j) { return Shown(in, j, gain, offset); };
        TWorkerResamplingMethodLinearCache &c = *a.Cache;
        // The outputs up to the one at or before the block's last sample.
        const std::int64_t n = std::clamp<std::int64_t>(
            ResampleFloor(static_cast<double>(a.nInLow + a.nCount - 1) * ratio) - a.nOutLow + 1,
            0,
            a.nOutLength);
        // Sample 0 exists because RunKernel returns before calling a kernel when the count is
        // below 1.
        const double first = v(0);
        std::int64_t i = 0;
        // Between the previous block's last sample and this block's first.
        for (; i < n; ++i) {
            const double x = static_cast<double>(a.nOutLow + i) / ratio;
            if (ResampleFloor(x) >= a.nInLow) {
                break;
            }
            // With no carried sample the first value is held backwards. Otherwise, for nInLow 10,
            // ratio 2 and output 19, x is 9.5 and f is 0.5, halfway between the carried sample 9
            // and sample 10.
            double value = first;
            if (c.bValid) {
                const double f = std::clamp(x - static_cast<double>(a.nInLow - 1), 0.0, 1.0);
                value = c.dLastInputValue + f * (first - c.dLastInputValue);
            }
            out[i] = static_cast<Out>(value);
        }
        std::int64_t k = 0;
        if (IsWholeRatio(1 / ratio, k)) {
            // Every output lies on a sample: step through the input.
            const std::int64_t left = n - i;
            // With nothing left to write, the start offset below could point beyond the block, so
            // it is computed only when there is an output.
            if (left > 0) {
                // For ratio 0.25, k is 4: output 3 is input sample 12, which is element 2 of a
                // block that starts at 10.
                const In *from = in + ((a.nOutLow + i) * k - a.nInLow);
                const double g = gain;
                const double o = offset;
                Out *to = out + i;
                for (std::int64_t p = 0; p < left; ++p) {
                    to[p] = static_cast<Out>(static_cast<double>(from[p * k]) * g + o);
                }
            }
        } else if (std::abs(a.nOutLow) < (std::int64_t{1} << 52)
                   && std::abs(a.nInLow) < (std::int64_t{1} << 52)) {
            // ResampleFloor and ResampleFraction, unrolled: the positions are exact doubles
            // far inside the range where the floor needs no saturation.
            const std::int64_t last = a.nCount - 1;
            const double firstM = static_cast<double>(a.nOutLow + i);
            const std::int64_t count = n - i;
            Out *to = out + i;
            // Written without branches, so that the vectoriser can take the loop.
            for (std::int64_t p = 0; p < count; ++p) {
                const double x = (firstM + static_cast<double>(p)) / ratio;
                const double below = std::floor(x);
                const double frac = x - below;
                const double tolerance = ResampleSnapTolerance(x);
                // A position within the tolerance below a whole number counts as that sample, so
                // rounding in the division does not blend in the sample before it.
                const bool bUp = frac >= 1 - tolerance;
                const double fl = bUp ? below + 1 : below;
                const double f = bUp || frac < tolerance ? 0.0 : frac;
                const std::int64_t j = static_cast<std::int64_t>(fl) - a.nInLow;
                const double vj = v(j);
                // Both neighbours are read even when f is 0, so the index is held at the last
                // sample to keep the read inside the block.
                const double vNext = v(std::min(j + 1, last));
                // An exact hit skips the blend, because 0 times an infinite or NaN difference
                // would turn a good sample into NaN.
                to[p] = static_cast<Out>(f == 0 ? vj : vj + f * (vNext - vj));
            }
        } else {
            const std::int64_t last = a.nCount - 1;
            for (; i < n; ++i) {
                const double x = static_cast<double>(a.nOutLow + i) / ratio;
                const std::int64_t fl = ResampleFloor(x);
                const double f = ResampleFraction(x, fl);
                const std::int64_t j = fl - a.nInLow;
                const double vj = v(j);
                out[i] = static_cast<Out>(f == 0 || j >= last ? vj : vj + f * (v(j + 1) - vj));
            }
        }
        c.bValid = true;
        // Stored after the seam loop above has used the previous block's value, and as a shown
        // value, so the next block may come with another gain or offset.
        c.dLastInputValue = v(a.nCount - 1);
        return n;
    }

    // Each pair of neighbouring samples fills the outputs up to the later one. With ratio 0.5 and
    // nOutLow 2, stored indices 4 and 10 stand at positions 0 and 3; values 10 and 40 give slope
    // 10 and the outputs 10, 20, 30, 40.
    static std::int64_t Indexed(const TWorkerResamplingMethodLinear::TKernelArgs &a)
    {
        const In *in = static_cast<const In *>(a.In);
        const Index *idx = static_cast<const Index *>(a.Indices);
        Out *out = static_cast<Out *>(a.Out);
        const double ratio = a.Ratio;
        auto v = [&](std::int64_t j) { return Shown(in, j, a.Gain, a.Offset); };
        TWorkerResamplingMethodLinearCache &c = *a.Cache;
        const std::int64_t length = a.nOutLength;
        // Sample j stands at output position p(j); its floor counts snapped.
        auto p = [&](std::int64_t stored) {
            return static_cast<double>(stored) * ratio - static_cast<double>(a.nOutLow);
        };
        auto floorP = [&](std::int64_t stored) {
            return ResampleFloor(static_cast<double>(stored) * ratio) - a.nOutLow;
        };
        // Writes the positions after `written` up to `upTo` on the line from (p0, v0) to
        // (p1, v1); equal positions have no position between them and take v1.
        std::int64_t written = -1;
        auto line = [&](double p0, double v0, double p1, double v1, std::int64_t upTo) {
            const std::int64_t end = std::min(upTo, length - 1);
            const std::int64_t from = std::max<std::int64_t>(written + 1, 0);
            // Tested first because the slope would divide by zero.
            if (p1 == p0) {
                for (std::int64_t q = from; q <= end; ++q) {
                    out[q] = static_cast<Out>(v1);
                }
            } else {
                const double slope = (v1 - v0) / (p1 - p0);
                for (std::int64_t q = from; q <= end; ++q) {
                    out[q] = static_cast<Out>(v0 + (static_cast<double>(q) - p0) * slope);
                }
            }
            // Several samples can fall between two outputs when down-sampling. Positions 1.2 and
            // 1.7 both have floor 1, so the second line writes nothing, and the mark must not move
            // back.
            written = std::max(written, end);
        };
        // The carried sample usually lies before this block's first output, so its position may be
        // negative; the line starts there but is written only from position 0.
        if (c.bValid) {
            line(p(c.nLastInputBaseIndex),
                 c.dLastInputValue,
                 p(idx[0].nIndex),
                 v(0),
                 floorP(idx[0].nIndex));
        }
        for (std::int64_t j = 1; j < a.nCount; ++j) {
            line(p(idx[j - 1].nIndex), v(j - 1), p(idx[j].nIndex), v(j), floorP(idx[j].nIndex));
        }
        c.bValid = true;
        c.dLastInputValue = v(a.nCount - 1);
        // The stored index is carried rather than the output position, because positions are
        // relative to nOutLow, which differs between blocks.
        c.nLastInputBaseIndex = idx[a.nCount - 1].nIndex;
        return std::clamp<std::int64_t>(written + 1, 0, length);
    }
};

} // namespace

void TWorkerResamplingMethodLinear::InvalidateCache()
{
    TCustomWorkerResamplingMethod::InvalidateCache();
    // Clearing the flag is enough here: the linear kernel and GetOutputElementType read the
    // carried fields only while it is set.
    FCache.bValid = false;
}

// Float32 needs both this input and the carried sample's type to map to it, so an Int16 block
// straight after an Int32 block is written as Float64.
TJXVarType
TWorkerResamplingMethodLinear::GetOutputElementType(TJXVarType aInputType, double, double)
{
    const bool bNarrow = FloatJXVarTypeFor(aInputType) == vtFloat32;
    const bool bLastNarrow =
        !FCache.bValid || FloatJXVarTypeFor(FCache.LastElementType) == vtFloat32;
    return bNarrow && bLastNarrow ? vtFloat32 : vtFloat64;
}

TWorkerResamplingMethodLinear::TKernel TWorkerResamplingMethodLinear::FindKernel(
    TJXVarType aInputType, TJXVarType aOutputType, int nIndexBits)
{
    return PickResamplingKernel<TLinearKernel, TKernel>(aInputType, aOutputType, nIndexBits);
}

std::int64_t TWorkerResamplingMethodLinear::ResampleArray(IArrayNew *aInput,
                                                          IJXData *aIndexBase,
                                                          IArrayNew *aOutput,
                                                          void *aOutputData,
                                                          double &aGain,
                                                          double &aOffset)
{
    return RunKernel(aInput, aIndexBase, aOutput, aOutputData, aGain, aOffset);
}

std::int64_t TWorkerResamplingMethodLinear::RunKernel(IArrayNew *aInput,
                                                      IJXData *aIndexBase,
                                                      IArrayNew *aOutput,
                                                      void *aOutputData,
                                                      double &aGain,
                                                      double &aOffset)
{
    // Copied before the reset below, since the kernel still needs the input's own scaling.
    const double gain = aGain;
    const double offset = aOffset;
    // The values written are shown values, whatever happens below.
    aGain = 1;
    aOffset = 0;
    TKernelArgs args{};
    TComPtr<IArrayNew> indices;
    TComPtr<IArrayNewAccessor> indexAccess;
    int bits = 0;
    std::int64_t first = aInput->GetLow();
    std::int64_t count = aInput->GetLength();
    if (aIndexBase) {
        indices = aIndexBase->GetArray();
        // A missing index array counts as vtUndefined and so ends in the same return of 0 as a
        // wrong index type, with the cache left as it was.
        const TJXVarType indexType = indices ? indices->GetElementType() : vtUndefined;
        if (indexType != vtIndex32 && indexType != vtIndex64) {
            return 0;
        }
        bits = indexType == vtIndex32 ? 32 : 64;
        // The stored indices aligned to the input.
        first = std::max(aInput->GetLow(), indices->GetLow());
        // Only the overlap is used: input 100 to 199 with indices 150 to 249 gives first 150 and
        // count 50, and no overlap gives 0.
        count =
            std::max<std::int64_t>(0, std::min(aInput->GetHigh(), indices->GetHigh()) - first + 1);
    }
    const TKernel kernel = FindKernel(aInput->GetElementType(), aOutput->GetElementType(), bits);
    if (!kernel || count < 1) {
        return 0;
    }
    // The accessors stay in locals until the function returns, so they outlive the kernel's use of
    // their data pointers.
    const TComPtr<IArrayNewAccessor> source = aInput->GetAccessor();
    TComPtr<IArrayNewAccessor> target;
    if (!aOutputData) {
        target = aOutput->GetAccessor();
        aOutputData = target->GetDataPointer();
    }
    // Both pointers are moved to the sample at first, so that element j of In belongs to entry j
    // of Indices.
    args.In = static_cast<const std::byte *>(source->GetDataPointer())
              + (first - aInput->GetLow()) * aInput->GetElementSize();
    if (indices) {
        indexAccess = indices->GetAccessor();
        args.Indices = static_cast<const std::byte *>(indexAccess->GetDataPointer())
                       + (first - indices->GetLow()) * (bits / 8);
    }
    args.nInLow = first;
    args.nCount = count;
    args.Out = aOutputData;
    args.nOutLow = aOutput->GetLow();
    args.nOutLength = aOutput->GetLength();
    args.Ratio = GetRatio();
    args.Gain = gain;
    args.Offset = offset;
    args.Cache = &FCache;
    args.Extremes = &FWrittenExtremes;
    const std::int64_t written = kernel(args);
    // The kernel is not told the element type code, so the type is recorded here, once there is a
    // carried sample for it to describe.
    if (FCache.bValid) {
        FCache.LastElementType = aInput->GetElementType();
    }
    return written;
}

} // namespace kelvara
