/*
 * Turns nested data whose elements each hold one value into plain data with a single joined array.
 * The elements are collected, their values are copied into one array that starts at the outer
 * array's low index, and a factory created from the first element builds the result with the outer
 * data's flags and base. On request the elements' own bases are joined the same way and become the
 * result's base. Two outcomes stand for "not flattened": the input itself when the values cannot
 * be joined, and nil when an exception was raised or there is no array.
 */
#include "data/arrays/ArrayConvert.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXNestedData.h"
#include "platform/com/IRecordInfo.h"

namespace kelvara {
namespace {

// The array of data that must be data with an array.
TComPtr<IArrayNew> RequiredArray(IJXData *data)
{
    TComPtr<IArrayNew> array = data ? data->GetArray() : nullptr;
    if (!array) {
        throw EJXDUnsupportedInputData();
    }
    return array;
}

// pos counts from 0 whatever the array's low index is, and size is in bytes. The product is formed
// in 64 bits so that large arrays do not overflow it.
std::byte *Slot(const TComPtr<IArrayNewAccessor> &accessor, std::int32_t pos, std::int32_t size)
{
    return static_cast<std::byte *>(accessor->GetDataPointer()) + std::int64_t{pos} * size;
}

// The single elements of items joined into one array at nLow. False when an item does not
// hold exactly one element or the items' number types have no common type. References
// are counted by GetItemRaw, which assigns into the zeroed slots.
bool JoinElementArrays(const TIJXDataDynArray &items,
                       TJXVarType elementType,
                       IRecordInfo *recordInfo,
                       std::int64_t nLow,
                       TComPtr<IArrayNew> &joined)
{
    const auto n = static_cast<std::int32_t>(items.size());
    TComPtr<IArrayNew> first = RequiredArray(items[0].Get());
    if (recordInfo) {
        // An array that already has the wanted record type serves as the pattern for the new one;
        // otherwise a plain record array is created.
        if (first->GetRecordInfo().Get() == recordInfo) {
            joined =
                TJXArray::CreateAs(first.Get(), n, nLow, {caoMakeExplicit, caoRemoveGainOffset});
        } else {
            joined = TJXArray::CreateEx(vtRecord, recordInfo, n, nLow);
        }
        TComPtr<IArrayNewAccessor> target = joined->GetAccessor();
        const std::int32_t size = joined->GetElementSize();
        for (std::int32_t k = 0; k < n; ++k) {
            TComPtr<IArrayNew> array = RequiredArray(items[k].Get());
            if (array->GetLength() != 1) {
                return false;
            }
            // Records are never converted. Another record type raises, which ends as nil, while a
            // wrong element count above returns False and leaves the caller with its nested data.
            if (array->GetRecordInfo().Get() != recordInfo) {
                throw EJXDUnsupportedInputData();
            }
            array->GetItemRaw(array->GetLow(), Slot(target, k, size));
        }
        return true;
    }

    // elementType is only the starting type: target widens whenever an element needs it, even for
    // the first one, so the joined array can end up wider than requested.
    joined = TJXArray::Create(elementType, n, nLow);
    TJXVarType target = elementType;
    TComPtr<IArrayNewAccessor> access = joined->GetAccessor();
    for (std::int32_t k = 0; k < n; ++k) {
        TComPtr<IArrayNew> array = RequiredArray(items[k].Get());
        if (array->GetLength() != 1) {
            return false;
        }
        const TJXVarType type = array->GetElementType();
        if (type == target) {
            array->GetItemRaw(array->GetLow(), Slot(access, k, joined->GetElementSize()));
            continue;
        }
        const TJXVarType wider = CommonJXVarType(type, target);
        if (wider == vtUndefined) {
            return false;
        }
        // With n = 5 and a wider type first met at k = 2, the two values already stored are
        // converted and room for three more is added. The accessor is dropped first because it
        // belongs to the array being replaced, and a new one is taken afterwards.
        if (wider != target) {
            // The values so far in the wider type, with room for the rest.
            access = nullptr;
            joined = ConvertArray(joined->Slice(nLow, k).Get(), wider, 1, 0, n - k);
            if (!joined) {
                return false;
            }
            target = wider;
            access = joined->GetAccessor();
        }
        // Reached when the element's type differs from target, which by now can hold it; gain 1
        // and offset 0 leave the value unchanged.
        TComPtr<IArrayNewAccessor> source = array->GetAccessor();
        if (!ConvertValues(source->GetDataPointer(),
                           Slot(access, k, joined->GetElementSize()),
                           type,
                           target,
                           1,
                           1.0,
                           0.0)) {
            return false;
        }
    }
    return true;
}

// The base below the first element's base, when every element's base stands on that very
// object (or the first element's base stands on nothing).
bool CommonBaseOfElementBases(const TIJXDataDynArray &items, TComPtr<IJXData> &common)
{
    // The first element must have a base; Flatten makes sure of it through firstBaseArray before
    // calling.
    common = items[0]->GetBase()->GetBase();
    if (!common) {
        return true;
    }
    for (std::size_t k = 1; k < items.size(); ++k) {
        TComPtr<IJXData> base = items[k] ? items[k]->GetBase() : nullptr;
        if (!base || base->GetBase() != common) {
            return false;
        }
    }
    return true;
}

TComPtr<IJXData> Flatten(IJXData *data,
                         bool bWithBase,
                         TJXVarType elementType,
                         IRecordInfo *recordInfo,
                         TJXVarType baseElementType)
{
    TComPtr<IArrayNew> outer = data ? data->GetArray() : nullptr;
    if (!outer) {
        return nullptr;
    }
    if (outer->GetElementType() != vtIJXData) {
        return TComPtr<IJXData>(data);
    }
    const std::int32_t n = outer->GetLength();
    const std::int64_t low = outer->GetLow();
    // Without elements there is nothing to take a type from: the data stays as it is unless the
    // caller names one, which gives an empty array at the same low index.
    if (n <= 0) {
        if (elementType == vtUndefined) {
            return TComPtr<IJXData>(data);
        }
        TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
        factory->SetArray(TJXArray::CreateEx(elementType, recordInfo, 0, low));
        return factory->Build();
    }

    TIJXDataDynArray items(static_cast<std::size_t>(n));
    auto elements = Query<IArrayNewOf<TComPtr<IJXData>>>(outer);
    for (std::int32_t k = 0; k < n; ++k) {
        items[k] = elements->GetItem(low + k);
    }
    TComPtr<IJXData> first = items[0];
    TComPtr<IArrayNew> firstArray = RequiredArray(first.Get());
    if (elementType == vtUndefined) {
        elementType = firstArray->GetElementType();
    }
    TComPtr<IRecordInfo> info(recordInfo);
    if (!info) {
        info = firstArray->GetRecordInfo();
    }
    // A single element can stand for the whole result only if index, type and record info already
    // match and the outer data has no base that would be lost.
    if (n == 1 && firstArray->GetLow() == low && firstArray->GetElementType() == elementType
        && firstArray->GetRecordInfo() == info && !data->GetBase()) {
        return first;
    }

    TComPtr<IJXDataFactory> factory = CreateDataFactory(first.Get());
    // Flags and base come from the outer data, replacing those of the first element.
    factory->SetFlags(data->GetFlags());
    factory->SetBase(data->GetBase());
    TComPtr<IArrayNew> joined;
    if (!JoinElementArrays(items, elementType, info.Get(), low, joined)) {
        return TComPtr<IJXData>(data);
    }
    factory->SetArray(joined);

    TComPtr<IJXData> firstBase = first->GetBase();
    TComPtr<IArrayNew> firstBaseArray = firstBase ? firstBase->GetArray() : nullptr;
    TComPtr<IJXData> common;
    // A base on the outer data takes precedence; the elements' bases are joined only when it has
    // none.
    if (bWithBase && !data->GetBase() && firstBaseArray
        && CommonBaseOfElementBases(items, common)) {
        if (baseElementType == vtUndefined) {
            baseElementType = firstBaseArray->GetElementType();
        }
        TIJXDataDynArray bases(items.size());
        for (std::size_t k = 0; k < items.size(); ++k) {
            bases[k] = items[k]->GetBase();
        }
        // The joined bases start at the same low index as the values, so value and base entries
        // correspond: with low 5 and three elements both run from 5 to 7.
        TComPtr<IJXDataFactory> baseFactory = CreateDataFactory(firstBase.Get());
        baseFactory->SetBase(common);
        TComPtr<IArrayNew> joinedBases;
        if (!JoinElementArrays(
                bases, baseElementType, firstBaseArray->GetRecordInfo().Get(), low, joinedBases)) {
            // Bases that cannot be joined give up the whole flattening, rather than returning
            // values without their base.
            return TComPtr<IJXData>(data);
        }
        baseFactory->SetArray(joinedBases);
        factory->SetBase(baseFactory->Build());
    }
    return factory->Build();
}

} // namespace

TComPtr<IJXData> FlattenNestedData(IJXData *data,
                                   bool bWithBase,
                                   TJXVarType elementType,
                                   IRecordInfo *recordInfo,
                                   TJXVarType baseElementType)
{
    // Exceptions stop here, including those RequiredArray raises for a nil element or one without
    // array, so callers test for nil instead of catching.
    try {
        return Flatten(data, bWithBase, elementType, recordInfo, baseElementType);
    } catch (...) {
        return nullptr;
    }
}

} // namespace kelvara
