#pragma once

#include "data/objects/JXDataInterfaces.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kelvara {

struct TBounds;

// What a data object is: the interfaces it or its bases answer, unit, range, resolution,
// scaling and comparison. Free routines over borrowed data references; nil data is allowed
// wherever the result names an answer for it. Routines that build new data use the data
// factory and pass on its exceptions.

using TIJXDataDynArray = std::vector<TComPtr<IJXData>>;
// Pointers to the entries of a TIJXDataDynArray, kept beside it for raw element code.
using TIJXDataPtrDynArray = std::vector<TComPtr<IJXData> *>;
// The variable that receives a data result; nil where the result is not wanted.
using PIJXData = TComPtr<IJXData> *;
using TIJXArrayPtrDynArray = std::vector<TComPtr<IJXArray> *>;

// The first time stamp other than 0 on data or, going down, on its bases; 0 when none.
// data must be assigned.
std::int64_t GetTimeStampRecursive(IJXData *data);

// data itself, then each base in turn: the first that answers I wins. False and nil when
// none does.
template <ComInterface I>
bool SupportsInBaseChain(IJXData *data, TComPtr<I> &intf)
{
    for (TComPtr<IJXData> level(data); level; level = level->GetBase()) {
        if (Supports<I>(level.Get(), intf)) {
            return true;
        }
    }
    intf = nullptr;
    return false;
}

// The same from data's base on (data itself is not tested); False for nil.
template <ComInterface I>
bool SupportsInBase(IJXData *data, TComPtr<I> &intf)
{
    if (!data) {
        intf = nullptr;
        return false;
    }
    return SupportsInBaseChain<I>(data->GetBase().Get(), intf);
}

// The first linear base of data; the default linear base when there is none.
TComPtr<IJXDataLinear> GetLinearBase(IJXData *data);
// The last data object of data's base chain; nil for nil data and data without base. With
// bUnscaled a scaled view at the root gives its plain data.
TComPtr<IJXData> GetRootBase(IJXData *data, bool bUnscaled);

bool IsNumericData(IJXData *data);
// Whether data has an array with at least one element; false for nil data.
bool DataHasElements(IJXData *data);
inline bool DataAssigned(IJXData *data)
{
    return data != nullptr;
}
bool TryGetData(IJXData *data, TComPtr<IJXData> &result);
// result := data; True when data and its array are assigned.
bool TryGetDataWithArray(IJXData *data, TComPtr<IJXData> &result);
// TryGetDataWithArray under the name the workers use.
inline bool TryGetArray(IJXData *data, TComPtr<IJXData> &result)
{
    return TryGetDataWithArray(data, result);
}
// TryGetDataWithArray, raising EJXDInvalidData where it gives False.
bool GetDataWithArray(IJXData *data, TComPtr<IJXData> &result);

// Element-type tests of data's array; False for nil data or nil arrays, the out arguments
// written only on True.
bool IsIndexData(IJXData *data);
bool TryGetIntegerIndexData(IJXData *data, bool &bIs32, TComPtr<IJXData> &result);
bool IsIntegerIndexData(IJXData *data, bool &bIs32);
bool TryGetIntegerSectionData(IJXData *data, bool &bIs32, TComPtr<IJXData> &result);
bool IsIntegerSectionData(IJXData *data, bool &bIs32);
bool IsSectionData(IJXData *data, TJXVarType &elementType);

// unit := GetDataUnit(data); True when it is known.
bool TryGetDataUnit(IJXData *data, WideString &unit);
bool SameDataUnit(IJXData *a, IJXData *b);
// The unit of the first numeric data below data (data itself not looked at); "?" when none.
WideString GetBaseUnit(IJXData *data);
// data rebuilt with unit when it is numeric with another unit; data itself otherwise.
TComPtr<IJXData> DataWithUnit(IJXData *data, std::u16string_view unit);

// The range of ranged data (True). Otherwise, with bFromArray, the smallest and largest
// element of data's array; True then only when neither is 0. False with min and max
// untouched when there is nothing to read.
bool GetDataRange(IJXData *data, double &min, double &max, bool bFromArray);
// data rebuilt with the range min..max (in data's own units, also for scaled data); data
// itself when it already has that range or its scaling has gain 0; nil for nil.
TComPtr<IJXData> DataWithRange(IJXData *data, double min, double max);
TComPtr<IJXData> DataWithBounds(IJXData *data, const TBounds &bounds);
// Bits of resolution of the unscaled samples: log2(max - min + 1) for ranged integer data
// (0 for an empty or reversed range), 8 per byte for other integers, 24 for Float32, 53
// for Float64, 1 for Booleans, 0 for every other type and for data without array.
double GetDataResolution(IJXData *data);
// The same bits for samples of element type `type`; `rawRange` is the codes' range (min, max)
// when the data is ranged (nullptr otherwise).
double CodeResolution(TJXVarType type, const std::pair<double, double> *rawRange);

// data's values * gain + offset in unit ("?" keeps the unit). Gain 1 and offset 0 give data
// itself when the unit does not change; a scaling that undoes a scaled view gives the view's
// plain data when the units agree. Otherwise the result is rebuilt over one gain/offset
// view of the raw array; nested data gets a scaled view over it. Nil for nil.
TComPtr<IJXData> ScaleData(IJXData *data, double gain, double offset, std::u16string_view unit);
// ScaleData with scaled's gain, offset and unit; data itself for nil scaled.
TComPtr<IJXData> ApplyScaling(IJXData *data, IJXDataScaled *scaled);
// The raw data under data: a scaled view's plain data, or data rebuilt over the source of
// its gain/offset array view (unit "?"). scaled is the scaling that gives data's values
// back (nil when there was none): ApplyScaling(GetUnscaledData(d, s), s) has d's values.
TComPtr<IJXData> GetUnscaledData(IJXData *data, TComPtr<IJXDataScaled> &scaled);
TComPtr<IJXData> GetUnscaledData(IJXData *data);
// False with both nil for nil data.
bool TryGetUnscaledData(IJXData *data, TComPtr<IJXData> &plain, TComPtr<IJXDataScaled> &scaled);
// Also requires plain's array.
bool TryGetUnscaledDataWithArray(IJXData *data,
                                 TComPtr<IJXData> &plain,
                                 TComPtr<IJXDataScaled> &scaled);
// TryGetUnscaledDataWithArray under the name the workers use.
inline bool
TryGetUnscaledArray(IJXData *data, TComPtr<IJXData> &plain, TComPtr<IJXDataScaled> &scaled)
{
    return TryGetUnscaledDataWithArray(data, plain, scaled);
}
// Raises EJXDInvalidData where TryGetUnscaledDataWithArray gives False.
bool GetUnscaledDataWithArray(IJXData *data,
                              TComPtr<IJXData> &plain,
                              TComPtr<IJXDataScaled> &scaled);
// A scaled view's plain data, the view, its gain and offset; for other data data itself,
// nil, 1 and 0.
TComPtr<IJXData>
GetDataScaling(IJXData *data, TComPtr<IJXDataScaled> &scaled, double &gain, double &offset);
TComPtr<IJXData> GetDataScalingEx(IJXData *data, double &gain, double &offset);
// False (plain nil) for nil data.
bool TryGetDataScaling(IJXData *data, TComPtr<IJXData> &plain, double &gain, double &offset);
bool TryGetDataScalingWithArray(IJXData *data,
                                TComPtr<IJXData> &plain,
                                double &gain,
                                double &offset);
// GetDataScaling and the unit of the values: the view's, else numeric data's, else "?".
TComPtr<IJXData> GetDataScalingAndUnit(
    IJXData *data, TComPtr<IJXDataScaled> &scaled, double &gain, double &offset, WideString &unit);
// For a scaled view: data := its plain data with the view's gain and offset, True.
// Otherwise gain 1, offset 0, False.
bool UnwrapScaling(TComPtr<IJXData> &data, double &gain, double &offset);

// The same reference or the same object.
bool SameObject(IInterface *a, IInterface *b);
// SameObject, or both assigned with gains and offsets equal to within 1e-12 relative (and
// at least 1e-12 absolute).
bool SameScaling(IJXDataScaled *a, IJXDataScaled *b);
// Same values on the same bases: same object; nil against the default linear base; or equal
// time stamps, same unit, same bases (recursively) and arrays equal where they overlap.
// Flags are not compared.
bool SameData(IJXData *a, IJXData *b);
// As SameData, but also equal flags, identical bases and equal arrays over equal bounds.
bool IdenticalData(IJXData *a, IJXData *b);

// Both arrays get count entries; pointers[i] points at datas[i].
void SetDataArrayLength(TIJXDataDynArray &datas, TIJXDataPtrDynArray &pointers, std::size_t count);
void SetArrayArrayLength(TIJXArrayDynArray &arrays,
                         TIJXArrayPtrDynArray &pointers,
                         std::size_t count);

} // namespace kelvara
