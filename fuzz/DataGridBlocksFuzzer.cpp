// libFuzzer target: data blocks built from the input go into data grids, which then render
// every cell and sort by every column in both directions. A block has an element type
// (numbers, 16-bit Booleans, CAN records, index or section elements) with elements from the
// input, an index range, a base (linear, index or section array over a linear axis, a plain
// numeric base with arbitrary values, or none), a time stamp, optionally a scaled view and
// nesting; blocks come from up to three sources into a grid of any mode. Exceptions of the
// data routines are the documented failures; any sanitizer report or a broken invariant (a
// sort that is no permutation of the rows, rows changing their texts) is a finding.
// Built and run by KELVARA_FUZZER=DataGridBlocksFuzzer scripts/fuzz-chunks; not part of the
// tests.
#include "FuzzInput.h"
#include "data/arrays/JXRecords.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/JXVarTypeTranslate.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "data/objects/TJXDataScaler.h"
#include "platform/rtl/Exception.h"
#include "protocols/elements/ElementTranslatorsCAN.h"
#include "protocols/elements/ElementTranslatorsJ1939.h"
#include "protocols/elements/ElementTranslatorsStd.h"
#include "protocols/elements/TDataGridFrame.h"
#include "protocols/elements/TElementTranslatorClasses.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Fail;

// Hands out the input from the front, so every value depends on how much was read before it.
// Adding, removing or reordering a read gives saved inputs a different meaning. It keeps only a
// pointer, so the bytes must outlive it.
class TInput
{
public:
    TInput(const std::uint8_t *data, std::size_t size)
        : FData(data)
        , FLeft(size)
    {}

    std::uint8_t Byte()
    {
        std::uint8_t b = 0;
        Bytes(&b, 1);
        return b;
    }
    // Copies raw bytes in the machine's byte order, so T must be trivially copyable. A double can
    // come out as any bit pattern, NaN and infinity included.
    template <class T>
    T Value()
    {
        T value{};
        Bytes(&value, sizeof value);
        return value;
    }
    // Zeros once the input runs out.
    void Bytes(void *to, std::size_t count)
    {
        // With 3 bytes left, an 8-byte read copies 3, zeroes the other 5 and leaves FLeft at 0.
        // Later reads then yield zeros, so building a block always comes to an end.
        const std::size_t n = std::min(count, FLeft);
        std::memcpy(to, FData, n);
        std::memset(static_cast<std::uint8_t *>(to) + n, 0, count - n);
        FData += n;
        FLeft -= n;
    }
    bool Empty() const noexcept { return FLeft == 0; }

private:
    const std::uint8_t *FData;
    std::size_t FLeft;
};

void RegisterTranslators()
{
    // libFuzzer calls the target many times in one process. The static initialiser runs once, so
    // the translators are not added again for each input.
    static const bool registered = [] {
        TElementTranslatorClasses &r = ElementTranslatorClasses();
        for (const TJXVarType type : {vtFloat32, vtFloat64, vtUInt8, vtInt32, vtInt64}) {
            r.Add(type, ElementTranslatorClassOf<TElementTranslatorNumeric>());
        }
        r.Add(vtBool16, ElementTranslatorClassOf<TElementTranslatorBool16>());
        for (const TElementTranslatorClass &c : {
                 ElementTranslatorClassOf<TElementTranslatorCANID>(),
                 ElementTranslatorClassOf<TElementTranslatorCANData>(),
                 ElementTranslatorClassOf<TElementTranslatorCANFlags>(),
                 ElementTranslatorClassOf<TElementTranslatorJ1939PGN>(),
             }) {
            // All four translators go under the GUID of the one record type that ArrayFrom
            // creates, so a single CAN record array can be shown by several of them.
            r.Add(GUID_TCANMessage, c);
        }
        return true;
    }();
    (void)registered;
}

// Block picks an entry by the upper five bits of its shape byte, so a new order or length changes
// what saved inputs build.
constexpr TJXVarType ElementTypes[] = {vtFloat64,
                                       vtFloat32,
                                       vtUInt8,
                                       vtInt32,
                                       vtInt64,
                                       vtBool16,
                                       vtRecord,
                                       vtIndex64,
                                       vtSection64,
                                       vtIndex32};

// Makes an array whose first index is nLow and fills it with raw input. Index and section elements
// are therefore neither ordered nor kept within the axis they refer to.
TComPtr<IArrayNew> ArrayFrom(TInput &in, TJXVarType type, std::int32_t count, std::int64_t nLow)
{
    // A record array needs the record's description besides the type code, hence the separate
    // call.
    TComPtr<IArrayNew> array =
        type == vtRecord ? TJXArray::CreateEx(
            vtRecord, TypeInfoToRecordInfo(ElementTypeInfoOf<TCANMessage>), count, nLow)
                         : TJXArray::Create(type, count, nLow);
    if (count > 0) {
        const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        in.Bytes(access->GetDataPointer(),
                 static_cast<std::size_t>(count)
                     * static_cast<std::size_t>(array->GetElementSize()));
    }
    return array;
}

// Each number is preceded by a byte that decides whether it is read at all. Exhausted input gives
// start 0, delta 1e-7 and unit "V", while a delta that is read may be zero, negative or NaN.
TComPtr<IJXData> LinearAxis(TInput &in, std::uint32_t flags)
{
    TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/true);
    axis->SetStart(in.Byte() % 2 ? in.Value<double>() : 0.0);
    axis->SetDelta(in.Byte() % 2 ? in.Value<double>() : 1e-7);
    axis->SetUnit(in.Byte() % 4 ? u"s" : u"V");
    axis->SetFlags(flags);
    return axis;
}

// Builds one block and calls itself for nested ones. Depths 0 and 1 may nest with up to two
// children each, so a tree has at most four blocks at depth 2.
TComPtr<IJXData> Block(TInput &in, std::int32_t depth)
{
    const std::uint8_t shape = in.Byte();
    // The low three bits ask for nesting and the rest choose the type. Shape 15 nests at depth 0
    // (15 % 8 = 7), but at depth 2 it becomes a plain block of type 15 >> 3 = 1, vtFloat32.
    if (depth < 2 && shape % 8 == 7) {
        const std::int32_t count = in.Byte() % 3;
        TComPtr<IArrayNew> elements = TJXArray::Create(vtIJXData, count, in.Value<std::int8_t>());
        {
            const TComPtr<IArrayNewAccessor> access = elements->GetAccessor();
            // The slots are written as smart pointers, so each element holds its own reference to
            // its child. The accessor's scope ends before the array is handed to the block.
            auto *items = static_cast<TComPtr<IJXData> *>(access->GetDataPointer());
            for (std::int32_t i = 0; i < count; ++i) {
                items[i] = Block(in, depth + 1);
            }
        }
        TComPtr<TJXCustomData> nested = NewData<TJXCustomData>();
        nested->SetArray(elements);
        if (in.Byte() % 2) {
            return NewData<TJXDataScaler>(
                TComPtr<IJXData>(nested), in.Value<double>(), in.Value<double>(), WideString(u"V"));
        }
        return nested;
    }
    const TJXVarType type = ElementTypes[(shape >> 3) % std::size(ElementTypes)];
    const std::int32_t count = in.Byte() % 12;
    const std::int64_t nLow = in.Value<std::int8_t>();
    const std::uint32_t flags = in.Byte() % 2;

    TComPtr<IJXData> base;
    // Of the six outcomes one is a linear base, three are index or section arrays, one is numeric,
    // and 5 leaves the base null.
    switch (in.Byte() % 6) {
    case 0:
        base = LinearAxis(in, flags);
        break;
    case 1:
    case 2:
    case 3: {
        const TJXVarType structure = std::array{vtIndex64, vtSection64, vtIndex32}[in.Byte() % 3];
        TComPtr<TJXCustomData> positions = NewData<TJXCustomData>();
        positions->SetArray(
            ArrayFrom(in, structure, in.Byte() % 14, nLow + in.Value<std::int8_t>() % 3));
        positions->SetBase(LinearAxis(in, 0));
        positions->SetFlags(flags);
        base = positions;
        break;
    }
    case 4: {
        TComPtr<TJXDataNumeric> values = NewData<TJXDataNumeric>();
        values->SetArray(
            ArrayFrom(in, vtFloat64, in.Byte() % 14, nLow + in.Value<std::int8_t>() % 3));
        values->SetUnit(u"s");
        values->SetFlags(flags);
        base = values;
        break;
    }
    default:
        break;
    }
    // Records and index or section elements go into the general data class, the numbers and 16-bit
    // Booleans into the numeric one.
    TComPtr<TJXCustomData> data =
        type == vtRecord || type == vtIndex64 || type == vtSection64 || type == vtIndex32
            ? NewData<TJXCustomData>()
            : TComPtr<TJXCustomData>(NewData<TJXDataNumeric>());
    data->SetArray(ArrayFrom(in, type, count, nLow));
    data->SetBase(base);
    data->SetTimeStamp(in.Byte() % 2 ? in.Value<std::int64_t>() : 0);
    // Any element type may be wrapped, not just numbers. Exhausted input also lands here, with
    // both doubles 0.
    if (in.Byte() % 3 == 0) {
        return NewData<TJXDataScaler>(
            TComPtr<IJXData>(data), in.Value<double>(), in.Value<double>(), WideString(u"A"));
    }
    return data;
}

// Every row's texts except the row number, ordered, to compare the rows as a set.
std::vector<std::vector<WideString>> RowSet(const TDataGridFrame &grid)
{
    std::vector<std::vector<WideString>> rows;
    for (std::int32_t row = 0; row < grid.RowCount(); ++row) {
        std::vector<WideString> texts;
        for (std::int32_t column = 0; column < grid.ColumnCount(); ++column) {
            const TColumnFunction &f =
                grid.ColumnToTranslatorMap()[static_cast<std::size_t>(column)];
            // The row number belongs to the position and changes with a sort, so it is left out.
            // The index test keeps a translator's field that happens to have the same number as
            // icRow.
            if (f.nTranslatorIndex >= 0 || f.nFieldIndex != icRow) {
                texts.push_back(grid.GetCellText(row, column));
            }
        }
        rows.push_back(std::move(texts));
    }
    // Sorting removes the order but keeps duplicates, so a row lost while another is doubled still
    // shows as a difference.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    RegisterTranslators();
    TInput in(data, size);
    // A new grid for each input keeps findings reproducible; only the translator registration
    // outlives the call.
    TDataGridFrame grid;
    grid.SetMode(static_cast<TDataGridMode>(in.Byte() % 3));
    if (in.Byte() % 4 == 0) {
        grid.SetAllowedInternalColumns(TInternalColumns::FromBits(in.Value<std::uint16_t>()));
    }
    grid.SetSourceName(1, u"one");
    const std::int32_t blocks = 1 + in.Byte() % 6;
    // Stops when the input is used up, so no further blocks made purely of zeros are added.
    for (std::int32_t i = 0; i < blocks && !in.Empty(); ++i) {
        const std::uint64_t source = in.Byte() % 4;
        // Caught per block, so one refusal does not end the run. Bytes already read stay consumed,
        // and the next block starts after them.
        try {
            const TComPtr<IJXData> block = Block(in, 0);
            (void)grid.Add(block.Get(), source);
        } catch (const Exception &) {
            // A data routine refused the block; what came before stays.
        }
        if (in.Byte() % 8 == 0) {
            grid.AddEmptyLine();
        }
    }
    // Also renders every cell once before any sorting.
    const auto before = RowSet(grid);
    for (std::int32_t column = 0; column < grid.ColumnCount(); ++column) {
        for (const bool ascending : {true, false}) {
            grid.SortBy(column, ascending);
            // The count is compared after each sort, the texts only once after all of them, so a
            // text finding does not tell which column caused it.
            if (grid.RowCount() != static_cast<std::int32_t>(before.size())) {
                Fail("a sort changed the number of rows");
            }
        }
    }
    if (RowSet(grid) != before) {
        Fail("sorting changed the rows");
    }
    // Takes the name away while the rows are still loaded, so that the grid handles this with data
    // present before it is cleared.
    grid.SetSourceName(1, u"");
    grid.Clear();
    return 0;
}
