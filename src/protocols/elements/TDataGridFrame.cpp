/*
 * Turns arrays of data elements into the rows, columns and cell texts of a grid and tells an
 * observer what changed. Add unpacks nested data and hands each plain block to AddPlain, which
 * picks or creates the translators (one column each), derives a position for each element and
 * appends rows or joins existing ones. Cells hold no text: a row points into pinned blocks, and
 * GetCellText finds the element and formats it on demand. Rows keep their place in FRows until
 * Clear, while FOrder holds the display order, so sorting rearranges indexes only. Shared rows are
 * found through FOrder while positions still increase, and through a hash table after that.
 */
#include "protocols/elements/TDataGridFrame.h"

#include "common/FieldReplace.h"
#include "common/QuickSortRoutines.h"
#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitRoutines.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXRecordFields.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/JXNestedData.h"
#include "platform/com/IRecordInfo.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "protocols/elements/ElementFields_p.h"
#include "protocols/elements/ElementTranslatorsRecord.h"
#include "protocols/elements/ElementTranslatorsStd.h"
#include "protocols/elements/TElementTranslatorClasses.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace kelvara {

// One accepted block whose elements cells show: the plain data, the scaled view it came
// through, and one raw-data access of its array that keeps the element memory in place
// until the block's rows go.
struct TDataGridBlock
{
    // The member order matters here: Array is declared before pData, nElementSize and ElementType,
    // so it is already set when their initializers call it. The access opened by GetDataPointer is
    // closed in the destructor.
    TDataGridBlock(TComPtr<IJXData> records,
                   TComPtr<IJXDataScaled> scaler,
                   TComPtr<IArrayNew> array)
        : Records(std::move(records))
        , Scaler(std::move(scaler))
        , Array(std::move(array))
        , pData(static_cast<const std::byte *>(Array->GetDataPointer()))
        , nElementSize(Array->GetElementSize())
        , ElementType(Array->GetElementType())
    {}
    // A copy would release the same data pointer a second time, so blocks live behind unique_ptr.
    // That also keeps their addresses fixed while FBlocks grows, which the raw Block pointers in
    // rows and parts depend on.
    TDataGridBlock(const TDataGridBlock &) = delete;
    TDataGridBlock &operator=(const TDataGridBlock &) = delete;
    ~TDataGridBlock() { Array->ReleaseDataPointer(); }

    // nElement counts from 0 at the start of the array, whatever its lower bound. Both factors are
    // widened before multiplying: element 600000000 of size 8 lies at byte 4800000000, which no
    // longer fits 32 bits.
    TElementInfo Element(std::uint32_t nElement) const noexcept
    {
        return {pData + static_cast<std::size_t>(nElement) * static_cast<std::size_t>(nElementSize),
                ElementType};
    }

    TComPtr<IJXData> Records;
    // Null when the data came without scaling; cell texts then come straight from the translator.
    TComPtr<IJXDataScaled> Scaler;
    TComPtr<IArrayNew> Array;
    const std::byte *pData;
    std::int32_t nElementSize;
    TJXVarType ElementType;
    // The translators serving the block, in class order: one cell each per row.
    std::vector<std::int32_t> Translators;
};

// The cells a block gives one row: those of its translators, on its element nElement.
struct TDataGridFrame::TRowPart
{
    // Not owned; the block lives in FBlocks until Clear.
    TDataGridBlock *Block = nullptr;
    std::uint32_t nElement = 0;
    // Index of the row's next part in FParts, or -1 at the end of the chain. An index stays valid
    // when FParts reallocates, which a pointer would not.
    std::int32_t nNext = -1;
};

// One row; its first block's cells are kept here, those of further blocks in the frame's
// part list (nMore, chained).
struct TDataGridRow
{
    // 0 when the row belongs to no single source, as for an empty line or a row that a second
    // element has joined.
    std::uint64_t uSourceId = 0;
    std::int64_t nTimeStamp = 0;
    double rBegin = 0;
    double rEnd = 0;
    // Null for a row without translator cells; in that case nElement has no meaning and nMore
    // stays -1.
    TDataGridBlock *Block = nullptr;
    std::uint32_t nElement = 0;
    std::int32_t nMore = -1;
};

namespace {

constexpr std::u16string_view SecondsUnitText = u"s";
constexpr std::uint32_t TextUnnamedSource = 0x10028A;

// The header texts of the internal columns (the row column's only in the popup menu).
constexpr std::array<std::uint32_t, 9> InternalColumnTextIDs{
    0x1001CF, 0x10003D, 0x1000AE, 0x1002B0, 0x1002B1, 0x100117, 0x100118, 0x1002B2, 0x1002B3};

// Doubles equal within max(1e-12, 1e-12 x the smaller magnitude); NaN after every number.
std::int32_t CompareValues(double a, double b) noexcept
{
    // The exact test comes first because two equal infinities would give NaN as their difference.
    // For finite values the tolerance grows with size: 0 and 5e-13 count as equal, and so do
    // 1000000 and 1000000.0000005, where it is 1e-6.
    if (a == b) {
        return 0;
    }
    const bool nanA = std::isnan(a);
    const bool nanB = std::isnan(b);
    if (nanA || nanB) {
        return nanA == nanB ? 0 : (nanA ? 1 : -1);
    }
    const double tolerance = std::max(1e-12, 1e-12 * std::min(std::fabs(a), std::fabs(b)));
    if (std::fabs(a - b) <= tolerance) {
        return 0;
    }
    return a < b ? -1 : 1;
}

// Needs nothing but operator<, so it also takes the pairs that Sort builds for absolute times.
template <class T>
std::int32_t CompareOrdered(T a, T b) noexcept
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Time stamp + position seconds in nanoseconds; False when that is no 64-bit number.
bool TryAbsoluteTime(std::int64_t nTimeStamp, double rPosition, std::int64_t &result) noexcept
{
    // A position of 1.5 s becomes 1500000000 ns. The negated comparison below also turns away NaN,
    // and its limit stays under the largest 64-bit integer, so the cast that follows is defined.
    const double nanoseconds = std::nearbyint(rPosition * 1e9);
    if (!(std::fabs(nanoseconds) < 9.2e18)) {
        return false;
    }
    return !__builtin_add_overflow(nTimeStamp, static_cast<std::int64_t>(nanoseconds), &result);
}

// FloatToStrSI(value, 6, 3, False) for any value: infinities and NaN as words, magnitudes
// below 1e-12 (which show as 0) as 0, so that no cell text raises. Ends with the blank and
// the prefix, for a unit to follow.
WideString SIText(double value)
{
    if (std::isnan(value)) {
        return u"NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? u"INF" : u"-INF";
    }
    return FloatToStrSI(std::fabs(value) < 1e-12 ? 0.0 : value, 6, 3, false);
}

WideString NumericCaption(const WideString &name, std::u16string_view unit)
{
    return name + u" [" + UnitToDisplayText(unit) + u"]";
}

// Element positions of an index or section structure, read from its raw memory.
struct TStructure
{
    // Index and Section read every kind other than the 32-bit one as 64-bit, so callers check with
    // IsIntegerIndex or IsIntegerSection first.
    TBaseStructType Kind = bstUnknown;
    TComPtr<IArrayNew> Array;
    std::int64_t nLow = 0;
    std::int64_t nHigh = -1;
    // Borrowed: valid only while the TArrayDataPointer that supplied it is alive.
    const std::byte *pData = nullptr;

    // i counts from 0 at the start of the memory, so callers subtract nLow from a position first.
    // Neither this nor Section checks bounds.
    std::int64_t Index(std::int64_t i) const noexcept
    {
        if (Kind == bstIndex32) {
            return reinterpret_cast<const std::int32_t *>(pData)[i];
        }
        return reinterpret_cast<const std::int64_t *>(pData)[i];
    }
    std::pair<std::int64_t, std::int64_t> Section(std::int64_t i) const noexcept
    {
        if (Kind == bstSection32) {
            const TSection32 &s = reinterpret_cast<const TSection32 *>(pData)[i];
            return {s.nBegin, s.nEnd};
        }
        const TSection64 &s = reinterpret_cast<const TSection64 *>(pData)[i];
        return {s.nBegin, s.nEnd};
    }
};

bool IsIntegerIndex(TBaseStructType kind) noexcept
{
    return kind == bstIndex32 || kind == bstIndex64;
}

bool IsIntegerSection(TBaseStructType kind) noexcept
{
    return kind == bstSection32 || kind == bstSection64;
}

// Means "not found" as a result and "empty" in a hash slot, so no real row may have this index.
constexpr std::uint32_t NoRow = 0xFFFFFFFF;

// A row's position, ordered by time stamp, then begin, then end (never NaN).
struct TPosition
{
    std::int64_t nTimeStamp;
    double rBegin;
    double rEnd;

    // Exact, without the tolerance of CompareValues: rows are joined only when stamp, begin and
    // end agree fully. A NaN would equal nothing and break the ordering, which is why such rows
    // are kept out of position lookups.
    bool operator==(const TPosition &o) const noexcept
    {
        return nTimeStamp == o.nTimeStamp && rBegin == o.rBegin && rEnd == o.rEnd;
    }
    bool operator<(const TPosition &o) const noexcept
    {
        if (nTimeStamp != o.nTimeStamp) {
            return nTimeStamp < o.nTimeStamp;
        }
        if (rBegin != o.rBegin) {
            return rBegin < o.rBegin;
        }
        return rEnd < o.rEnd;
    }
};

TPosition PositionOf(const TDataGridRow &row) noexcept
{
    return {row.nTimeStamp, row.rBegin, row.rEnd};
}

// Equal positions hash alike: +0.0 folds -0.0 into 0.0, which compares equal to it.
std::uint64_t PositionHash(std::int64_t nTimeStamp, double rBegin, double rEnd) noexcept
{
    std::uint64_t h = static_cast<std::uint64_t>(nTimeStamp) * 0x9E3779B97F4A7C15ULL;
    h ^= std::bit_cast<std::uint64_t>(rBegin + 0.0) * 0xBF58476D1CE4E5B9ULL;
    h ^= std::bit_cast<std::uint64_t>(rEnd + 0.0) * 0x94D049BB133111EBULL;
    // Multiplying carries bits only upward, and doubles such as 1.0 or 2.0 have nothing but zeros
    // in their low bits. Since the table picks slots by the low bits, the high ones are folded
    // down here; otherwise many round positions would land in the same slots.
    return h ^ (h >> 29) ^ (h >> 47);
}

} // namespace

TDataGridFrame::TDataGridFrame() = default;

TDataGridFrame::~TDataGridFrame()
{
    // Detached first so that Reset does not call back into an observer while the frame is going
    // away. OnDestroy runs last and sees a frame without rows or columns.
    FObserver = nullptr;
    Reset();
    if (OnDestroy) {
        OnDestroy(this);
    }
}

bool TDataGridFrame::Add(IJXData *aData, std::uint64_t uSourceId)
{
    if (!IsNestedData(aData)) {
        return AddPlain(aData, uSourceId);
    }
    TComPtr<IJXData> plain;
    TComPtr<IJXDataScaled> scaled;
    // Splits off the scaling of the whole nested array; the loop below applies it to each element,
    // so the inner data still arrives scaled.
    if (!TryGetUnscaledDataWithArray(aData, plain, scaled)) {
        return false;
    }
    const TComPtr<IArrayNew> array = plain->GetArray();
    const std::int32_t count = array->GetLength();
    TArrayDataPointer elements(array.Get());
    const auto *items = static_cast<const TComPtr<IJXData> *>(elements.Get());
    for (std::int32_t i = 0; i < count; ++i) {
        // Elements may be nested themselves, hence the recursion through Add. The first rejected
        // element ends the loop, but the rows of the elements before it stay. An empty nested
        // array counts as accepted.
        const TComPtr<IJXData> element = ApplyScaling(items[i].Get(), scaled.Get());
        if (!Add(element.Get(), uSourceId)) {
            return false;
        }
    }
    return true;
}

// Accepts one block without nesting. It returns false before touching any rows or columns if the
// source id is 0, if data, array or base is missing, or if the base unit differs from that of the
// rows already present.
bool TDataGridFrame::AddPlain(IJXData *aData, std::uint64_t uSourceId)
{
    TComPtr<IJXData> data(aData);
    TComPtr<IJXDataScaled> scaled;
    if (Supports<IJXDataScaled>(aData, scaled)) {
        data = scaled->GetPlainData();
    }
    // 0 is reserved: it marks shared rows and columns that are not bound to one source.
    if (uSourceId == 0 || !data) {
        return false;
    }
    const TComPtr<IArrayNew> array = data->GetArray();
    const TComPtr<IJXData> base = data->GetBase();
    if (!array || !base) {
        return false;
    }

    const WideString baseUnit = GetBaseUnit(data.Get());
    if (FRows.empty()) {
        if (FBaseUnit == UnknownUnitText) {
            FBaseUnit = baseUnit;
            // A linear root base makes positions show as values with SI prefixes; without one they
            // show as whole numbers. Unit and type must be set before AddInternalColumns, which
            // reads both to decide on the absolute time columns.
            FBaseType =
                Supports<IJXDataLinear>(GetRootBase(data.Get(), false).Get()) ? btValue : btIndex;
        }
        if (FColumns.empty()) {
            AddInternalColumns();
        }
    } else if (baseUnit != FBaseUnit) {
        // All rows share the begin and end columns, which are formatted with one unit, so a block
        // measured in another unit cannot be mixed in.
        return false;
    }

    // An array that itself holds indexes or sections supplies positions only. It gets no
    // translators, and its rows show just the internal columns.
    TBaseStructType ownKind = bstUnknown;
    const bool bIndexOrSectionArray = TryGetArrayBaseStructType(array.Get(), ownKind);
    // Done before looking at the length, so that an empty block creates its columns too.
    const std::vector<std::int32_t> serving =
        ServingTranslators(array.Get(), bIndexOrSectionArray, uSourceId);

    const std::int64_t nLow = array->GetLow();
    const std::int64_t nHigh = array->GetHigh();
    if (nHigh >= nLow) {
        const bool bHadRows = !FRows.empty();
        const std::int32_t nFirstNew = RowCount();
        // Index into FRows, not a display position; it is converted through FOrder before
        // scrolling.
        std::int32_t nLastTouched = -1; // row index of the last appended or joined row
        bool bJoined = false;

        TDataGridBlock *block = nullptr;
        // Without translators no cell would ever read the elements, so no block is kept and the
        // array is not pinned.
        if (!serving.empty()) {
            FBlocks.push_back(std::make_unique<TDataGridBlock>(data, scaled, array));
            block = FBlocks.back().get();
            block->Translators = serving;
        }
        const std::int64_t ts = GetTimeStampRecursive(data.Get());
        // With no linear root base, start 0 and delta 1 leave the stored indexes as they are. With
        // start 0.5 and delta 0.1, index 20 becomes position 2.5.
        double start = 0;
        double delta = 1;
        TComPtr<IJXDataLinear> linear;
        if (Supports<IJXDataLinear>(GetRootBase(data.Get(), false).Get(), linear)) {
            start = linear->GetStart();
            delta = linear->GetDelta();
        }
        // Positions come from the block's own array if it holds indexes or sections, otherwise
        // from the array of its base. If neither has such a structure, s.Array stays null and the
        // base is asked directly further down.
        TStructure s;
        if (bIndexOrSectionArray) {
            s.Kind = ownKind;
            s.Array = array;
        } else if (const TComPtr<IArrayNew> baseArray = base->GetArray()) {
            if (TryGetArrayBaseStructType(baseArray.Get(), s.Kind)) {
                s.Array = baseArray;
            }
        }
        // When this flag bit is set, an element on an index or linear base reaches to the begin of
        // the next one; when clear, it ends where it begins.
        const bool ranged = (base->GetFlags() & 1) != 0;

        // The k-th row of a position refers to the element at that position.
        auto appendRow = [&](std::int64_t p, double rBegin, double rEnd) {
            bool bAppended = false;
            const std::uint32_t row = AppendRow(uSourceId, ts, rBegin, rEnd, bAppended);
            if (block) {
                // Positions start at the array's lower bound, elements at 0: with nLow 5, position
                // 7 is element 2.
                AppendPart(row, block, static_cast<std::uint32_t>(p - nLow));
            }
            bJoined = bJoined || !bAppended;
            nLastTouched = static_cast<std::int32_t>(row);
        };
        // Called once after the loop rather than per row. New rows are reported as one range at
        // the end of the display order; joined rows may stand anywhere, so they trigger a general
        // refresh.
        auto notify = [&] {
            if (!FObserver) {
                return;
            }
            if (RowCount() > nFirstNew) {
                FObserver->RowsAppended(nFirstNew, RowCount() - nFirstNew);
            }
            if (bJoined) {
                FObserver->RowsChanged();
            }
        };

        try {
            if (s.Array && (IsIntegerSection(s.Kind) || IsIntegerIndex(s.Kind))) {
                // Keeps the structure's memory accessible while the loops below read through
                // s.pData.
                TArrayDataPointer structure(s.Array.Get());
                s.pData = structure.Bytes();
                s.nLow = s.Array->GetLow();
                s.nHigh = s.Array->GetHigh();
                // Only positions present in both the data and the structure give rows; this is the
                // lower end of that overlap.
                const std::int64_t first = std::max(nLow, s.nLow);
                if (IsIntegerSection(s.Kind)) {
                    const std::int64_t last = std::min(nHigh, s.nHigh);
                    for (std::int64_t p = first; p <= last && p >= first; ++p) {
                        const auto [b, e] = s.Section(p - s.nLow);
                        appendRow(p,
                                  start + static_cast<double>(b) * delta,
                                  start + static_cast<double>(e) * delta);
                    }
                } else if (s.nHigh >= s.nLow) {
                    // Each row here reads its own index and the next one, so the loop stops one
                    // short of the structure's last index. With indexes 2, 5, 9, 12, three
                    // elements, start 0 and delta 0.1, a ranged base gives 0.2 to 0.5, 0.5 to 0.9
                    // and 0.9 to 1.2.
                    const std::int64_t last = std::min(nHigh, s.nHigh - 1);
                    for (std::int64_t p = first; p <= last && p >= first; ++p) {
                        const std::int64_t i = p - s.nLow;
                        const double b = start + static_cast<double>(s.Index(i)) * delta;
                        const double e =
                            ranged ? start + static_cast<double>(s.Index(i + 1)) * delta : b;
                        appendRow(p, b, e);
                    }
                    // When the structure ends together with the data, the last element has no
                    // following index to end at, so it gets a row of zero length. Indexes 2, 5, 9
                    // for three elements with delta 0.1 end with a row from 0.9 to 0.9.
                    if (s.nHigh == nHigh) {
                        const double b =
                            start + static_cast<double>(s.Index(nHigh - s.nLow)) * delta;
                        appendRow(nHigh, b, b);
                    }
                }
            } else {
                TComPtr<IJXDataLinear> ownLinear;
                TComPtr<IJXDataNumeric> numeric;
                if (Supports<IJXDataLinear>(base.Get(), ownLinear)) {
                    const double ownStart = ownLinear->GetStart();
                    const double ownDelta = ownLinear->GetDelta();
                    // The position itself is scaled, not its distance from nLow: with start 10 and
                    // delta 2, position 3 begins at 16 and, if ranged, ends at 18.
                    for (std::int64_t p = nLow; p <= nHigh && p >= nLow; ++p) {
                        const double b = ownStart + static_cast<double>(p) * ownDelta;
                        appendRow(
                            p, b, ranged ? ownStart + static_cast<double>(p + 1) * ownDelta : b);
                    }
                } else if (Supports<IJXDataNumeric>(base.Get(), numeric)) {
                    // A base without a value after the last position ends that row at its
                    // begin.
                    const TComPtr<IArrayNew> values = base->GetArray();
                    // A base without an array gets an upper bound below the first position, so the
                    // test in the loop fails for each row and no value past the end is requested.
                    const std::int64_t valuesHigh = values ? values->GetHigh() : nLow - 1;
                    for (std::int64_t p = nLow; p <= nHigh && p >= nLow; ++p) {
                        const double b = numeric->GetValue(p);
                        appendRow(p, b, p < valuesHigh ? numeric->GetValue(p + 1) : b);
                    }
                } else {
                    // The base offers no numbers, so the elements still get rows, but at position
                    // 0.
                    for (std::int64_t p = nLow; p <= nHigh && p >= nLow; ++p) {
                        appendRow(p, 0, 0);
                    }
                }
            }
        } catch (...) {
            // Rows appended before the failure stay in the frame, so the observer has to hear of
            // them before the exception goes on; otherwise its row count would differ from the
            // frame's.
            notify();
            throw;
        }
        notify();
        if (FObserver) {
            // Column widths are fitted only for the first rows, so later blocks do not undo widths
            // set since.
            if (!bHadRows) {
                FObserver->FitColumns();
            }
            if (FAutoScroll && nLastTouched >= 0) {
                // New rows go to the end of the display order, but a joined row can be anywhere in
                // it, so its display position has to be searched.
                const auto it = std::find(
                    FOrder.begin(), FOrder.end(), static_cast<std::uint32_t>(nLastTouched));
                FObserver->ScrollToRow(static_cast<std::int32_t>(it - FOrder.begin()));
            }
        }
    }

    // The unit of the scaled view takes precedence, because cell texts show scaled values. An
    // unknown unit leaves the captions alone.
    const WideString unit = scaled ? scaled->GetUnit() : GetDataUnit(data.Get());
    if (unit != UnknownUnitText) {
        UpdateNumericUnits(serving, unit, uSourceId);
    }
    return true;
}

// Returns the indexes of the translators that give the block its cells, in class order. Existing
// translators are reused if they match and serve this source; missing ones are created, and each
// adds a column. An index or section array gets an empty list.
std::vector<std::int32_t> TDataGridFrame::ServingTranslators(IArrayNew *array,
                                                             bool bIndexOrSectionArray,
                                                             std::uint64_t uSourceId)
{
    TCustomElementTranslatorClassDynArray classes;
    if (!bIndexOrSectionArray) {
        classes = ElementTranslatorClasses().GetTranslatorClasses(array);
    }
    // -1 marks a class for which no existing translator was found; the last loop fills those in.
    std::vector<std::int32_t> serving(classes.size(), -1);
    for (std::size_t c = 0; c < classes.size(); ++c) {
        for (std::size_t t = 0; t < FTranslators.size(); ++t) {
            const TTranslatorData &entry = FTranslators[t];
            if (entry.Translator->GetClassGUID() == classes[c].ClassGUID
                && entry.Serves(uSourceId)) {
                serving[c] = static_cast<std::int32_t>(t);
                break;
            }
        }
    }

    // Records with no translator class of their own are shown with one column per field.
    if (classes.empty() && array->GetElementType() == vtRecord) {
        const TComPtr<IRecordInfo> recordInfo = array->GetRecordInfo();
        const std::vector<WideString> fields =
            recordInfo ? GetFieldNames(*recordInfo) : std::vector<WideString>{};
        // A record without readable fields leads to no block, so its rows carry no cells.
        if (fields.empty()) {
            return serving;
        }
        for (std::size_t t = 0; t < FTranslators.size() && serving.size() < fields.size(); ++t) {
            const TTranslatorData &entry = FTranslators[t];
            const auto *record =
                dynamic_cast<const TElementTranslatorRecord *>(entry.Translator.get());
            // Field translators fit only the very same record description, so the object itself is
            // compared, not its contents.
            if (record && record->RecordInfo() == recordInfo.Get() && entry.Serves(uSourceId)) {
                serving.push_back(static_cast<std::int32_t>(t));
            }
        }
        // Columns are created only when none could be reused. They stay bound to no source, as
        // AddTranslator leaves them.
        if (serving.empty()) {
            for (const WideString &field : fields) {
                auto translator = std::make_unique<TElementTranslatorRecord>();
                translator->SetRecordInfo(recordInfo.Get());
                translator->SetFieldName(field);
                serving.push_back(AddTranslator(std::move(translator)));
            }
        }
        return serving;
    }

    for (std::size_t c = 0; c < classes.size(); ++c) {
        if (serving[c] >= 0) {
            continue;
        }
        const std::int32_t index = AddTranslator(classes[c].Create());
        serving[c] = index;
        // Taken only after AddTranslator has returned, because that call may reallocate
        // FTranslators and would leave an earlier reference dangling.
        TTranslatorData &entry = FTranslators[static_cast<std::size_t>(index)];
        // In common-columns mode one column serves blocks of several sources. Otherwise the column
        // belongs to this source, whose name, if known, goes into a numeric column's caption.
        entry.uSourceId = FMode == dgmCommonColumns ? 0 : uSourceId;
        if (entry.uSourceId != 0) {
            const WideString name = GetSourceName(uSourceId);
            if (!name.empty()) {
                SetNumericCaption(index, name);
            }
        }
    }
    return serving;
}

void TDataGridFrame::UpdateNumericUnits(const std::vector<std::int32_t> &serving,
                                        const WideString &unit,
                                        std::uint64_t uSourceId)
{
    for (const std::int32_t index : serving) {
        const TTranslatorData &entry = FTranslators[static_cast<std::size_t>(index)];
        auto *numeric = dynamic_cast<TElementTranslatorNumeric *>(entry.Translator.get());
        // Unbound columns may show values of several sources, so one block's unit must not replace
        // theirs. Comparing the units first saves a caption update and an observer call for every
        // further block with the same unit.
        if (numeric && entry.uSourceId != 0 && numeric->Unit_() != unit) {
            numeric->SetUnit_(unit);
            SetNumericCaption(index, GetSourceName(uSourceId));
        }
    }
}

// Sets caption and hint to the name followed by the unit in brackets. Does nothing for a
// translator that is not numeric or has no column, so callers need not check. The popup caption
// keeps its first text.
void TDataGridFrame::SetNumericCaption(std::int32_t nTranslatorIndex, const WideString &name)
{
    const auto *numeric = dynamic_cast<const TElementTranslatorNumeric *>(
        FTranslators[static_cast<std::size_t>(nTranslatorIndex)].Translator.get());
    const std::int32_t column = ColumnOfTranslator(nTranslatorIndex);
    if (!numeric || column < 0) {
        return;
    }
    TDataGridColumn &c = FColumns[static_cast<std::size_t>(column)];
    c.Caption = NumericCaption(name, numeric->Unit_());
    c.Hint = c.Caption;
    if (FObserver) {
        FObserver->ColumnChanged(column);
    }
}

// Expects a real translator index: internal columns carry -1 in the map, so passing -1 would
// return one of those instead of "none".
std::int32_t TDataGridFrame::ColumnOfTranslator(std::int32_t nTranslatorIndex) const noexcept
{
    for (std::size_t i = 0; i < FColumnToTranslatorMap.size(); ++i) {
        if (FColumnToTranslatorMap[i].nTranslatorIndex == nTranslatorIndex) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void TDataGridFrame::AddInternalColumns()
{
    TInternalColumns allowed = FAllowedInternalColumns;
    // Absolute times add the position to the time stamp as seconds, which makes sense only if
    // positions are values in seconds.
    if (!(FBaseUnit == SecondsUnitText && FBaseType == btValue)) {
        allowed.Exclude(icBeginTimeAbsolute).Exclude(icEndTimeAbsolute);
    }
    const std::int32_t first = ColumnCount();
    // i serves both as the column's enum value and as the place of its header text, so the text
    // table must keep the order of TInternalColumn.
    for (std::uint8_t i = 0; i < InternalColumnTextIDs.size(); ++i) {
        const auto c = static_cast<TInternalColumn>(i);
        if (!allowed.Contains(c)) {
            continue;
        }
        TDataGridColumn column;
        column.PopupCaption = UITexts.GetItem(InternalColumnTextIDs[i]);
        // Row numbers follow the display order, so clicking this header would have nothing to sort
        // by. Its header stays blank, and the name appears in the popup menu only.
        if (c == icRow) {
            column.Alignment = TAlignment::taCenter;
            column.Clickable = false;
            column.Draggable = false;
        } else {
            column.Caption = column.PopupCaption;
            column.Hint = column.PopupCaption;
        }
        // A negative translator index marks an internal column, and the second field says which
        // one. FColumns and this map share their indexing, so each new column must be added to
        // both.
        FColumnToTranslatorMap.push_back({-1, i});
        FColumns.push_back(std::move(column));
        FColumnOrder.push_back(ColumnCount() - 1);
    }
    if (FObserver && ColumnCount() > first) {
        FObserver->ColumnsAppended(first, ColumnCount() - first);
    }
}

// Takes ownership of the translator, appends its column and returns the translator's index, which
// differs from the column index because internal columns have no translator. The new entry is
// bound to no source; the caller binds it if needed.
std::int32_t TDataGridFrame::AddTranslator(std::unique_ptr<TCustomElementTranslator> translator)
{
    const auto index = static_cast<std::int32_t>(FTranslators.size());
    TDataGridColumn column;
    // Everything the column needs is read before the translator is moved into the list below.
    column.Caption = translator->Caption();
    column.Hint = column.Caption;
    column.PopupCaption = column.Caption;
    column.Alignment = translator->Alignment();
    column.Visible = translator->Visible();
    FTranslators.push_back({std::move(translator), 0, std::nullopt});
    FColumnToTranslatorMap.push_back({index, 0});
    FColumns.push_back(std::move(column));
    FColumnOrder.push_back(ColumnCount() - 1);
    // The observer is told last, when all lists already agree, so it can ask for the new column at
    // once.
    if (FObserver) {
        FObserver->ColumnsAppended(ColumnCount() - 1, 1);
    }
    return index;
}

std::uint32_t TDataGridFrame::AppendRow(
    std::uint64_t uSourceId, std::int64_t nTimeStamp, double rBegin, double rEnd, bool &bAppended)
{
    // Rows are joined in common-rows mode only. A position with NaN equals nothing, so it always
    // gets a row of its own.
    if (FMode == dgmCommonRows && !std::isnan(rBegin) && !std::isnan(rEnd)) {
        const std::uint32_t found = FindSharedRow(nTimeStamp, rBegin, rEnd);
        if (found != NoRow) {
            // A joined row no longer stands for one source, so its source cell becomes empty.
            FRows[found].uSourceId = 0;
            bAppended = false;
            return found;
        }
    }
    bAppended = true;
    return NewRow(uSourceId, nTimeStamp, rBegin, rEnd);
}

// Returns the FRows index of the row at exactly this position, or NoRow. Neither begin nor end may
// be NaN.
std::uint32_t TDataGridFrame::FindSharedRow(std::int64_t nTimeStamp, double rBegin, double rEnd)
{
    if (!FPositionsOrdered) {
        // The table is built at the first lookup that needs it, since frames whose rows stay
        // ordered never do.
        if (!FRowIndexValid) {
            RebuildRowIndex();
        }
        return FindRow(nTimeStamp, rBegin, rEnd, PositionHash(nTimeStamp, rBegin, rEnd));
    }
    // The rows stand in increasing order of their (unique) positions: a stream that goes on
    // after the last row has no shared row; one that follows the last shared row finds it
    // next to it; anything else is a binary search.
    const TPosition position{nTimeStamp, rBegin, rEnd};
    if (FOrder.empty() || PositionOf(FRows[FOrder.back()]) < position) {
        return NoRow;
    }
    // For a second block with the same 1000 positions, the cursor stands at row 999 after the
    // first block. The first lookup therefore needs the binary search and sets the cursor to 0;
    // the others each find their row one step further on.
    const std::size_t next = FSharedCursor + 1;
    if (next < FOrder.size() && PositionOf(FRows[FOrder[next]]) == position) {
        FSharedCursor = next;
        return FOrder[next];
    }
    const auto it = std::lower_bound(
        FOrder.begin(), FOrder.end(), position, [this](std::uint32_t row, const TPosition &p) {
            return PositionOf(FRows[row]) < p;
        });
    if (it == FOrder.end() || !(PositionOf(FRows[*it]) == position)) {
        return NoRow;
    }
    FSharedCursor = static_cast<std::size_t>(it - FOrder.begin());
    return *it;
}

std::uint32_t
TDataGridFrame::NewRow(std::uint64_t uSourceId, std::int64_t nTimeStamp, double rBegin, double rEnd)
{
    const bool bKeyed = !std::isnan(rBegin) && !std::isnan(rEnd);
    const TPosition position{nTimeStamp, rBegin, rEnd};
    // Once a row breaks the increasing order, the flag stays false until Clear, because the
    // lookups in FOrder need the whole list ordered. An equal position breaks it too, since
    // positions must be unique.
    FPositionsOrdered = FPositionsOrdered && bKeyed
                        && (FOrder.empty() || PositionOf(FRows[FOrder.back()]) < position);
    const auto index = static_cast<std::uint32_t>(FRows.size());
    TDataGridRow row;
    row.uSourceId = uSourceId;
    row.nTimeStamp = nTimeStamp;
    row.rBegin = rBegin;
    row.rEnd = rEnd;
    FRows.push_back(row);
    FOrder.push_back(index);
    FSharedCursor = FOrder.size() - 1;
    // While rows are ordered the table is not kept up to date, so it counts as stale and is
    // rebuilt when first needed. Once it is valid, new rows are entered one by one.
    if (FPositionsOrdered) {
        FRowIndexValid = false;
    } else if (FRowIndexValid && bKeyed) {
        const std::uint64_t hash = PositionHash(nTimeStamp, rBegin, rEnd);
        // With several rows at one position, the one entered first keeps the slot and is the one
        // later elements join.
        if (FindRow(nTimeStamp, rBegin, rEnd, hash) == NoRow) {
            IndexRow(index, hash);
        }
    }
    return index;
}

void TDataGridFrame::RebuildRowIndex()
{
    std::size_t slots = 64;
    // Doubling from 64 keeps the size a power of two, which the masks rely on, and leaves at least
    // half the slots empty: 100 rows get 256 slots.
    while (slots < 2 * (FRows.size() + 1)) {
        slots *= 2;
    }
    FRowSlots.assign(slots, TRowSlot{});
    FRowSlotsUsed = 0;
    // Walks the display order, so among rows at the same position the one shown first is entered.
    for (const std::uint32_t index : FOrder) {
        const TDataGridRow &row = FRows[index];
        if (!std::isnan(row.rBegin) && !std::isnan(row.rEnd)) {
            const std::uint64_t hash = PositionHash(row.nTimeStamp, row.rBegin, row.rEnd);
            if (FindRow(row.nTimeStamp, row.rBegin, row.rEnd, hash) == NoRow) {
                IndexRow(index, hash);
            }
        }
    }
    FRowIndexValid = true;
}

// Linear probing: starts at the hash's slot and goes on, wrapping around, until the row or an
// empty slot turns up. The table must not be empty, and it must have a free slot or the loop would
// not end; IndexRow and RebuildRowIndex see to that.
std::uint32_t TDataGridFrame::FindRow(std::int64_t nTimeStamp,
                                      double rBegin,
                                      double rEnd,
                                      std::uint64_t hash) const
{
    const std::size_t mask = FRowSlots.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const TRowSlot &slot = FRowSlots[i];
        if (slot.nRow == NoRow) {
            return NoRow;
        }
        // Comparing the stored low 32 hash bits first avoids reading the row for most slots of
        // other positions. Equal bits prove nothing, so the position itself decides.
        if (slot.nHash == tag) {
            const TDataGridRow &row = FRows[slot.nRow];
            if (row.nTimeStamp == nTimeStamp && row.rBegin == rBegin && row.rEnd == rEnd) {
                return slot.nRow;
            }
        }
    }
}

// Enters a row without looking for an equal one, so callers check with FindRow first. It needs a
// table that is already allocated.
void TDataGridFrame::IndexRow(std::uint32_t nRow, std::uint64_t hash)
{
    auto place = [this](TRowSlot slot) {
        const std::size_t mask = FRowSlots.size() - 1;
        std::size_t i = slot.nHash & mask;
        while (FRowSlots[i].nRow != NoRow) {
            i = (i + 1) & mask;
        }
        FRowSlots[i] = slot;
    };
    // Grows before more than half the slots are in use: a table of 64 takes 32 rows, and the 33rd
    // doubles it to 128. Old slots are placed anew because the mask has changed; their stored hash
    // bits suffice, so no position is hashed again.
    if (2 * (FRowSlotsUsed + 1) > FRowSlots.size()) {
        std::vector<TRowSlot> old(2 * FRowSlots.size());
        old.swap(FRowSlots);
        for (const TRowSlot &slot : old) {
            if (slot.nRow != NoRow) {
                place(slot);
            }
        }
    }
    place({nRow, static_cast<std::uint32_t>(hash)});
    ++FRowSlotsUsed;
}

void TDataGridFrame::AppendPart(std::uint32_t nRow, TDataGridBlock *block, std::uint32_t nElement)
{
    TDataGridRow &row = FRows[nRow];
    // Most rows have cells from one block, which is kept in the row itself; only further blocks
    // cost an entry in FParts.
    if (!row.Block) {
        row.Block = block;
        row.nElement = nElement;
        return;
    }
    const auto part = static_cast<std::int32_t>(FParts.size());
    FParts.push_back({block, nElement, -1});
    if (row.nMore < 0) {
        row.nMore = part;
        return;
    }
    std::int32_t last = row.nMore;
    // New parts go to the end of the chain, so FindCell meets the blocks in the order they were
    // added.
    while (FParts[static_cast<std::size_t>(last)].nNext >= 0) {
        last = FParts[static_cast<std::size_t>(last)].nNext;
    }
    FParts[static_cast<std::size_t>(last)].nNext = part;
}

// The row has no block, so its translator cells are empty. Going through NewRow keeps the order
// flag and the hash table in step with it.
void TDataGridFrame::AddEmptyLine()
{
    NewRow(0, 0, 0, 0);
    if (FObserver) {
        FObserver->RowsAppended(RowCount() - 1, 1);
    }
}

// Gives the translators waiting under this token their final source id. Several columns may wait
// for the same token, so the whole list is searched; entries without a token never match.
void TDataGridFrame::ChangeSourceId(std::uint32_t token, std::uint64_t uNewSourceId)
{
    for (TTranslatorData &entry : FTranslators) {
        if (entry.PendingToken == token) {
            entry.PendingToken.reset();
            entry.uSourceId = uNewSourceId;
        }
    }
    if (FObserver) {
        FObserver->RowsChanged();
    }
}

WideString TDataGridFrame::GetSourceName(std::uint64_t uSourceId) const
{
    for (const auto &[id, name] : FSourceNames) {
        if (id == uSourceId) {
            return name;
        }
    }
    return {};
}

// Stores the source's name, or forgets it when the name is empty. Names are kept apart from rows
// and columns, so they may be set before any data arrives and survive Clear and Reset.
void TDataGridFrame::SetSourceName(std::uint64_t uSourceId, const WideString &wsSourceName)
{
    const auto it = std::find_if(FSourceNames.begin(), FSourceNames.end(), [&](const auto &pair) {
        return pair.first == uSourceId;
    });
    if (it == FSourceNames.end()) {
        if (!wsSourceName.empty()) {
            FSourceNames.emplace_back(uSourceId, wsSourceName);
        }
    } else if (!wsSourceName.empty()) {
        it->second = wsSourceName;
    } else {
        FSourceNames.erase(it);
    }
    if (FObserver && ColumnCount() > 1 && FColumns[1].Visible) {
        FObserver->RowsChanged();
    }
    // Captions need some text even when the name has been removed, whereas the source cells then
    // show nothing.
    const WideString name =
        wsSourceName.empty() ? UITexts.GetItem(TextUnnamedSource) : wsSourceName;
    for (std::size_t t = 0; t < FTranslators.size(); ++t) {
        // An entry still waiting for its source id is skipped, because the id it holds is not
        // final.
        if (FTranslators[t].uSourceId == uSourceId && !FTranslators[t].PendingToken
            && dynamic_cast<const TElementTranslatorNumeric *>(FTranslators[t].Translator.get())) {
            SetNumericCaption(static_cast<std::int32_t>(t), name);
        }
    }
}

// Drops the rows and releases the element memory, but keeps columns, translators and the chosen
// sort column, so that further data fills the same grid.
void TDataGridFrame::Clear()
{
    FOrder.clear();
    FRows.clear();
    FParts.clear();
    // Destroying the blocks ends their array accesses. Rows and parts point into them, so these
    // lists must always be emptied together.
    FBlocks.clear();
    FRowSlots.clear();
    FRowSlotsUsed = 0;
    FRowIndexValid = false;
    // An empty list is ordered by definition, so the quick lookups through FOrder work again even
    // after an earlier sort.
    FPositionsOrdered = true;
    FSharedCursor = 0;
    if (FObserver) {
        FObserver->RowsCleared();
    }
}

void TDataGridFrame::Reset()
{
    // Rows go first, so the observer never sees rows without their columns. With the columns gone,
    // SetMode accepts a new mode again.
    Clear();
    FColumns.clear();
    FColumnOrder.clear();
    FColumnToTranslatorMap.clear();
    FTranslators.clear();
    FSortColumn = -1;
    if (FObserver) {
        FObserver->ColumnsCleared();
    }
}

// Throws on a bad index, unlike the other column methods, because a reference leaves no way to
// report "none".
const TDataGridColumn &TDataGridFrame::Column(std::int32_t nColumnIndex) const
{
    if (nColumnIndex < 0 || nColumnIndex >= ColumnCount()) {
        throw std::out_of_range("data grid column");
    }
    return FColumns[static_cast<std::size_t>(nColumnIndex)];
}

bool TDataGridFrame::GetColumnVisible(std::int32_t nColumnIndex) const
{
    return nColumnIndex >= 0 && nColumnIndex < ColumnCount()
           && FColumns[static_cast<std::size_t>(nColumnIndex)].Visible;
}

void TDataGridFrame::SetColumnVisible(std::int32_t nColumnIndex, bool bVisible)
{
    if (nColumnIndex < 0 || nColumnIndex >= ColumnCount()) {
        return;
    }
    FColumns[static_cast<std::size_t>(nColumnIndex)].Visible = bVisible;
    if (FObserver) {
        FObserver->ColumnChanged(nColumnIndex);
    }
}

// nFrom and nTo are display positions, not column indexes; only FColumnOrder changes. Moving 0 to
// 2 turns 0, 1, 2, 3 into 1, 2, 0, 3, and moving 3 to 1 turns it into 0, 3, 1, 2. The observer is
// not told.
void TDataGridFrame::MoveColumn(std::int32_t nFrom, std::int32_t nTo)
{
    const std::int32_t count = ColumnCount();
    if (nFrom < 0 || nFrom >= count || nTo < 0 || nTo >= count || nFrom == nTo) {
        return;
    }
    const auto from = FColumnOrder.begin() + nFrom;
    const auto to = FColumnOrder.begin() + nTo;
    if (nFrom < nTo) {
        std::rotate(from, from + 1, to + 1);
    } else {
        std::rotate(to, from, from + 1);
    }
}

// nRow is a display position. The result is 0 for a position out of range as well as for a row
// without a single source.
std::uint64_t TDataGridFrame::GetRowSourceId(std::int32_t nRow) const
{
    if (nRow < 0 || nRow >= RowCount()) {
        return 0;
    }
    return FRows[FOrder[static_cast<std::size_t>(nRow)]].uSourceId;
}

// Looks through the row's own block, then its chained parts, for the first one this translator
// serves. If none does, it returns false and leaves the cell as it was.
bool TDataGridFrame::FindCell(const TDataGridRow &row,
                              std::int32_t nTranslatorIndex,
                              TCellRef &cell) const
{
    const TDataGridBlock *block = row.Block;
    std::uint32_t nElement = row.nElement;
    std::int32_t next = row.nMore;
    while (block) {
        for (const std::int32_t t : block->Translators) {
            if (t == nTranslatorIndex) {
                cell.Block = block;
                cell.Info = block->Element(nElement);
                return true;
            }
        }
        if (next < 0) {
            break;
        }
        const TRowPart &part = FParts[static_cast<std::size_t>(next)];
        block = part.Block;
        nElement = part.nElement;
        next = part.nNext;
    }
    return false;
}

WideString TDataGridFrame::GetCellText(std::int32_t nRow, std::int32_t nColumnIndex) const
{
    if (nRow < 0 || nRow >= RowCount() || nColumnIndex < 0 || nColumnIndex >= ColumnCount()) {
        return {};
    }
    // nRow is where the row is shown; FOrder turns it into the index of the row itself.
    const TDataGridRow &row = FRows[FOrder[static_cast<std::size_t>(nRow)]];
    const TColumnFunction &function =
        FColumnToTranslatorMap[static_cast<std::size_t>(nColumnIndex)];
    if (function.nTranslatorIndex < 0) {
        return GetInternalColumnText(static_cast<TInternalColumn>(function.nFieldIndex), row, nRow);
    }
    TCellRef cell;
    if (!FindCell(row, function.nTranslatorIndex, cell)) {
        return {};
    }
    return GetTranslatorCellText(
        *FTranslators[static_cast<std::size_t>(function.nTranslatorIndex)].Translator, cell);
}

WideString TDataGridFrame::GetTranslatorCellText(TCustomElementTranslator &translator,
                                                 const TCellRef &cell) const
{
    WideString text;
    if (cell.Block->Scaler) {
        const double v = translator.GetValue(&cell.Info);
        // NaN means there is no number to scale, and the translator's own string is used instead.
        // Otherwise a raw value of 200 with gain 0.01 and offset -1 shows as 1. The unit is not
        // part of the text, so the blank left for it is cut off.
        if (!std::isnan(v)) {
            text = detail::WithoutTrailingBlank(
                SIText(v * cell.Block->Scaler->GetGain() + cell.Block->Scaler->GetOffset()));
        }
    }
    if (text.empty()) {
        text = translator.GetString(&cell.Info);
    }
    return text;
}

WideString TDataGridFrame::GetInternalColumnText(TInternalColumn column,
                                                 const TDataGridRow &row,
                                                 std::int32_t nRow) const
{
    const double difference = row.rEnd - row.rBegin;
    switch (column) {
    case icRow:
        // Counts display positions, so the numbers still run from 1 downwards after sorting.
        return IntToStr(nRow + 1);
    case icSource:
        return row.uSourceId == 0 ? WideString() : GetSourceName(row.uSourceId);
    case icTimeStamp:
        return FormatTimeStamp(row.nTimeStamp);
    case icBegin:
        return FormatBaseValue(row.rBegin, FBaseUnit);
    case icEnd:
        return FormatBaseValue(row.rEnd, FBaseUnit);
    case icDifference:
        return FormatBaseValue(difference, FBaseUnit);
    case icOneDivDifference:
        // A zero length has no reciprocal, so it shows a dash rather than infinity.
        if (difference == 0) {
            return u"-";
        }
        return FormatBaseValue(1 / difference, UnitReciprocal(FBaseUnit, true));
    case icBeginTimeAbsolute:
    case icEndTimeAbsolute: {
        std::int64_t nanoseconds = 0;
        // Without a time stamp a position has no absolute time, and a sum beyond 64 bits cannot be
        // shown as one.
        if (row.nTimeStamp == 0
            || !TryAbsoluteTime(row.nTimeStamp,
                                column == icBeginTimeAbsolute ? row.rBegin : row.rEnd,
                                nanoseconds)) {
            return u"-";
        }
        return FormatTimeStamp(nanoseconds);
    }
    }
    return {};
}

WideString TDataGridFrame::FormatBaseValue(double value, std::u16string_view unit) const
{
    WideString text;
    // Index positions show as whole numbers. The negated test sends NaN, infinities and values too
    // large for a 64-bit integer to SIText, which handles them all.
    if (FBaseType == btValue || !(std::fabs(value) < 9.2e18)) {
        text = SIText(value);
    } else {
        text = IntToStr(static_cast<std::int64_t>(std::nearbyint(value)));
    }
    // The unit directly follows the blank and SI prefix. With an empty unit and no prefix, the
    // blank would be left over at the end, so it is removed.
    return detail::WithoutTrailingBlank(text + UnitToDisplayText(unit));
}

WideString TDataGridFrame::FormatTimeStamp(std::int64_t value) const
{
    try {
        return UnixNanosecondsToStr(value);
    } catch (const EConvertError &) {
        // A stamp outside the calendar's dates shows as unknown.
        return u"-";
    }
}

void TDataGridFrame::HeaderClick(std::int32_t nColumnIndex)
{
    if (nColumnIndex < 0 || nColumnIndex >= ColumnCount()
        || !FColumns[static_cast<std::size_t>(nColumnIndex)].Clickable) {
        return;
    }
    // A second click on the same header turns the direction round; a click on another one keeps
    // the present direction.
    if (nColumnIndex == FSortColumn) {
        FSortAscending = !FSortAscending;
    } else {
        FSortColumn = nColumnIndex;
    }
    Sort();
}

void TDataGridFrame::SortBy(std::int32_t nColumnIndex, bool bAscending)
{
    // An index out of range clears the sort column, after which Sort returns at once and the rows
    // stay as they are.
    FSortColumn = nColumnIndex >= 0 && nColumnIndex < ColumnCount() ? nColumnIndex : -1;
    FSortAscending = bAscending;
    Sort();
}

// Reorders FOrder by the sort column and leaves FRows alone. Rows added later are not sorted in;
// they go to the end until the next call.
void TDataGridFrame::Sort()
{
    if (FSortColumn < 0 || FSortColumn >= ColumnCount()) {
        return;
    }
    const TColumnFunction function = FColumnToTranslatorMap[static_cast<std::size_t>(FSortColumn)];
    const bool ascending = FSortAscending;
    auto sortWith = [&](auto compare) {
        // Descending order flips the test instead of reversing the result, so rows that compare
        // equal keep their previous order both ways. Sorting by one column and then another thus
        // keeps the first as the secondary order.
        std::stable_sort(FOrder.begin(), FOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::int32_t c = compare(a, b);
            return ascending ? c < 0 : c > 0;
        });
    };

    if (function.nTranslatorIndex >= 0) {
        TCustomElementTranslator &translator =
            *FTranslators[static_cast<std::size_t>(function.nTranslatorIndex)].Translator;
        // Cells are looked up once per row, as FindCell may walk a chain and a sort compares each
        // row many times. The list is indexed like FRows, matching the indexes the sort passes in.
        std::vector<TCellRef> cells(FRows.size());
        for (std::size_t i = 0; i < FRows.size(); ++i) {
            if (!FindCell(FRows[i], function.nTranslatorIndex, cells[i])) {
                cells[i].Block = nullptr;
            }
        }
        sortWith([&](std::uint32_t a, std::uint32_t b) -> std::int32_t {
            const TCellRef &ca = cells[a];
            const TCellRef &cb = cells[b];
            if (ca.Block && cb.Block) {
                return translator.Compare(&ca.Info, &cb.Info);
            }
            // Rows without a cell in this column come after the others when ascending, and before
            // them when descending.
            return ca.Block ? -1 : (cb.Block ? 1 : 0);
        });
    } else {
        const auto column = static_cast<TInternalColumn>(function.nFieldIndex);
        switch (column) {
        case icRow:
            break;
        case icSource: {
            // Each distinct source's name is fetched once, and rows keep its place in this list.
            // Rows of the same source then compare equal without any text comparison.
            std::vector<std::pair<std::uint64_t, WideString>> names;
            std::vector<std::uint32_t> nameOf(FRows.size());
            for (std::size_t i = 0; i < FRows.size(); ++i) {
                const std::uint64_t id = FRows[i].uSourceId;
                auto it = std::find_if(
                    names.begin(), names.end(), [id](const auto &n) { return n.first == id; });
                if (it == names.end()) {
                    names.emplace_back(id, id == 0 ? WideString() : GetSourceName(id));
                    it = names.end() - 1;
                }
                nameOf[i] = static_cast<std::uint32_t>(it - names.begin());
            }
            sortWith([&](std::uint32_t a, std::uint32_t b) -> std::int32_t {
                if (nameOf[a] == nameOf[b]) {
                    return 0;
                }
                return CompareTextUserLocale(names[nameOf[a]].second, names[nameOf[b]].second);
            });
            break;
        }
        case icTimeStamp:
            sortWith([&](std::uint32_t a, std::uint32_t b) {
                return CompareOrdered(FRows[a].nTimeStamp, FRows[b].nTimeStamp);
            });
            break;
        case icBegin:
            sortWith([&](std::uint32_t a, std::uint32_t b) {
                return CompareValues(FRows[a].rBegin, FRows[b].rBegin);
            });
            break;
        case icEnd:
            sortWith([&](std::uint32_t a, std::uint32_t b) {
                return CompareValues(FRows[a].rEnd, FRows[b].rEnd);
            });
            break;
        case icDifference:
        case icOneDivDifference: {
            // Reciprocals are ordered through the differences, which avoids dividing by zero. For
            // positive lengths the order is simply reversed: 2 and 4 have reciprocals 0.5 and
            // 0.25, so 4 comes first when ascending.
            const std::int32_t sign = column == icDifference ? 1 : -1;
            sortWith([&](std::uint32_t a, std::uint32_t b) {
                return sign
                       * CompareValues(FRows[a].rEnd - FRows[a].rBegin,
                                       FRows[b].rEnd - FRows[b].rBegin);
            });
            break;
        }
        case icBeginTimeAbsolute:
        case icEndTimeAbsolute: {
            // Positions that give no 64-bit time sort after all others.
            std::vector<std::pair<bool, std::int64_t>> keys(FRows.size());
            for (std::size_t i = 0; i < FRows.size(); ++i) {
                const TDataGridRow &row = FRows[i];
                std::int64_t t = 0;
                const bool valid = TryAbsoluteTime(
                    row.nTimeStamp, column == icBeginTimeAbsolute ? row.rBegin : row.rEnd, t);
                // The pair compares its flag first, and false is less than true, so valid times
                // lead when ascending. When descending, the positions without a valid time come
                // first.
                keys[i] = {!valid, t};
            }
            sortWith(
                [&](std::uint32_t a, std::uint32_t b) { return CompareOrdered(keys[a], keys[b]); });
            break;
        }
        }
    }
    // The display order no longer follows the positions, so lookups must change to the hash table.
    // That is marked stale as well, because it prefers the row shown first among equal positions,
    // and this may now be another one.
    FRowIndexValid = false;
    FPositionsOrdered = false;
    if (FObserver) {
        FObserver->RowsSorted();
    }
}

void TDataGridFrame::SetMode(TDataGridMode value)
{
    // The mode is fixed once columns exist, since they were bound to sources according to it.
    // Replace has to be the last test because it already stores the new value; it returns false if
    // nothing changed.
    if (!FColumns.empty() || value > dgmCommonRows || !Replace(FMode, value)) {
        return;
    }
    FRowIndexValid = false;
    Changed("Mode");
}

void TDataGridFrame::SetAutoScroll(bool value)
{
    if (!Replace(FAutoScroll, value)) {
        return;
    }
    // Switching it on jumps to the last shown row at once; from then on AddPlain scrolls to the
    // last row each block has touched.
    if (value && FObserver && RowCount() > 0) {
        FObserver->ScrollToRow(RowCount() - 1);
    }
    Changed("AutoScroll");
}

void TDataGridFrame::AutoSizeColumns()
{
    if (FObserver) {
        FObserver->FitColumns();
    }
}

// The observer hears of a changed property before the OnPropertyChanged handler does, and both run
// after the new value is stored.
void TDataGridFrame::Changed(std::string_view name)
{
    if (FObserver) {
        FObserver->PropertyChanged(name);
    }
    if (OnPropertyChanged) {
        OnPropertyChanged(this, name);
    }
}

} // namespace kelvara
