#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>

namespace kelvara {

class TJXCustomData;
class TJXDataNumeric;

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

inline TComPtr<IJXData> IfThenData(bool condition, TComPtr<IJXData> a, TComPtr<IJXData> b)
{
    return condition ? std::move(a) : std::move(b);
}

// A complete block (flags 4) without array, base or time stamp.
TComPtr<IJXData> CreateEmptyData();
// Numeric data without array in the given unit, flags 4.
TComPtr<TJXDataNumeric> CreateNumericData(std::u16string_view unit);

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
