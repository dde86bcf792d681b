/*
 * Builds small arrays for the element filter tests and runs a filter on them once. Vectors of
 * frames or plain values become typed arrays, which a test wraps as data and passes to RunFilter.
 * That creates a selection array as long as the input, lets the filter fill it and turns what is
 * left in it into 64-bit positions that compare easily.
 */
#pragma once

#include "data/arrays/IJXData.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TJXArray.h"
#include "protocols/elements/IElementFilter.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvara::testing {

// A decoded CAN frame as the filters read it.
inline TCANMessage CanFrame(bool bExtended, std::uint32_t dwFlags, std::uint32_t dwID = 0x123)
{
    // Zeroed first, so fields not set here, such as the data bytes and the CRC, have a known
    // value.
    TCANMessage frame{};
    frame.dwID = dwID;
    frame.bIDE = bExtended ? WordBoolTrue : WordBool(0);
    frame.wDLC = 2;
    frame.dwFlags = dwFlags;
    return frame;
}

// Copies the frames byte by byte, so TCANMessage must stay trivially copyable.
inline TComPtr<IArrayNew> CanArray(const std::vector<TCANMessage> &frames, std::int64_t nLow = 0)
{
    // vtRecord alone does not say how large an element is or what fields it has; the record
    // information supplies that.
    const TComPtr<IArrayNew> array =
        TJXArray::CreateEx(vtRecord,
                           TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>),
                           static_cast<std::int32_t>(frames.size()),
                           nLow);
    // An empty vector may return a null data pointer, which must not go to memcpy.
    if (!frames.empty()) {
        const TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
        std::memcpy(accessor->GetDataPointer(), frames.data(), frames.size() * sizeof(TCANMessage));
    }
    return array;
}

// T has to be written out when the values are given in braces, since it cannot be deduced from
// them; it also decides the element type of the array.
template <class T>
TComPtr<IArrayNew> ArrayOf(const std::vector<T> &values, std::int64_t nLow = 0)
{
    return TJXArray::CreateOfRaw(
        JXVarTypeOf<T>, values.data(), static_cast<std::int32_t>(values.size()), nLow);
}

// Selected positions as the tests compare them.
using TPositions = std::vector<std::int64_t>;

// The elements of an unsigned selection array (or of any array of the numbered types) as
// 64-bit numbers.
inline std::vector<std::int64_t> Positions(IArrayNew *array)
{
    std::vector<std::int64_t> result;
    // No array and an empty one both give an empty list, before an accessor is requested.
    if (!array || array->GetLength() == 0) {
        return result;
    }
    const TComPtr<IArrayNewAccessor> accessor = array->GetAccessor();
    const void *p = accessor->GetDataPointer();
    for (std::int32_t i = 0; i < array->GetLength(); ++i) {
        switch (array->GetElementType()) {
        case vtUInt8:
            result.push_back(static_cast<const std::uint8_t *>(p)[i]);
            break;
        case vtUInt16:
            result.push_back(static_cast<const std::uint16_t *>(p)[i]);
            break;
        case vtUInt32:
            result.push_back(static_cast<const std::uint32_t *>(p)[i]);
            break;
        default:
            // Marks an element type that is not read here. Real positions are unsigned, so -1
            // cannot be mistaken for one.
            result.push_back(-1);
        }
    }
    return result;
}

// One selection of the filter for a block of n elements, run through Filter.
struct TFilterRun
{
    bool Result = false;
    std::vector<std::int64_t> Selected;
};

// The input must not be null, and exceptions from the filter pass through to the test. The default
// byte selection can hold positions 0 to 255, enough for blocks of up to 256 elements.
inline TFilterRun RunFilter(IElementFilter &filter,
                            IJXData *input,
                            TJXVarType selectionType = vtUInt8,
                            std::int64_t nLow = 0)
{
    const TComPtr<IArrayNew> array = input->GetArray();
    // Input without an array counts as empty, so that the filter itself can decide what to do with
    // it.
    const std::int32_t n = array ? array->GetLength() : 0;
    TComPtr<IArrayNew> selection = TJXArray::Create(selectionType, n, nLow);
    // The filter gets the address of this local pointer, so the selection is read through the same
    // variable after the call.
    const PIJXArray pointer = &selection;
    TFilterRun run;
    run.Result = filter.Filter(input, std::span<const PIJXArray>(&pointer, 1));
    run.Selected = Positions(selection.Get());
    return run;
}

} // namespace kelvara::testing
