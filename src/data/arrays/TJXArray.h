#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "platform/rtl/TEnumSet.h"

#include <cstdint>

namespace kelvara {

class IRecordInfo;
class TCustomArrayNew;

enum TCreateAsOption : std::uint8_t { caoMakeExplicit, caoRemoveGainOffset };

// A set of TCreateAsOption in one byte (bit 0 and bit 1).
using TCreateAsOptions = TEnumSet<TCreateAsOption, 2, std::uint8_t>;

// The array factory: new typed arrays by element type, from raw memory, or of the same kind
// as an existing array. Holds no state.
class TJXArray final
{
public:
    TJXArray() = delete;

    // CreateEx without record description; cannot make vtRecord arrays.
    static TComPtr<IArrayNew>
    Create(TJXVarType elementType, std::int32_t nElementCount, std::int64_t nLow);
    // A new zeroed stored root [nLow..nLow + nElementCount - 1]. Index, section, Boolean,
    // number and interface types make TArrayNew<T>; vtRecord makes the named message array
    // of the record description pvExtra (ignored for other types). Raises
    // EJXAUnsupportedData for vtUndefined, vtIndexFloat32, vtIndexFloat64, values outside the
    // enumeration and vtRecord without a message record description.
    // Create for arrays a kernel writes whole right after: number arrays (vtInt8 to vtFloat64)
    // get storage whose values are not defined until written; every other type is zeroed as
    // by Create, as its elements must hold valid values (references, flags).
    static TComPtr<IArrayNew>
    CreateForOverwrite(TJXVarType elementType, std::int32_t nElementCount, std::int64_t nLow);
    // CreateForOverwrite for a creator that fills the new array before anyone else reaches
    // it: also the stored root and, for number types, the memory of its first element (nil
    // when empty or for other types, which are written through an accessor).
    struct TNewForOverwrite
    {
        TComPtr<IArrayNew> Array;
        TCustomArrayNew *Root = nullptr;
        void *Data = nullptr;
    };
    static TNewForOverwrite CreateForOverwriteWithData(TJXVarType elementType,
                                                       std::int32_t nElementCount,
                                                       std::int64_t nLow);
    static TComPtr<IArrayNew> CreateEx(TJXVarType elementType,
                                       IRecordInfo *pvExtra,
                                       std::int32_t nElementCount,
                                       std::int64_t nLow);
    // Create, then the elements copied from pSrcData (nElementCount elements of the type's
    // size). References held in interface elements get their own owner.
    static TComPtr<IArrayNew> CreateOfRaw(TJXVarType elementType,
                                          const void *pSrcData,
                                          std::int32_t nElementCount,
                                          std::int64_t nLow);
    // A new zeroed root of the same kind as `array`. A gain/offset view gives the same
    // scaling over a new array of the kind of its source, or with caoRemoveGainOffset a stored
    // array of its element type. A stored array gives one of its own class (named record
    // classes included; a slice gives a root). Index-shifted views and other computed arrays
    // give a stored array of their element type, with or without caoMakeExplicit.
    static TComPtr<IArrayNew> CreateAs(IArrayNew *array,
                                       std::int32_t nElementCount,
                                       std::int64_t nLow,
                                       TCreateAsOptions options);
    // The same with array's length and first index; nil for a nil array.
    static TComPtr<IArrayNew> CreateAs(IArrayNew *array, TCreateAsOptions options);
};

} // namespace kelvara
