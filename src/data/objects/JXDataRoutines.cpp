/*
 * Finds the unit by recursion: numeric data answers at once, nested data passes the question to
 * its lowest element.
 */
#include "data/objects/JXDataRoutines.h"

#include "common/UnitRoutines.h"

namespace kelvara {

WideString GetDataUnit(IJXData *data)
{
    if (TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(data)) {
        return numeric->GetUnit();
    }
    if (data) {
        TComPtr<IArrayNew> array = data->GetArray();
        if (array && array->GetElementType() == vtIJXData && array->GetLength() > 0) {
            IJXData *slot = nullptr;
            array->GetItemRaw(array->GetLow(), &slot);
            // Attach takes over the reference that GetItemRaw counted into slot, so it is released
            // once.
            TComPtr<IJXData> first = TComPtr<IJXData>::Attach(slot);
            return GetDataUnit(first.Get());
        }
    }
    return WideString(UnknownUnitText);
}

} // namespace kelvara
