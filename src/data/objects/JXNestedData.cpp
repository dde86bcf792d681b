#include "data/objects/JXNestedData.h"

namespace kelvara {

bool IsNestedData(IJXData *data)
{
    if (!data) {
        return false;
    }
    TComPtr<IArrayNew> array = data->GetArray();
    return array && array->GetElementType() == vtIJXData;
}

std::int32_t NestingDepth(IJXData *data)
{
    std::int32_t depth = 0;
    for (TComPtr<IJXData> level(data); IsNestedData(level.Get()); ++depth) {
        TComPtr<IArrayNew> array = level->GetArray();
        if (array->GetLength() <= 0) {
            return depth + 1;
        }
        level = NestedElementAt(array.Get(), 0);
    }
    return depth;
}

TComPtr<IJXData> NestedElementAt(IArrayNew *array, std::int64_t pos)
{
    return Query<IArrayNewOf<TComPtr<IJXData>>>(array)->GetItem(array->GetLow() + pos);
}

TComPtr<IJXData> GetNestedElement(IJXData *data, bool bFirst, bool bUnscaled, bool bNonEmpty)
{
    TComPtr<IJXData> plain;
    TComPtr<IJXDataScaled> scaled;
    if (!TryGetUnscaledDataWithArray(data, plain, scaled)) {
        return TComPtr<IJXData>(data);
    }
    TComPtr<IArrayNew> array = plain->GetArray();
    const std::int32_t length = array->GetLength();
    if (array->GetElementType() != vtIJXData) {
        if (bNonEmpty && length <= 0) {
            return nullptr;
        }
        return TComPtr<IJXData>(data);
    }
    auto elements = Query<IArrayNewOf<TComPtr<IJXData>>>(array);
    for (std::int32_t i = 0; i < length; ++i) {
        const std::int64_t index = bFirst ? array->GetLow() + i : array->GetHigh() - i;
        TComPtr<IJXData> found =
            GetNestedElement(elements->GetItem(index).Get(), bFirst, bUnscaled, bNonEmpty);
        if (found) {
            return bUnscaled ? found : ApplyScaling(found.Get(), scaled.Get());
        }
    }
    return nullptr;
}

TComPtr<IJXData> GetNestedRootBase(IJXData *data)
{
    return GetRootBase(GetNestedElement(data, true, false, true).Get(), false);
}

WideString GetNestedBaseUnit(IJXData *data)
{
    return GetBaseUnit(GetNestedElement(data, true, false, true).Get());
}

} // namespace kelvara
