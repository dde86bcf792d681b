#pragma once

// Member definitions of the gain/offset view templates; included only where they are
// instantiated (ArrayNewGainOffsetFloat32.cpp, ArrayNewGainOffsetFloat64.cpp).

#include "data/arrays/ArrayConvert.h"
#include "data/arrays/ArrayNew_p.h"
#include "data/arrays/TArrayGainOffset.h"
#include "platform/rtl/CheckedMath.h"

#include <cmath>
#include <type_traits>

namespace kelvara {

namespace gain_offset_detail {

// The result of v * gain + offset that is not finite: NaN operands give NaN quietly, an
// invalid operation (infinity * 0, infinity - infinity) raises EInvalidOp, finite operands
// with an infinite result raise EOverflow.
double CheckScaled(double v, double gain, double offset, double result);

inline double Scale(double v, double gain, double offset)
{
    const double result = v * gain + offset;
    if (!std::isfinite(result)) [[unlikely]] {
        return CheckScaled(v, gain, offset, result);
    }
    return result;
}

// A double rounded to the nearest single; EOverflow when a finite value leaves its range.
inline float ToSingle(double value)
{
    const auto result = static_cast<float>(value);
    if (std::isinf(result) && std::isfinite(value)) [[unlikely]] {
        RaiseOverflow();
    }
    return result;
}

// The value as a double, rounded once (UInt64 from its unsigned value), as the conversion
// kernels read it.
template <class S>
double ValueOf(S value) noexcept
{
    if constexpr (std::is_same_v<S, TIndex32> || std::is_same_v<S, TIndex64>) {
        return static_cast<double>(value.nIndex);
    } else if constexpr (std::is_same_v<S, TIndexFloat32> || std::is_same_v<S, TIndexFloat64>) {
        return static_cast<double>(value.rIndex);
    } else {
        return static_cast<double>(value);
    }
}

// The element type of the index records' one field: arrays of them are converted in bulk as
// arrays of that field.
template <class S>
constexpr TJXVarType KernelTypeOf()
{
    constexpr TJXVarType type = JXVarTypeOf<S>;
    switch (type) {
    case vtIndex32:
        return vtInt32;
    case vtIndex64:
        return vtInt64;
    case vtIndexFloat32:
        return vtFloat32;
    case vtIndexFloat64:
        return vtFloat64;
    default:
        return type;
    }
}

template <class D>
const char *DestinationName() noexcept
{
    return std::is_same_v<D, float> ? "Single" : "Double";
}

} // namespace gain_offset_detail

// TCustomArrayImplicitWrap<S, D>

template <class S, class D>
void TCustomArrayImplicitWrap<S, D>::InitSource(TComPtr<IArrayNewOf<S>> source)
{
    FSource = std::move(source);
    this->FLow = FSource->GetLow();
    this->SetLength(FSource->GetLength());
}

template <class S, class D>
TComPtr<IArrayNewOf<D>> TCustomArrayImplicitWrap<S, D>::SliceFromToTyped(std::int64_t nLow,
                                                                         std::int64_t nHigh)
{
    if (nLow < this->FLow || nHigh > this->FHigh || nHigh < nLow - 1) {
        return TCustomArrayImplicit<D>::SliceFromToTyped(nLow, nHigh); // raises
    }
    arrays_detail::TWriteLevel level(BeginWriteCurrent(this->FLock));
    auto *root = static_cast<TCustomArrayImplicitWrap *>(this->FindRoot());
    // Any new node lies within nLow..the root's covered high, which the root's source covers.
    root->FPendingSource =
        root->CoveringSource()->SliceFromToTyped(nLow, std::max(nHigh, root->NodeHighMax()));
    struct TClearPending
    {
        TComPtr<IArrayNewOf<S>> &Pending;
        ~TClearPending() { Pending = nullptr; }
    } clear{root->FPendingSource};
    return TCustomArrayImplicit<D>::SliceFromToTyped(nLow, nHigh);
}

template <class S, class D>
void TCustomArrayImplicitWrap<S, D>::AfterAttach()
{
    TCustomArrayImplicit<D>::AfterAttach();
    auto *root = static_cast<TCustomArrayImplicitWrap *>(this->FindRoot());
    const TComPtr<IArrayNewOf<S>> whole =
        root->FPendingSource ? root->FPendingSource : root->CoveringSource();
    FSource = whole->SliceFromToTyped(this->FLow, this->NodeHighMax());
}

// A node about to become a root may cover more than its source (slices filed beneath it
// later reached further): it keeps the part of the root's source it covers now beside its
// own source, which readers may be using.
template <class S, class D>
void TCustomArrayImplicitWrap<S, D>::BeforeDetach()
{
    TCustomArrayImplicit<D>::BeforeDetach();
    try {
        TComPtr<IArrayNewOf<S>> covering = CoveringSource();
        if (covering != FSource) {
            FCoverSource = std::move(covering);
        }
    } catch (...) {
        // The root's source no longer reaches so far: the node keeps its own part.
    }
}

// A root's covered high never grows, so what covers it once covers it for good.
template <class S, class D>
TComPtr<IArrayNewOf<S>> TCustomArrayImplicitWrap<S, D>::CoveringSource()
{
    if (FCoverSource) {
        return FCoverSource;
    }
    if (FSource->GetHigh() >= this->NodeHighMax() || !this->FParent) {
        return FSource;
    }
    auto *root = static_cast<TCustomArrayImplicitWrap *>(this->FindRoot());
    TComPtr<IArrayNewOf<S>> whole = root->CoveringSource();
    if (whole->GetLow() > this->FLow || whole->GetHigh() < this->NodeHighMax()) {
        return FSource;
    }
    return whole->SliceFromToTyped(this->FLow, this->NodeHighMax());
}

// TCustomArrayConvert<S, D>

template <class S, class D>
bool TCustomArrayConvert<S, D>::CanConvert(IArrayNewOf<S> *) noexcept
{
    return true;
}

template <class S, class D>
void TCustomArrayConvert<S, D>::CheckInput(IArrayNewOf<S> *source, const std::string &className)
{
    if (!CanConvert(source)) {
        throw Exception(className + " cannot convert from "
                        + WideToUtf8(source->GetElementTypeInfo()->Name) + " to "
                        + gain_offset_detail::DestinationName<D>() + ".");
    }
}

// TArrayGainOffsetTo<S, D>

template <class S, class D>
const std::string &TArrayGainOffsetTo<S, D>::StaticClassName()
{
    static const std::string name = std::string("TArrayGainOffsetTo")
                                    + (std::is_same_v<D, float> ? "Float32" : "Float64") + "From"
                                    + WideToUtf8(JXVarTypeNames[JXVarTypeOf<S>]);
    return name;
}

template <class S, class D>
TComPtr<IArrayNewOf<D>>
TArrayGainOffsetTo<S, D>::Create(TComPtr<IArrayNewOf<S>> source, D gain, D offset)
{
    TCustomArrayGainOffset<S, D>::CheckInput(source.Get(), StaticClassName());
    const TJXTypeInfo *typeInfo = source->GetElementTypeInfo();
    if (typeInfo != ElementTypeInfoOf<S>) {
        throw Exception("An attempt was made to create a " + StaticClassName()
                        + " from input with invalid data type "
                        + WideToUtf8(typeInfo ? typeInfo->Name : u"") + " (instead of "
                        + WideToUtf8(ElementTypeInfoOf<S>->Name) + ").");
    }
    auto *view = new TArrayGainOffsetTo(nullptr);
    TComPtr<IArrayNewOf<D>> result(view);
    view->InitSource(std::move(source));
    view->FGain = gain;
    view->FOffset = offset;
    return result;
}

template <class S, class D>
D TArrayGainOffsetTo<S, D>::GetItem(std::int64_t nIndex)
{
    const double value =
        gain_offset_detail::Scale(gain_offset_detail::ValueOf(this->FSource->GetItem(nIndex)),
                                  static_cast<double>(FGain),
                                  static_cast<double>(FOffset));
    if constexpr (std::is_same_v<D, float>) {
        return gain_offset_detail::ToSingle(value);
    } else {
        return value;
    }
}

template <class S, class D>
void TArrayGainOffsetTo<S, D>::AfterAttach()
{
    TCustomArrayGainOffset<S, D>::AfterAttach();
    auto *parent = static_cast<TArrayGainOffsetTo *>(this->FParent);
    FGain = parent->FGain;
    FOffset = parent->FOffset;
}

template <class S, class D>
void TArrayGainOffsetTo<S, D>::FillExplicit()
{
    const std::int64_t count = this->NodeHighMax() - this->FLow + 1;
    if (count <= 0) {
        return;
    }
    // A stored source shortened after the view was made no longer holds every element.
    const TComPtr<IArrayNewOf<S>> source = this->CoveringSource();
    const std::int64_t sourceLow = source->GetLow();
    const std::int64_t sourceHigh = source->GetHigh();
    if (sourceLow != this->FLow || sourceHigh < this->NodeHighMax()) {
        throw EJXDIndexOutOfBounds(this->NodeHighMax(), sourceLow, sourceHigh);
    }
    TComPtr<IArrayNewAccessor> accessor = source->GetAccessor();
    ConvertValues(accessor->GetDataPointer(),
                  this->ExplicitValues(),
                  gain_offset_detail::KernelTypeOf<S>(),
                  JXVarTypeOf<D>,
                  static_cast<std::int32_t>(count),
                  static_cast<double>(FGain),
                  static_cast<double>(FOffset));
}

namespace gain_offset_detail {

// The view of `source` when its element type is S, else nil.
template <class S, class D>
bool TryCreate(IArrayNew *source, D gain, D offset, TComPtr<IArrayNew> &result)
{
    if (source->GetElementTypeInfo() != ElementTypeInfoOf<S>) {
        return false;
    }
    if constexpr (std::is_same_v<S, D>) {
        if (static_cast<double>(gain) == 1.0 && static_cast<double>(offset) == 0.0) {
            result = source;
            return true;
        }
    }
    TComPtr<IArrayNewOf<S>> typed = Query<IArrayNewOf<S>>(source);
    if (!typed) {
        return false;
    }
    result = TArrayGainOffsetTo<S, D>::Create(std::move(typed), gain, offset);
    return true;
}

// The factory body for destination D over the fourteen source types.
template <class D>
TComPtr<IArrayNew> CreateView(IArrayNew *source, D gain, D offset)
{
    TComPtr<IArrayNew> result;
    if (TryCreate<std::uint8_t>(source, gain, offset, result)
        || TryCreate<std::uint16_t>(source, gain, offset, result)
        || TryCreate<std::uint32_t>(source, gain, offset, result)
        || TryCreate<std::uint64_t>(source, gain, offset, result)
        || TryCreate<std::int8_t>(source, gain, offset, result)
        || TryCreate<std::int16_t>(source, gain, offset, result)
        || TryCreate<std::int32_t>(source, gain, offset, result)
        || TryCreate<std::int64_t>(source, gain, offset, result)
        || TryCreate<float>(source, gain, offset, result)
        || TryCreate<double>(source, gain, offset, result)
        || TryCreate<TIndex32>(source, gain, offset, result)
        || TryCreate<TIndex64>(source, gain, offset, result)
        || TryCreate<TIndexFloat32>(source, gain, offset, result)
        || TryCreate<TIndexFloat64>(source, gain, offset, result)) {
        return result;
    }
    const TJXTypeInfo *typeInfo = source->GetElementTypeInfo();
    throw Exception("Cannot convert " + WideToUtf8(typeInfo ? typeInfo->Name : u"") + " to "
                    + (std::is_same_v<D, float> ? "Float32." : "Float64."));
}

} // namespace gain_offset_detail

#define KELVARA_GAIN_OFFSET_VIEW(S, D)                                                             \
    template class TCustomArrayImplicitWrap<S, D>;                                                 \
    template class TCustomArrayConvert<S, D>;                                                      \
    template class TArrayGainOffsetTo<S, D>;

#define KELVARA_GAIN_OFFSET_VIEWS(D)                                                               \
    KELVARA_GAIN_OFFSET_VIEW(std::uint8_t, D)                                                      \
    KELVARA_GAIN_OFFSET_VIEW(std::uint16_t, D)                                                     \
    KELVARA_GAIN_OFFSET_VIEW(std::uint32_t, D)                                                     \
    KELVARA_GAIN_OFFSET_VIEW(std::uint64_t, D)                                                     \
    KELVARA_GAIN_OFFSET_VIEW(std::int8_t, D)                                                       \
    KELVARA_GAIN_OFFSET_VIEW(std::int16_t, D)                                                      \
    KELVARA_GAIN_OFFSET_VIEW(std::int32_t, D)                                                      \
    KELVARA_GAIN_OFFSET_VIEW(std::int64_t, D)                                                      \
    KELVARA_GAIN_OFFSET_VIEW(float, D)                                                             \
    KELVARA_GAIN_OFFSET_VIEW(double, D)                                                            \
    KELVARA_GAIN_OFFSET_VIEW(TIndex32, D)                                                          \
    KELVARA_GAIN_OFFSET_VIEW(TIndex64, D)                                                          \
    KELVARA_GAIN_OFFSET_VIEW(TIndexFloat32, D)                                                     \
    KELVARA_GAIN_OFFSET_VIEW(TIndexFloat64, D)

} // namespace kelvara
