// The Variant array routines of Variant.h.
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/Variant_p.h"

#include <limits>
#include <memory>

namespace kelvara {

namespace {

// Builds, reads and changes array Variants whose elements sit in one flat vector beside a list of
// low bounds and counts. Creation checks the bounds and element type, fills the vector and hands
// the finished storage to a Variant. Access goes through ArrayData, which rejects other kinds, and
// then ElementIndex, which turns one index per dimension into a vector position. The element count
// must equal the product of the dimension counts, since ElementIndex checks indices only against
// the bounds.
constexpr std::size_t kMaxDimensions = 64;

// The value a new element of an array of `elementType` starts with.
Variant InitialElement(TVarType elementType)
{
    // Text and interface elements need an empty value of their own kind, not a converted 0. The
    // remaining kinds convert 0, so each element carries the array's type code.
    switch (elementType) {
    case VT_VARIANT:
        return Variant();
    case VT_BSTR:
        return Variant(WideString());
    case VT_UNKNOWN:
        return Variant(TComPtr<IInterface>());
    case VT_DISPATCH:
        return Variant::FromDispatch(nullptr);
    default:
        return VarAsType(Variant(std::int32_t{0}), elementType);
    }
}

TVarArrayData &ArrayData(const Variant &value)
{
    // The kind must be checked first, because the array pointer shares a union with the other
    // payloads. The result is mutable even for a const Variant; VarArrayPut and VarArrayRedim
    // write through it.
    if (!VarIsArray(value)) {
        throw EVariantNotAnArrayError();
    }
    return *TVariantAccess::Array(value);
}

std::size_t ElementIndex(const TVarArrayData &data, std::span<const std::int32_t> indices)
{
    if (indices.size() != data.Bounds.size()) {
        throw EVariantBadIndexError();
    }
    std::size_t index = 0;
    std::size_t stride = 1;
    for (std::size_t d = 0; d < indices.size(); ++d) {
        const TVarArrayBound &bound = data.Bounds[d];
        // Widened to 64 bits because an index minus a negative low bound can exceed 32 bits. An
        // empty dimension has Count 0 and so rejects every index.
        const std::int64_t offset = std::int64_t{indices[d]} - bound.Low;
        if (offset < 0 || offset >= bound.Count) {
            throw EVariantBadIndexError();
        }
        // With bounds 0..2 and 1..4, indices {2, 3} give offsets 2 and 2 and strides 1 and 3, so
        // the position is 2 + 6 = 8.
        index += static_cast<std::size_t>(offset) * stride;
        stride *= static_cast<std::size_t>(bound.Count);
    }
    return index;
}

const TVarArrayBound &Bound(const Variant &value, int dim)
{
    const TVarArrayData &data = ArrayData(value);
    if (dim < 1 || static_cast<std::size_t>(dim) > data.Bounds.size()) {
        throw EVariantBadIndexError();
    }
    return data.Bounds[static_cast<std::size_t>(dim - 1)];
}

} // namespace

// Empty, Null, custom and array codes are refused, so an array can be nested only as an element of
// a VT_VARIANT array.
bool IsValidArrayElementType(TVarType type) noexcept
{
    switch (type) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
        return true;
    default:
        return false;
    }
}

Variant VarArrayCreate(std::span<const std::int32_t> bounds, TVarType elementType)
{
    if (bounds.empty() || bounds.size() % 2 != 0 || bounds.size() / 2 > kMaxDimensions
        || !IsValidArrayElementType(elementType)) {
        throw EVariantArrayCreateError();
    }
    auto data = std::make_unique<TVarArrayData>();
    data->ElementType = elementType;
    std::int64_t total = 1;
    for (std::size_t i = 0; i < bounds.size(); i += 2) {
        // Bounds {1, 3, 0, 4} give counts 3 and 5, 15 elements in all; a pair {0, -1} gives an
        // empty dimension.
        const std::int64_t count = std::int64_t{bounds[i + 1]} - bounds[i] + 1;
        if (count < 0 || count > std::numeric_limits<std::int32_t>::max()) {
            throw EVariantArrayCreateError();
        }
        total *= count;
        // Checking after every factor keeps the 64-bit product from overflowing, as both factors
        // fit in 31 bits.
        if (total > std::numeric_limits<std::int32_t>::max()) {
            throw EVariantArrayCreateError();
        }
        data->Bounds.push_back({bounds[i], static_cast<std::int32_t>(count)});
    }
    data->Elements.assign(static_cast<std::size_t>(total), InitialElement(elementType));
    // Ownership leaves the unique_ptr only here, so an exception in an earlier step frees the
    // storage.
    return TVariantAccess::MakeArray(data.release());
}

Variant VarArrayCreate(std::initializer_list<std::int32_t> bounds, TVarType elementType)
{
    return VarArrayCreate(std::span<const std::int32_t>(bounds.begin(), bounds.size()),
                          elementType);
}

Variant VarArrayOf(std::span<const Variant> values)
{
    auto data = std::make_unique<TVarArrayData>();
    data->ElementType = VT_VARIANT;
    data->Bounds.push_back({0, static_cast<std::int32_t>(values.size())});
    data->Elements.assign(values.begin(), values.end());
    return TVariantAccess::MakeArray(data.release());
}

Variant VarArrayOf(std::initializer_list<Variant> values)
{
    return VarArrayOf(std::span<const Variant>(values.begin(), values.size()));
}

int VarArrayDimCount(const Variant &value) noexcept
{
    return VarIsArray(value) ? static_cast<int>(TVariantAccess::Array(value)->Bounds.size()) : 0;
}

std::int32_t VarArrayLowBound(const Variant &value, int dim)
{
    return Bound(value, dim).Low;
}

std::int32_t VarArrayHighBound(const Variant &value, int dim)
{
    const TVarArrayBound &bound = Bound(value, dim);
    // The sum can pass the 32-bit range before 1 is taken off, as with bounds 1..2147483647.
    return static_cast<std::int32_t>(std::int64_t{bound.Low} + bound.Count - 1);
}

Variant VarArrayGet(const Variant &array, std::span<const std::int32_t> indices)
{
    const TVarArrayData &data = ArrayData(array);
    // Returns a copy, so changing the result leaves the array as it was.
    return data.Elements[ElementIndex(data, indices)];
}

Variant VarArrayGet(const Variant &array, std::initializer_list<std::int32_t> indices)
{
    return VarArrayGet(array, std::span<const std::int32_t>(indices.begin(), indices.size()));
}

void VarArrayPut(Variant &array, const Variant &value, std::span<const std::int32_t> indices)
{
    TVarArrayData &data = ArrayData(array);
    Variant &element = data.Elements[ElementIndex(data, indices)];
    // VT_VARIANT elements keep the value's own kind. For typed arrays the conversion finishes
    // before the assignment, so a failed one leaves the old element in place.
    element = data.ElementType == VT_VARIANT ? value : VarAsType(value, data.ElementType);
}

void VarArrayPut(Variant &array, const Variant &value, std::initializer_list<std::int32_t> indices)
{
    VarArrayPut(array, value, std::span<const std::int32_t>(indices.begin(), indices.size()));
}

void VarArrayRedim(Variant &array, std::int32_t highBound)
{
    TVarArrayData &data = ArrayData(array);
    TVarArrayBound &last = data.Bounds.back();
    const std::int64_t count = std::int64_t{highBound} - last.Low + 1;
    std::int64_t others = 1;
    for (std::size_t d = 0; d + 1 < data.Bounds.size(); ++d) {
        others *= data.Bounds[d].Count;
    }
    if (count < 0 || others * count > std::numeric_limits<std::int32_t>::max()) {
        throw EVariantInvalidArgError();
    }
    // The last dimension has the largest stride, so kept elements stay at their positions: growing
    // 2 by 3 to 2 by 4 appends two elements to the existing six. Count is updated afterwards, so
    // bounds and elements still agree if the resize throws.
    data.Elements.resize(static_cast<std::size_t>(others * count),
                         InitialElement(data.ElementType));
    last.Count = static_cast<std::int32_t>(count);
}

} // namespace kelvara
