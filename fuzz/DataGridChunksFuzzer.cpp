// libFuzzer target for the data-grid sink loaded from chunks from outside: the input is a
// chunk stream whose first container is loaded into a data-grid sink (its tokens, its
// window's place without a window, and the grid's container "RIFF"/"DAGD" with the column
// map and the translator containers), with the translator registry the program makes. The
// sink is saved and loaded into a second sink. Any crash or sanitizer report is a finding,
// and so is
//  - a load raising anything but the program's own exceptions, or leaving changes held;
//  - a grid whose column order is no permutation of its columns, a mode above 2 or a base
//    type above 1;
//  - a second sink that differs from the first in columns, their order and visibility, the
//    translators' classes and source tokens, the mode, base unit or type (translator
//    columns loaded without the grid's own columns come back behind them, hidden, in
//    another order). (Tokens waiting
//    for their sources are not saved: a sink saves the tokens of its connected sources.)
// Built and run by KELVARA_FUZZER=DataGridChunksFuzzer scripts/fuzz-chunks; not part of the
// tests.
#include "FuzzChunks.h"
#include "common/RangeVariant.h"
#include "data/arrays/JXRecords.h"
#include "protocols/elements/ElementTranslatorsCAN.h"
#include "protocols/elements/ElementTranslatorsJ1939.h"
#include "protocols/elements/ElementTranslatorsSPI.h"
#include "protocols/elements/ElementTranslatorsStd.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "protocols/elements/TSinkDataGrid.h"
#include "support/CanColumnTranslators.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

void RegisterTranslators()
{
    static const bool registered = [] {
        TElementTranslatorClasses &r = ElementTranslatorClasses();
        for (const TJXVarType type :
             {vtFloat32, vtFloat64, vtUInt8, vtUInt16, vtUInt32, vtInt8, vtInt16, vtInt32, vtInt64}) {
            r.Add(type, ElementTranslatorClassOf<TElementTranslatorNumeric>());
        }
        r.Add(vtBool16, ElementTranslatorClassOf<TElementTranslatorBool16>());
        testing::RegisterCanColumnTranslators(r);
        for (const TElementTranslatorClass &c : {
                 ElementTranslatorClassOf<TElementTranslatorSPIValueHex>(),
                 ElementTranslatorClassOf<TElementTranslatorSPIValueDec>(),
                 ElementTranslatorClassOf<TElementTranslatorSPIValueBin>(),
                 ElementTranslatorClassOf<TElementTranslatorSPIValueAscii>(),
             }) {
            r.Add(GUID_TSPIMessage, c);
        }
        return true;
    }();
    (void)registered;
}

// What a saved and loaded grid must keep.
struct TSeen
{
    std::vector<std::int32_t> Order;
    std::vector<bool> Visible;
    std::vector<std::pair<TGUID, std::uint32_t>> Translators;
    std::vector<TColumnFunction> Map;
    TDataGridMode Mode;
    TBaseType Type;
    WideString Unit;

    bool operator==(const TSeen &o) const
    {
        if (Map.size() != o.Map.size()) {
            return false;
        }
        for (std::size_t i = 0; i < Map.size(); ++i) {
            if (Map[i].nTranslatorIndex != o.Map[i].nTranslatorIndex
                || Map[i].nFieldIndex != o.Map[i].nFieldIndex) {
                return false;
            }
        }
        return Order == o.Order && Visible == o.Visible && Translators == o.Translators
               && Mode == o.Mode && Type == o.Type && Unit == o.Unit;
    }
};

TSeen SeenOf(const TSinkDataGrid &sink)
{
    const TDataGridFrame &grid = *sink.Frame();
    TSeen seen{grid.ColumnOrder(), {}, {}, grid.ColumnToTranslatorMap(), grid.Mode(),
               grid.BaseType(), grid.BaseUnit()};
    for (std::int32_t c = 0; c < grid.ColumnCount(); ++c) {
        seen.Visible.push_back(grid.GetColumnVisible(c));
    }
    for (const TTranslatorData &t : grid.Translators()) {
        seen.Translators.emplace_back(t.Translator->GetClassGUID(), SourceIdToken(t.uSourceId));
    }
    std::vector<std::int32_t> sorted = seen.Order;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (sorted[i] != static_cast<std::int32_t>(i)) {
            Finding("the column order is no permutation of the columns");
        }
    }
    if (sorted.size() != static_cast<std::size_t>(grid.ColumnCount()) || seen.Mode > dgmCommonRows
        || seen.Type > btValue) {
        Finding("grid settings out of range after a load");
    }
    return seen;
}

bool HasInternalColumns(const TSeen &seen)
{
    return std::any_of(seen.Map.begin(), seen.Map.end(), [](const TColumnFunction &f) {
        return f.nTranslatorIndex < 0;
    });
}

// The columns of the translators only; a finding when an internal column is visible.
TSeen WithoutHiddenInternalColumns(const TSeen &seen)
{
    TSeen kept = seen;
    kept.Map.clear();
    kept.Visible.clear();
    kept.Order.clear();
    std::vector<std::int32_t> newIndex(seen.Map.size(), -1);
    for (std::size_t c = 0; c < seen.Map.size(); ++c) {
        if (seen.Map[c].nTranslatorIndex < 0) {
            if (seen.Visible[c]) {
                Finding("a grid's own columns came back visible");
            }
            continue;
        }
        newIndex[c] = static_cast<std::int32_t>(kept.Map.size());
        kept.Map.push_back(seen.Map[c]);
        kept.Visible.push_back(seen.Visible[c]);
    }
    for (const std::int32_t c : seen.Order) {
        if (newIndex[static_cast<std::size_t>(c)] >= 0) {
            kept.Order.push_back(newIndex[static_cast<std::size_t>(c)]);
        }
    }
    return kept;
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (!iff) {
        return;
    }
    PChunkItem chunk = iff->Root()->pDeeper != nullptr ? iff->Root()->pDeeper : iff->Root();
    const TComPtr<ISink> ref(static_cast<ISink *>(CreateObject<TSinkDataGrid>()));
    auto *sink = static_cast<TSinkDataGrid *>(ref.Get());
    (void)fuzz::LoadSignal(*sink, *iff, chunk, 0);
    iff->Free();
    const TSeen seen = SeenOf(*sink);

    const TComPtr<ISink> copyRef(static_cast<ISink *>(CreateObject<TSinkDataGrid>()));
    auto *copy = static_cast<TSinkDataGrid *>(copyRef.Get());
    fuzz::SaveAndReload(*sink, *copy, 0, "a loaded data-grid sink does not save");
    TSeen again = SeenOf(*copy);
    TSeen expected = seen;
    if (!HasInternalColumns(seen) && HasInternalColumns(again)) {
        // Translator columns without the grid's own (their container was damaged) come back
        // behind the grid's own columns, which stay hidden; the saved display order names
        // the columns by index, so it no longer fits.
        again = WithoutHiddenInternalColumns(again);
        again.Order.clear();
        expected.Order.clear();
    }
    if (!(again == expected)) {
        Finding("a data-grid sink does not load back what it saved");
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::RegisterRangeVariantType();
    kelvara::RegisterTranslators();
    kelvara::Run(data, size);
    return 0;
}
