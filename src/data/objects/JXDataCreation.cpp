/*
 * Creates data objects and translates between stream flags, block types, type codes and element
 * types. Existing data is not altered to change its flags or base: the routines return the same
 * object when nothing would change and otherwise build a new one through the data factory. The
 * creation functions share SetUpNewData, which marks the object as a complete block and gives it
 * an empty array if a type is named. CreateDataLike instead takes its fields from an existing
 * object, and the default linear axis is one shared object that is recognised by identity or by
 * its values.
 */
#include "data/objects/JXDataCreation.h"

#include "common/UnitRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"

namespace kelvara {
namespace {

// The step and unit set here must agree with the field tests in IsDefaultLinearBase.
TComPtr<IJXData> MakeDefaultLinearBase()
{
    auto base = NewData<TJXDataLinear>(/*continuous=*/true);
    base->SetDelta(1);
    base->SetUnit(WideString(NoUnitText));
    return base;
}

TComPtr<IJXData> WithFlags(IJXData *data, std::uint32_t flags)
{
    TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
    factory->SetFlags(flags);
    return factory->Build();
}

// A complete block with an empty array of elementType (none for vtUndefined).
void SetUpNewData(TJXCustomData &data, TJXVarType elementType, std::int64_t nLow)
{
    data.SetFlags(DataFlagEnds);
    if (elementType != vtUndefined) {
        data.SetArray(TJXArray::Create(elementType, 0, nLow));
    }
}

} // namespace

TDataBlockType FlagsToDataBlockType(std::uint32_t flags) noexcept
{
    // Masking removes unrelated bits first: flags 5 become 4 and mean a complete block.
    switch (flags & (DataFlagContinues | DataFlagEnds)) {
    case DataFlagEnds:
        return dbtBlock;
    case 0:
        return dbtStreamStart;
    case DataFlagContinues:
        return dbtStream;
    default:
        return dbtStreamEnd;
    }
}

std::uint32_t DataBlockTypeToFlags(TDataBlockType blockType) noexcept
{
    switch (blockType) {
    case dbtBlock:
        return DataFlagEnds;
    case dbtStreamStart:
        return 0;
    case dbtStream:
        return DataFlagContinues;
    case dbtStreamEnd:
        return DataFlagContinues | DataFlagEnds;
    }
    // A value outside the enumeration can still arrive through a cast, and counts as a complete
    // block.
    return DataFlagEnds;
}

TDataBlockType GetDataBlockType(IJXData *data)
{
    return FlagsToDataBlockType(data->GetFlags());
}

TJXVarType SourceDataTypeToVarType(std::int32_t code) noexcept
{
    // Each known type has a low and a high code. The high codes leave out 0x20000, which gives
    // vtUndefined.
    switch (code) {
    case 1:
    case 0x400:
        return vtInt8;
    case 2:
    case 0x800:
        return vtInt16;
    case 4:
    case 0x1000:
        return vtInt32;
    case 8:
    case 0x2000:
        return vtInt64;
    case 16:
    case 0x4000:
        return vtUInt8;
    case 32:
    case 0x8000:
        return vtUInt16;
    case 64:
    case 0x10000:
        return vtUInt32;
    case 128:
    case 0x40000:
        return vtFloat32;
    case 256:
    case 0x80000:
        return vtFloat64;
    default:
        return vtUndefined;
    }
}

TComPtr<IJXData> DataClearFlags(IJXData *data, std::uint32_t mask)
{
    if (!data || (data->GetFlags() & mask) == 0) {
        return TComPtr<IJXData>(data);
    }
    return WithFlags(data, data->GetFlags() & ~mask);
}

TComPtr<IJXData> DataSetFlags(IJXData *data, std::uint32_t mask)
{
    if (!data || (data->GetFlags() & mask) == mask) {
        return TComPtr<IJXData>(data);
    }
    return WithFlags(data, data->GetFlags() | mask);
}

TComPtr<IJXData> DataChangeFlags(IJXData *data, std::uint32_t clearMask, std::uint32_t setMask)
{
    // For the masks (2, 4), flags 5 give 5 & 6 = 4 and data is returned as it is. Flags 6 do not
    // match, and are rebuilt as 4 | (6 & ~2) = 4.
    if (!data || (data->GetFlags() & (clearMask | setMask)) == setMask) {
        return TComPtr<IJXData>(data);
    }
    // Setting comes after clearing, so a bit present in both masks ends up set.
    return WithFlags(data, setMask | (data->GetFlags() & ~clearMask));
}

TComPtr<IJXData> DataWithBase(IJXData *data, TComPtr<IJXData> base)
{
    if (!data || data->GetBase() == base) {
        return TComPtr<IJXData>(data);
    }
    TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
    factory->SetBase(std::move(base));
    return factory->Build();
}

TComPtr<TJXCustomData> CreateCustomData(TJXVarType elementType, std::int64_t nLow)
{
    auto data = NewData<TJXCustomData>();
    SetUpNewData(*data, elementType, nLow);
    return data;
}

TComPtr<IJXData> CreateEmptyData()
{
    return CreateCustomData(vtUndefined, 0);
}

TComPtr<TJXDataNumeric> CreateNumericData(std::u16string_view unit)
{
    auto data = NewData<TJXDataNumeric>();
    SetUpNewData(*data, vtUndefined, 0);
    data->SetUnit(WideString(unit));
    return data;
}

TComPtr<TJXDataNumeric>
CreateNumericData(TJXVarType elementType, std::u16string_view unit, std::int64_t nLow)
{
    auto data = NewData<TJXDataNumeric>();
    SetUpNewData(*data, elementType, nLow);
    data->SetUnit(WideString(unit));
    return data;
}

TComPtr<TJXDataRanged> CreateRangedData(
    TJXVarType elementType, double min, double max, std::u16string_view unit, std::int64_t nLow)
{
    auto data = NewData<TJXDataRanged>();
    SetUpNewData(*data, elementType, nLow);
    data->SetUnit(WideString(unit));
    data->SetMin(min);
    data->SetMax(max);
    return data;
}

TComPtr<TJXCustomData> CreateDataLike(IJXData *data)
{
    if (!data || Supports<IJXDataScaled>(data)) {
        return nullptr;
    }
    TComPtr<TJXCustomData> result;
    // The kinds are tried from linear to numeric to plain, and the first match decides. The linear
    // branch takes over start and step but no array.
    if (TComPtr<IJXDataLinear> linear = Query<IJXDataLinear>(data)) {
        auto axis = NewData<TJXDataLinear>(/*continuous=*/true);
        axis->SetStart(linear->GetStart());
        axis->SetDelta(linear->GetDelta());
        axis->SetUnit(linear->GetUnit());
        result = axis;
    } else if (TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(data)) {
        TComPtr<TJXDataNumeric> made;
        // The range is looked for within numeric data alone, so it is carried over together with
        // the unit.
        if (TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(data)) {
            auto withRange = NewData<TJXDataRanged>();
            withRange->SetMin(ranged->GetMin());
            withRange->SetMax(ranged->GetMax());
            made = withRange;
        } else {
            made = NewData<TJXDataNumeric>();
        }
        made->SetUnit(numeric->GetUnit());
        // The array is shared, not copied. A caller that wants other elements must set another
        // array rather than write into this one.
        made->SetArray(data->GetArray());
        result = made;
    } else {
        result = NewData<TJXCustomData>();
        result->SetArray(data->GetArray());
    }
    // These fields are common to the three kinds, so a new kind added above gets them without
    // further code.
    result->SetBase(data->GetBase());
    result->SetFlags(data->GetFlags());
    result->SetTimeStamp(data->GetTimeStamp());
    return result;
}

TComPtr<IJXData> DefaultLinearBase()
{
    // Initialised once, also when several threads ask first at the same moment; released
    // at program end.
    static const TComPtr<IJXData> base = MakeDefaultLinearBase();
    return base;
}

bool IsDefaultLinearBase(IJXData *data)
{
    if (!data) {
        return false;
    }
    const TComPtr<IJXData> shared = DefaultLinearBase();
    // Two interface pointers to one object may differ in value, so the object identities are
    // compared when the plain pointers do not match.
    if (data == shared.Get() || Identity(data) == Identity(shared.Get())) {
        return true;
    }
    // A separate axis with the same values counts as the default too, for instance one that was
    // made elsewhere with start 0 and step 1.
    TComPtr<IJXDataLinear> linear = Query<IJXDataLinear>(data);
    return linear && linear->GetStart() == 0 && linear->GetDelta() == 1
           && linear->GetTimeStamp() == 0 && SameUnit(linear->GetUnit(), NoUnitText)
           && !linear->GetBase();
}

} // namespace kelvara
