#include "data/arrays/TJXArray.h"

#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/ArrayRoutines.h"
#include "data/arrays/IJXData.h"
#include "data/arrays/JXArrayObjectStructs.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TArrayNew.h"

#include <cstring>

namespace kelvara {
namespace {

template <class T>
TComPtr<IArrayNew> Stored(std::int32_t nElementCount, std::int64_t nLow)
{
    return TArrayNew<T>::Create(nElementCount, nLow);
}

} // namespace

TComPtr<IArrayNew>
TJXArray::Create(TJXVarType elementType, std::int32_t nElementCount, std::int64_t nLow)
{
    return CreateEx(elementType, nullptr, nElementCount, nLow);
}

TComPtr<IArrayNew> TJXArray::CreateEx(TJXVarType elementType,
                                      IRecordInfo *pvExtra,
                                      std::int32_t nElementCount,
                                      std::int64_t nLow)
{
    switch (elementType) {
    case vtBool8:
        return Stored<ByteBool>(nElementCount, nLow);
    case vtBool16:
        return Stored<WordBool>(nElementCount, nLow);
    case vtInt8:
        return Stored<std::int8_t>(nElementCount, nLow);
    case vtInt16:
        return Stored<std::int16_t>(nElementCount, nLow);
    case vtInt32:
        return Stored<std::int32_t>(nElementCount, nLow);
    case vtInt64:
        return Stored<std::int64_t>(nElementCount, nLow);
    case vtUInt8:
        return Stored<std::uint8_t>(nElementCount, nLow);
    case vtUInt16:
        return Stored<std::uint16_t>(nElementCount, nLow);
    case vtUInt32:
        return Stored<std::uint32_t>(nElementCount, nLow);
    case vtUInt64:
        return Stored<std::uint64_t>(nElementCount, nLow);
    case vtFloat32:
        return Stored<float>(nElementCount, nLow);
    case vtFloat64:
        return Stored<double>(nElementCount, nLow);
    case vtIndex32:
        return Stored<TIndex32>(nElementCount, nLow);
    case vtIndex64:
        return Stored<TIndex64>(nElementCount, nLow);
    case vtSection32:
        return Stored<TSection32>(nElementCount, nLow);
    case vtSection64:
        return Stored<TSection64>(nElementCount, nLow);
    case vtSectionFloat32:
        return Stored<TSectionFloat32>(nElementCount, nLow);
    case vtSectionFloat64:
        return Stored<TSectionFloat64>(nElementCount, nLow);
    case vtIJXData:
        return Stored<TComPtr<IJXData>>(nElementCount, nLow);
    case vtIJXArray:
        return Stored<TComPtr<IArrayNew>>(nElementCount, nLow);
    case vtIUnknown:
        return Stored<TComPtr<IInterface>>(nElementCount, nLow);
    case vtRecord:
        if (TArrayNewClass arrayClass = GetRecordArrayClass(RecordInfoToTypeInfo(pvExtra))) {
            return arrayClass(nElementCount, nLow);
        }
        break;
    default:
        break;
    }
    throw EJXAUnsupportedData();
}

TComPtr<IArrayNew> TJXArray::CreateOfRaw(TJXVarType elementType,
                                         const void *pSrcData,
                                         std::int32_t nElementCount,
                                         std::int64_t nLow)
{
    TComPtr<IArrayNew> result = Create(elementType, nElementCount, nLow);
    if (nElementCount > 0) {
        {
            TComPtr<IArrayNewAccessor> accessor = result->GetAccessor();
            std::memcpy(accessor->GetDataPointer(),
                        pSrcData,
                        static_cast<std::size_t>(nElementCount)
                            * static_cast<std::size_t>(JXVarTypeSize(elementType)));
        }
        // The array releases what its slots hold, so copied references need owners of their
        // own (nothing for plain elements).
        AddRefArrayElements(result.Get(), 0, -1);
    }
    return result;
}

TComPtr<IArrayNew> TJXArray::CreateAs(IArrayNew *array,
                                      std::int32_t nElementCount,
                                      std::int64_t nLow,
                                      TCreateAsOptions options)
{
    if (!options.Contains(caoRemoveGainOffset)) {
        if (TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(array)) {
            TComPtr<IArrayNew> source = view->GetSource();
            TComPtr<IArrayNew> newSource = CreateAs(source.Get(), nElementCount, nLow, options);
            return CreateArrayGainOffset(
                newSource.Get(), view->GetGain(), view->GetOffset(), /*bMerge=*/true);
        }
    }
    // Computed arrays (views included) make stored arrays of their element type: the class
    // of their stored copy, which therefore need not be made.
    if (auto *node = dynamic_cast<TCustomArrayNew *>(array)) {
        return node->NewRootOfSameClass(nElementCount, nLow);
    }
    TComPtr<IRecordInfo> recordInfo = array->GetRecordInfo();
    return CreateEx(array->GetElementType(), recordInfo.Get(), nElementCount, nLow);
}

TComPtr<IArrayNew> TJXArray::CreateAs(IArrayNew *array, TCreateAsOptions options)
{
    if (!array) {
        return nullptr;
    }
    return CreateAs(array, array->GetLength(), array->GetLow(), options);
}

} // namespace kelvara
