#include "processing/workers/TDataInSectionIterator.h"

#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "processing/workers/TBaseSections.h"
#include "signals/TJXDataDeque.h"

#include <algorithm>

namespace kelvara {

namespace {

// The raw element array under data and the scaling that gives data's values from it: a
// scaled view's plain array, or the source of a gain/offset array view (what
// GetUnscaledData unwraps, read without building the plain data object); bScaled tells
// whether there was a scaling. False when there is no such array.
// array holds data's own array on entry; bMaybeView is False when data is known to be no
// scaled view.
bool RawArrayOf(IJXData *data,
                bool bMaybeView,
                TComPtr<IArrayNew> &array,
                bool &bScaled,
                double &gain,
                double &offset)
{
    bScaled = false;
    TComPtr<IJXDataScaled> scaled =
        bMaybeView ? Query<IJXDataScaled>(data) : TComPtr<IJXDataScaled>();
    if (scaled) {
        TComPtr<IJXData> plain = scaled->GetPlainData();
        array = plain ? plain->GetArray() : TComPtr<IArrayNew>();
        bScaled = true;
        gain = scaled->GetGain();
        offset = scaled->GetOffset();
        return static_cast<bool>(array);
    }
    if (TComPtr<IArrayNewGainOffset> view = Query<IArrayNewGainOffset>(array)) {
        array = view->GetSource();
        bScaled = true;
        gain = view->GetGain();
        offset = view->GetOffset();
    }
    return static_cast<bool>(array);
}

} // namespace

TIndexRange SampleRangeIn(IJXData *data, IJXData *subBase)
{
    TIndexRange range;
    if (!subBase || !data->GetBase() || !GetIndexRangeIn(data, range, nullptr, /*bSpread=*/false)) {
        GetIndexRangeIn(data, range, subBase, /*bSpread=*/false);
        return range;
    }
    range.First = TranslateIndexToBaseEx(data, range.First, /*bFirst=*/true, subBase);
    range.Last = TranslateIndexToBaseEx(data, range.Last, /*bFirst=*/false, subBase);
    return range;
}

std::int64_t ClampSectionBoundToData(IJXData *data, std::int64_t index, IJXData *subBase, bool bLow)
{
    // ClampIndexToData lets an index element cover the positions up to the next one, as a
    // sample of continuous data does; the translation knows which kind the data is.
    const std::int64_t at = ClampIndexToData(data, index, subBase, bLow);
    if (!bLow && subBase && TranslateIndexToBaseEx(data, at, /*bFirst=*/false, subBase) < index) {
        return at + 1;
    }
    return at;
}

TDataInSectionIterator::TDataInSectionIterator(TJXDataDeque *dataInputs) noexcept
    : FDataInputs(dataInputs)
{}

TDataInSectionIterator::~TDataInSectionIterator()
{
    UnAccess();
}

void TDataInSectionIterator::FillInfo(TJXArrayInfo &info, IJXData *item)
{
    info.bRanged = false;
    if (TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(item)) {
        info.bRanged = true;
        info.RangeMin = ranged->GetMin();
        info.RangeMax = ranged->GetMax();
    }
    info.Gain = 1;
    info.Offset = 0;
    TComPtr<IJXDataScaled> view = Query<IJXDataScaled>(item);
    if (view) {
        info.Gain = view->GetGain();
        info.Offset = view->GetOffset();
        info.JXData = view->GetPlainData();
    } else {
        info.JXData = item;
    }
    // Held by the info from here on.
    IJXData *const block = info.JXData.Get();
    info.bOwnRangeKnown = false;
    // GetFirstIndexIn and GetLastIndexIn in one reading; a block of plain elements without
    // a base to translate through spans its array's indices.
    TComPtr<IArrayNew> array = block->GetArray();
    TIndexRange inSubBase;
    bool bIs32 = false;
    if (array && !IsIntegerSectionArray(array.Get(), bIs32)
        && !(FSubBase && block->GetBase())) {
        inSubBase = {array->GetLow(), array->GetHigh()};
        if (!FSubBase) {
            // The block's own indices are those of the sections, and its own range is the
            // one just read (what ClampToBlockSlow would read again).
            info.bOwnRangeKnown = true;
            info.bOwnIndices = true;
            info.OwnFirst = inSubBase.First;
            info.OwnLast = inSubBase.Last;
        }
    } else {
        inSubBase = SampleRangeIn(block, FSubBase.Get());
    }
    info.LowSubBase = inSubBase.First;
    info.HighSubBase = inSubBase.Last;

    bool bScaled = false;
    double gain = 1;
    double offset = 0;
    // The plain data of a view may be a view again.
    if (RawArrayOf(block, static_cast<bool>(view), array, bScaled, gain, offset)) {
        if (bScaled) {
            // The array view's scaling first, then the view's.
            const double outer = info.Gain;
            info.Gain = outer * gain;
            info.Offset = outer * offset + info.Offset;
        }
        info.DataAccess = array->GetAccessor();
        info.Data = info.DataAccess->GetDataPointer();
        info.ElementType = array->GetElementType();
        info.Low = array->GetLow();
        info.High = array->GetHigh();
    } else if (Supports<IJXDataNumeric>(block)) {
        info.Data = nullptr;
        info.ElementType = vtFloat64;
        TIndexRange range;
        GetIndexRangeIn(block, range, nullptr, /*bSpread=*/false);
        info.Low = range.First;
        info.High = range.Last;
    } else {
        throw EJXDUnsupportedData();
    }

    TComPtr<IJXData> base = block->GetBase();
    TComPtr<IArrayNew> baseArray = base ? base->GetArray() : TComPtr<IArrayNew>();
    // A computed base (a linear axis, possibly without end) has no elements to read; raw
    // access would make a stored copy of it.
    if (baseArray && !Supports<IArrayNewImplicit>(baseArray.Get())) {
        info.BaseAccess = baseArray->GetAccessor();
        info.Base = info.BaseAccess->GetDataPointer();
        info.BaseElementType = baseArray->GetElementType();
        info.BaseLow = baseArray->GetLow();
        info.BaseHigh = baseArray->GetHigh();
    } else {
        info.Base = nullptr;
        info.BaseElementType = vtUndefined;
        info.BaseLow = 0;
        info.BaseHigh = -1;
    }
}

void TDataInSectionIterator::Access()
{
    UnAccess();
    const std::int32_t count = FDataInputs->Count();
    FInfos.resize(static_cast<std::size_t>(count));
    FDataInputsSection = {0, -1};
    try {
        for (std::int32_t i = 0; i < count; ++i) {
            FillInfo(FInfos[static_cast<std::size_t>(i)], FDataInputs->PeekItem(i));
        }
        if (count > 0 && FFrontFrom != UnsetIndex) {
            TJXArrayInfo &front = FInfos.front();
            front.LowSubBase = MaxIndex(front.LowSubBase, FFrontFrom);
            // ClampIndexToData of the front block, through the range it keeps.
            FFrontLow = ClampToBlock(front, FFrontFrom, /*bLow=*/false);
        }
    } catch (...) {
        UnAccess();
        throw;
    }
}

void TDataInSectionIterator::UnAccess() noexcept
{
    // clear keeps the capacity for the next call.
    FInfos.clear();
    FCurrentInfo = nullptr;
    FDataInputsSection = {0, -1};
    FDataSection = {0, -1};
    FCurrentIndex = -1;
    FFrontLow = UnsetIndex;
}

std::int64_t
TDataInSectionIterator::ClampToBlockSlow(TJXArrayInfo &info, std::int64_t index, bool bLow)
{
    if (!info.bOwnRangeKnown) {
        info.bOwnIndices = !FSubBase || info.JXData->GetBase().Get() == FSubBase.Get();
        if (info.bOwnIndices) {
            TIndexRange range;
            GetIndexRangeIn(info.JXData.Get(), range, nullptr, /*bSpread=*/false);
            info.OwnFirst = range.First;
            info.OwnLast = range.Last;
        }
        info.bOwnRangeKnown = true;
    }
    if (!info.bOwnIndices) {
        return ClampSectionBoundToData(info.JXData.Get(), index, FSubBase.Get(), bLow);
    }
    // ClampIndexToData with the range read once.
    if (info.OwnLast < info.OwnFirst) {
        return bLow ? info.OwnFirst : info.OwnLast;
    }
    return std::clamp(index, info.OwnFirst, info.OwnLast);
}

void TDataInSectionIterator::SelectAnySection(const TSection64 &section)
{
    FSection.nBegin = section.nBegin;
    FSection.nEnd = section.nEnd;
    const auto n = static_cast<std::int32_t>(FInfos.size());
    const auto high = [this](std::int32_t i) {
        return FInfos[static_cast<std::size_t>(i)].HighSubBase;
    };
    const auto low = [this](std::int32_t i) {
        return FInfos[static_cast<std::size_t>(i)].LowSubBase;
    };

    bool found = false;
    std::int32_t b = 0;
    if (n > 0) {
        // Consecutive sections mostly begin in the block where the previous one ended.
        if (FDataInputsSection.nEnd >= 0 && FDataInputsSection.nEnd < n) {
            b = FDataInputsSection.nEnd;
            found = high(b) >= section.nBegin && (b == 0 || high(b - 1) < section.nBegin);
        } else {
            b = 0;
            found = high(0) >= section.nBegin;
        }
        if (!found) {
            std::int32_t lo = 0;
            std::int32_t hi = n - 1;
            while (lo < hi) {
                const std::int32_t mid = lo + (hi - lo) / 2;
                if (section.nBegin > high(mid)) {
                    lo = mid + 1;
                } else {
                    hi = mid;
                }
            }
            b = lo;
            found = high(b) >= section.nBegin;
        }
    }
    std::int32_t e = b;
    if (found) {
        bool endFound = section.nEnd >= low(b) && (b == n - 1 || section.nEnd < low(b + 1));
        if (!endFound) {
            std::int32_t lo = b + 1;
            std::int32_t hi = n - 1;
            while (lo < hi) {
                const std::int32_t mid = lo + (hi - lo + 1) / 2;
                if (section.nEnd < low(mid)) {
                    hi = mid - 1;
                } else {
                    lo = mid;
                }
            }
            e = hi;
            endFound = e >= b && section.nEnd >= low(e);
        }
        found = endFound;
    }
    if (found) {
        FDataInputsSection = {b, e};
        FDataSection.nBegin =
            ClampToBlock(FInfos[static_cast<std::size_t>(b)], section.nBegin, /*bLow=*/false);
        FDataSection.nEnd =
            ClampToBlock(FInfos[static_cast<std::size_t>(e)], section.nEnd, /*bLow=*/true);
        if (b == 0 && FFrontLow != UnsetIndex) {
            FDataSection.nBegin = MaxIndex(FDataSection.nBegin, FFrontLow);
        }
    } else {
        FDataInputsSection = EmptySection32;
        FDataSection = EmptySection64;
    }
    Rewind();
}

TComPtr<IJXData> TDataInSectionIterator::CurrentData() const
{
    return FDataInputs->GetItems(FCurrentIndex);
}

} // namespace kelvara
