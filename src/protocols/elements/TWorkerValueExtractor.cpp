/*
 * Cuts one bit field out of the elements of a block's array and delivers the values as a new data
 * object over the same base. DoWork first rejects descriptions that fit neither the input nor the
 * output type, then puts a data object into the output slot, has Extract fill a new array, and for
 * a scaled field finally replaces the slot's content with a gain/offset view. Extract splits the
 * bit offset into byte and shift and picks an ExtractWords instance by the output type's size.
 * GetEmptyResult repeats the choice of unit, range and scaling, so the two have to change
 * together.
 */
#include "protocols/elements/TWorkerValueExtractor.h"

#include "data/arrays/ArrayRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/com/IRecordInfo.h"

#include <algorithm>
#include <cstring>

namespace kelvara {
namespace {

// Relies on the numeric types forming one unbroken run of the enumeration; a type inserted between
// these two would count as a number and become scalable.
bool IsNumberType(TJXVarType type) noexcept
{
    return type >= vtInt8 && type <= vtFloat64;
}

bool IsInterfaceType(TJXVarType type) noexcept
{
    return type == vtIJXData || type == vtIJXArray || type == vtIUnknown;
}

// One limit other than 0 is enough: 0 to 250 is a range, while 0 to 0 means none.
bool HasRange(const TFieldInfo &info) noexcept
{
    return info.dMin != 0 || info.dMax != 0;
}

// Compares exactly, so a gain of 0 also counts as scaled.
bool IsScaled(const TFieldInfo &info) noexcept
{
    return info.dGain != 1 || info.dOffset != 0;
}

// Whether the elements of array hold an interface reference at byte nByte.
bool HoldsInterfaceAt(IArrayNew *array, std::int32_t nByte)
{
    // An element that is itself a reference holds it at byte 0; any other offset would cut into
    // the pointer.
    if (IsInterfaceType(array->GetElementType())) {
        return nByte == 0;
    }
    const TComPtr<IRecordInfo> recordInfo = array->GetRecordInfo();
    if (!recordInfo) {
        return false;
    }
    const auto fields = recordInfo->GetFields();
    return std::any_of(fields.begin(), fields.end(), [nByte](const TRecordField &field) {
        return field.Kind == TRecordFieldKind::rfkInterface && field.Offset == nByte;
    });
}

// Output element i := the bits from nShift up of the little-endian word at byte nByte of
// input element i, masked with mask and truncated to T. The word is assembled only from
// the element's own bytes (up to 8 of them); the bits the output keeps lie inside the
// element, so the bytes left out never reach it.
template <class T>
void ExtractWords(const std::uint8_t *src,
                  std::int32_t nElementSize,
                  std::int32_t nCount,
                  std::int32_t nByte,
                  std::int32_t nShift,
                  std::uint64_t mask,
                  void *pDst)
{
    auto *dst = static_cast<std::uint8_t *>(pDst);
    const auto stride = static_cast<std::size_t>(nElementSize);
    const std::uint8_t *p = src + nByte;
    const std::int32_t available = nElementSize - nByte;
    // With 8 or more bytes left in the element a whole word can be read; nearer its end only the
    // remaining bytes are copied, so the last element is not read past the array.
    if (available >= 8) {
        for (std::int32_t i = 0; i < nCount; ++i, p += stride) {
            std::uint64_t word;
            // Copied rather than dereferenced, because a field's byte offset need not be aligned
            // for a 64-bit read.
            std::memcpy(&word, p, 8);
            const T value = static_cast<T>((word >> nShift) & mask);
            std::memcpy(dst + static_cast<std::size_t>(i) * sizeof(T), &value, sizeof(T));
        }
        return;
    }
    const auto n = static_cast<std::size_t>(available);
    for (std::int32_t i = 0; i < nCount; ++i, p += stride) {
        // Cleared for each element, since the copy below sets only n of its 8 bytes.
        std::uint64_t word = 0;
        std::memcpy(&word, p, n);
        const T value = static_cast<T>((word >> nShift) & mask);
        std::memcpy(dst + static_cast<std::size_t>(i) * sizeof(T), &value, sizeof(T));
    }
}

// Extracts the field of every element; false when the field cannot go into the output
// type (a 16-byte type and a field off the byte boundaries).
bool Extract(const TFieldInfo &info,
             const void *pSrc,
             std::int32_t nElementSize,
             std::int32_t nCount,
             void *pDst)
{
    // A field at bit 12 with 10 bits starts in byte 1 at shift 4 and gets the mask 0x3FF.
    const std::int32_t nByte = info.wOffset / 8;
    const std::int32_t nShift = info.wOffset % 8;
    // Shifting a 64-bit value by 64 is undefined, so that width takes the all-ones mask directly.
    const std::uint64_t mask =
        info.wSize >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << info.wSize) - 1;
    const auto *src = static_cast<const std::uint8_t *>(pSrc);
    // The output type alone selects the width written: a narrower field is filled up with zero
    // bits, a wider one loses its upper bits.
    switch (JXVarTypeSize(info.DataType)) {
    case 1:
        ExtractWords<std::uint8_t>(src, nElementSize, nCount, nByte, nShift, mask, pDst);
        return true;
    case 2:
        ExtractWords<std::uint16_t>(src, nElementSize, nCount, nByte, nShift, mask, pDst);
        return true;
    case 4:
        ExtractWords<std::uint32_t>(src, nElementSize, nCount, nByte, nShift, mask, pDst);
        return true;
    case 8:
        if (info.wSize + nShift <= 64) {
            ExtractWords<std::uint64_t>(src, nElementSize, nCount, nByte, nShift, mask, pDst);
        }
        return true;
    case 16: {
        // This branch copies whole bytes and cannot shift, so both offset and size must be
        // multiples of 8.
        if (info.wOffset % 8 != 0 || info.wSize % 8 != 0) {
            return false;
        }
        const auto bytes = static_cast<std::size_t>(info.wSize / 8);
        auto *dst = static_cast<std::uint8_t *>(pDst);
        for (std::int32_t i = 0; i < nCount; ++i) {
            // DoWork has limited the field to 128 bits, which keeps the copy within the 16-byte
            // target element.
            std::memcpy(dst + static_cast<std::size_t>(i) * 16,
                        src + static_cast<std::size_t>(i) * static_cast<std::size_t>(nElementSize)
                            + static_cast<std::size_t>(nByte),
                        bytes);
        }
        return true;
    }
    default:
        return true;
    }
}

} // namespace

void TWorkerValueExtractor::DoWork()
{
    const TFieldInfo &info = FFieldInfo;
    const TComPtr<IJXData> input = GetInput(0);
    const TComPtr<IArrayNew> source = input ? input->GetArray() : TComPtr<IArrayNew>();
    // Leaves the output untouched. Gain 0 has to stop here because the raw range below divides by
    // it.
    if (!source || info.dGain == 0) {
        return;
    }
    if (info.DataType == vtRecord) {
        throw EJXDUnsupportedOutputDataType(info.DataType, nullptr);
    }
    const std::int32_t elementSize = source->GetElementSize();
    // Counted in 64 bits so that the multiplication cannot overflow. In a 16-byte element a field
    // at bit 120 may have 8 bits; with 9 it throws.
    if (std::int64_t(elementSize) * 8 < std::int64_t(info.wOffset) + info.wSize
        || (JXVarTypeSize(info.DataType) == 16 && info.wSize > 128)) {
        throw EJXDInputDataTooSmall();
    }
    // The extracted bits are later counted as references, so they must really be interface
    // pointers in the source.
    if (IsInterfaceType(info.DataType)
        && (info.wOffset % 8 != 0 || info.wSize != 64
            || !HoldsInterfaceAt(source.Get(), info.wOffset / 8))) {
        throw EJXDUnsupportedOutputDataType(info.DataType, nullptr);
    }
    // Only numbers have a physical value to scale to.
    if (!IsNumberType(info.DataType) && IsScaled(info)) {
        throw EJXDUnsupportedOutputDataType(info.DataType, nullptr);
    }

    TComPtr<TJXCustomData> data;
    if (IsNumberType(info.DataType)) {
        // The raw numbers are not yet in Unit_ when a scaling follows; the scaled view brings that
        // unit.
        const std::u16string_view unit = IsScaled(info) ? std::u16string_view(u"?") : info.Unit_;
        if (HasRange(info)) {
            // Turns the physical limits back into raw ones: with gain 0.5 and offset -40, the
            // range -40 to 80 becomes 0 to 240.
            data = CreateRangedData(vtUndefined,
                                    (info.dMin - info.dOffset) / info.dGain,
                                    (info.dMax - info.dOffset) / info.dGain,
                                    unit,
                                    0);
        } else {
            data = CreateNumericData(unit);
        }
    } else {
        data = CreateCustomData(vtUndefined, 0);
    }
    const PIJXData slot = GetOutput(0);
    *slot = data;
    data->SetBase(input->GetBase());
    std::uint32_t flags = input->GetFlags();
    // The result may claim to continue a previous block only while this worker is itself within a
    // stream.
    if (!FInStream) {
        flags &= ~DataFlagContinues;
    }
    if ((flags & DataFlagContinuous) == 0 && FAddOutputContinuousFlag
        && IsUsableIndexBase(data->GetBase().Get())) {
        flags |= DataFlagContinuous;
    }
    data->SetFlags(flags);
    const std::int32_t count = source->GetLength();
    // Takes over the source's low index, so a value keeps the index of the element it came from.
    const TComPtr<IArrayNew> target = TJXArray::Create(info.DataType, count, source->GetLow());
    data->SetArray(target);
    if (count > 0) {
        const TComPtr<IArrayNewAccessor> from = source->GetAccessor();
        const TComPtr<IArrayNewAccessor> to = target->GetAccessor();
        // On failure the slot is emptied again, as it already holds the data object with an
        // unfilled array.
        if (!Extract(info, from->GetDataPointer(), elementSize, count, to->GetDataPointer())) {
            *slot = nullptr;
            return;
        }
    }
    // Extract copied the pointers as plain bits. The new array needs references of its own, or
    // releasing it would use up those of the source.
    if (IsInterfaceType(info.DataType)) {
        AddRefArrayElements(target.Get(), 0, -1);
    }
    // Comes last because base, flags and array were set on the raw object that the view wraps. Raw
    // 200 with gain 0.5 and offset -40 reads as 60.
    if (IsScaled(info)) {
        *slot = ScaleData(slot->Get(), info.dGain, info.dOffset, info.Unit_);
    }
}

TComPtr<IJXData> TWorkerValueExtractor::GetEmptyResult()
{
    const TFieldInfo &info = FFieldInfo;
    if (!IsNumberType(info.DataType)) {
        return CreateCustomData(info.DataType, 0);
    }
    const std::u16string_view unit = IsScaled(info) ? std::u16string_view(u"?") : info.Unit_;
    TComPtr<IJXData> result;
    // DoWork gives up on gain 0 beforehand, but an empty result is still wanted here, so the
    // division is avoided by leaving out the range.
    if (HasRange(info) && info.dGain != 0) {
        result = CreateRangedData(info.DataType,
                                  (info.dMin - info.dOffset) / info.dGain,
                                  (info.dMax - info.dOffset) / info.dGain,
                                  unit,
                                  0);
    } else {
        result = CreateNumericData(info.DataType, unit, 0);
    }
    if (IsScaled(info)) {
        result = ScaleData(result.Get(), info.dGain, info.dOffset, info.Unit_);
    }
    return result;
}

} // namespace kelvara
