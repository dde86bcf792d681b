#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>

namespace kelvara {

class TJXCustomData;
class TJXDataNumeric;
class TJXDataRanged;

// Where a block stands in its stream, kept in flag bits 1 and 2.
enum TDataBlockType : std::uint8_t {
    dbtBlock,       // flags 4: a complete block
    dbtStreamStart, // flags 0
    dbtStream,      // flags 2
    dbtStreamEnd,   // flags 6
};

inline constexpr std::uint32_t DataFlagContinuous = 1;
inline constexpr std::uint32_t DataFlagContinues = 2;
inline constexpr std::uint32_t DataFlagEnds = 4;

// By flags and 6; the other bits do not matter.
TDataBlockType FlagsToDataBlockType(std::uint32_t flags) noexcept;
std::uint32_t DataBlockTypeToFlags(TDataBlockType blockType) noexcept;
// data must be assigned.
TDataBlockType GetDataBlockType(IJXData *data);

// The element type of a sample data-type code of the older source interface; vtUndefined
// for codes it does not know.
TJXVarType SourceDataTypeToVarType(std::int32_t code) noexcept;

// Data rebuilt through the data factory with other flags or another base; each gives back
// data itself when nothing would change, and nil for nil. They pass on the factory's
// exceptions.

// Flags and not mask; data itself when none of the mask's bits is set.
TComPtr<IJXData> DataClearFlags(IJXData *data, std::uint32_t mask);
// Flags or mask; data itself when all of the mask's bits are set.
TComPtr<IJXData> DataSetFlags(IJXData *data, std::uint32_t mask);
// setMask or (flags and not clearMask); data itself when flags and (clearMask or setMask)
// equals setMask. (2, 4) marks a complete block, (6, 0) the first block of a stream.
TComPtr<IJXData> DataChangeFlags(IJXData *data, std::uint32_t clearMask, std::uint32_t setMask);
// data itself when its base is the very reference base.
TComPtr<IJXData> DataWithBase(IJXData *data, TComPtr<IJXData> base);

inline TComPtr<IJXData> IfThenData(bool condition, TComPtr<IJXData> a, TComPtr<IJXData> b)
{
    return condition ? std::move(a) : std::move(b);
}

// New data objects are complete blocks (flags 4) without base or time stamp. Their arrays
// are new empty arrays of elementType starting at nLow; TJXArray::Create's exceptions pass.

// An empty array, or no array for vtUndefined.
TComPtr<TJXCustomData> CreateCustomData(TJXVarType elementType, std::int64_t nLow);
// CreateCustomData(vtUndefined, 0): no array.
TComPtr<IJXData> CreateEmptyData();
// Numeric data without array in the given unit.
TComPtr<TJXDataNumeric> CreateNumericData(std::u16string_view unit);
TComPtr<TJXDataNumeric>
CreateNumericData(TJXVarType elementType, std::u16string_view unit, std::int64_t nLow);
// The range as given, not reordered.
TComPtr<TJXDataRanged> CreateRangedData(
    TJXVarType elementType, double min, double max, std::u16string_view unit, std::int64_t nLow);

// A new object of data's kind that shares its array (a linear axis keeps a fresh axis with
// the same start and step), with data's unit, range, base, flags and time stamp. Nil for
// nil and for scaled views. The caller usually replaces the array before handing it out.
TComPtr<TJXCustomData> CreateDataLike(IJXData *data);

// The one shared linear axis that stands for the plain sample index: continuous, start 0,
// step 1, no unit, no base, no time stamp. Made on first use (safe from any thread) and
// never changed.
TComPtr<IJXData> DefaultLinearBase();
// data is the shared object, or linear data with start 0, step 1, time stamp 0, no unit
// and no base.
bool IsDefaultLinearBase(IJXData *data);

} // namespace kelvara
