/*
 * Wraps an array in a view that applies a gain and an offset, in single or double arithmetic by
 * element type. Nested views can be folded into one first. CheckScaled separately decides whether
 * a scaled result is kept or raises.
 */
#include "data/arrays/ArrayNewGainOffset.h"

#include "data/arrays/ArrayNewGainOffset_p.h"

namespace kelvara {

namespace gain_offset_detail {

double CheckScaled(double v, double gain, double offset, double result)
{
    if (std::isnan(v) || std::isnan(gain) || std::isnan(offset)) {
        return result;
    }
    if (std::isnan(result)) {
        RaiseInvalidOp();
    }
    // Finite operands raise whatever result holds, so call this only for a result that is not
    // finite.
    if (std::isfinite(v) && std::isfinite(gain) && std::isfinite(offset)) {
        RaiseOverflow();
    }
    return result;
}

} // namespace gain_offset_detail

namespace {

bool IsPlainNumeric(TJXVarType type) noexcept
{
    return type >= vtInt8 && type <= vtFloat64;
}

// Singles hold 8- and 16-bit integers exactly, but not every 32-bit one, such as 16777217.
bool TakesSingleView(TJXVarType type) noexcept
{
    switch (type) {
    case vtInt8:
    case vtUInt8:
    case vtInt16:
    case vtUInt16:
    case vtFloat32:
        return true;
    default:
        return false;
    }
}

} // namespace

TComPtr<IArrayNew> CreateArrayGainOffset(IArrayNew *source, double gain, double offset, bool bMerge)
{
    if (gain == 1.0 && offset == 0.0) {
        return TComPtr<IArrayNew>(source);
    }
    if (bMerge) {
        if (TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(source)) {
            TComPtr<IArrayNew> inner = view->GetSource();
            if (IsPlainNumeric(inner->GetElementType())) {
                // The new scaling applies to the view's output: 2x + 3 under gain 4 and offset 5
                // becomes 8x + 17.
                const double foldedGain = view->GetGain() * gain;
                const double foldedOffset = view->GetOffset() * gain + offset;
                return CreateArrayGainOffset(inner.Get(), foldedGain, foldedOffset, true);
            }
        }
    }
    if (TakesSingleView(source->GetElementType())) {
        return CreateArrayGainOffsetFloat32(
            source, gain_offset_detail::ToSingle(gain), gain_offset_detail::ToSingle(offset));
    }
    return CreateArrayGainOffsetFloat64(source, gain, offset);
}

} // namespace kelvara
