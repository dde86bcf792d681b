#pragma once

#include "data/arrays/JXVarType.h"
#include "foundation/EventMethodTypes.h"
#include "platform/rtl/TEnumSet.h"
#include "foundation/TJxPropertyUIValues.h"
#include "foundation/TObject.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/WideString.h"
#include "protocols/elements/TCustomElementTranslator.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvara {

class IArrayNew;
class IJXData;
class IJXDataScaled;

// What the positions of the grid's rows are: sample indices, or values of a linear base
// such as seconds.
enum TBaseType : std::uint8_t { btIndex, btValue };

// How the sources of one grid share it: each source its own columns and rows; translator
// columns shared by all sources; each source its own columns, but positions with equal time
// stamp, begin and end share one row.
enum TDataGridMode : std::uint8_t { dgmNoCommon, dgmCommonColumns, dgmCommonRows };

inline constexpr std::array<std::string_view, 3> DataGridModeNames{
    "dgmNoCommon", "dgmCommonColumns", "dgmCommonRows"};
inline constexpr TTypeInfo TypeInfoDataGridMode =
    EnumerationTypeInfo("TDataGridMode", DataGridModeNames);
// The display texts of the modes, in ordinal order.
inline constexpr std::array<std::uint32_t, 3> DataGridModeTextIDs{0x1002EB, 0x1002EC, 0x1002ED};

// The grid's own columns, in the order they are created.
enum TInternalColumn : std::uint8_t {
    icRow,
    icSource,
    icTimeStamp,
    icBegin,
    icEnd,
    icDifference,
    icOneDivDifference,
    icBeginTimeAbsolute,
    icEndTimeAbsolute,
};
using TInternalColumns = TEnumSet<TInternalColumn, 9>;

// The translator of one translator column and the source it serves (0: all sources).
struct TTranslatorData
{
    std::unique_ptr<TCustomElementTranslator> Translator;
    std::uint64_t uSourceId = 0;
    // Restored from saved settings: the token of the source the column served, kept until
    // that source is connected again (ChangeSourceId). The entry serves no source meanwhile.
    std::optional<std::uint32_t> PendingToken;

    // Whether the column takes the values of the source with that id.
    bool Serves(std::uint64_t id) const noexcept
    {
        return !PendingToken && (uSourceId == 0 || uSourceId == id);
    }
};
using TTranslatorDataDynArray = std::vector<TTranslatorData>;

// What one column shows: a translator (its index in the translators) or, with -1, the
// internal column nFieldIndex.
struct TColumnFunction
{
    std::int32_t nTranslatorIndex = -1;
    std::int32_t nFieldIndex = 0;
};
using TColumnFunctionDynArray = std::vector<TColumnFunction>;

// The header of one column as the window shows it. PopupCaption names the column in the
// header's popup menu (also for the row column, whose header is blank).
struct TDataGridColumn
{
    WideString Caption;
    WideString Hint;
    WideString PopupCaption;
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool Visible = true;
    // Header clicks sort by the column; the row column takes none and cannot be dragged.
    bool Clickable = true;
    bool Draggable = true;
};

// Told by the grid of every change the window shows; all calls on the main thread, after
// the change. Rows are named by their display positions.
class IDataGridObserver
{
public:
    // Rows first .. first + count - 1 were appended at the end.
    virtual void RowsAppended(std::int32_t first, std::int32_t count) = 0;
    // Cells of existing rows changed (rows shared by several sources got cells).
    virtual void RowsChanged() = 0;
    // Columns first .. first + count - 1 were appended.
    virtual void ColumnsAppended(std::int32_t first, std::int32_t count) = 0;
    // Caption, hint or visibility of the column changed; -1: texts of any column.
    virtual void ColumnChanged(std::int32_t column) = 0;
    // All rows went (Clear), or rows and columns (Reset).
    virtual void RowsCleared() = 0;
    virtual void ColumnsCleared() = 0;
    // The rows were sorted, or the sort column or direction changed.
    virtual void RowsSorted() = 0;
    // Every column should be fitted to its content.
    virtual void FitColumns() = 0;
    // Scroll the row into view (not centred, not horizontally).
    virtual void ScrollToRow(std::int32_t row) = 0;
    // "Mode" or "AutoScroll" changed (before OnPropertyChanged fires).
    virtual void PropertyChanged(std::string_view name) = 0;
    // The display order of the columns changed (settings loaded).
    virtual void ColumnsReordered() {}

protected:
    ~IDataGridObserver() = default;
};

// A new source id for a grid: a program-wide serial number that never repeats.
std::uint64_t NewDataGridSourceId() noexcept;
// How a source id is kept in saved settings: the CRC-32 of its 8 bytes, least significant
// first (polynomial 0x04C11DB7, initial 0xFFFFFFFF, no final inversion), for every id.
std::uint32_t SourceIdToken(std::uint64_t id) noexcept;

// What a view lends the grid for moving its rows out: the selection, the save dialog and
// the clipboard. Main thread.
class IDataGridHost
{
public:
    // The display positions of the selected rows, ascending; empty when none is selected.
    virtual std::vector<std::int32_t> SelectedRows() const = 0;
    // The save dialog with that filter; True with the chosen name and the chosen filter's
    // index from 1.
    virtual bool
    PromptForExportFile(const WideString &filter, WideString &fileName, std::int32_t &filterIndex) = 0;
    // Offers the rows (display positions) on the clipboard, rendered when a reader asks.
    virtual void PutOnClipboard(std::vector<std::int32_t> rows) = 0;

protected:
    ~IDataGridHost() = default;
};

struct TDataGridBlock;
struct TDataGridRow;
class TIFFStream;
struct TChunkItem;

// Decoded data of several sources as one flat, sortable table: one row per element
// position, one column per aspect of an element (a translator) plus the grid's own
// internal columns. Cells refer into the sources' data blocks (one shared record per block
// keeps the data and its raw-data access); texts are made only when asked for. Owned by the
// data-grid sink or by a window's view; main thread only. Source ids are opaque numbers that
// the caller gives (0 = none).
class TDataGridFrame : public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    TDataGridFrame();
    ~TDataGridFrame() override;
    TDataGridFrame(const TDataGridFrame &) = delete;
    TDataGridFrame &operator=(const TDataGridFrame &) = delete;

    // Appends the rows of one block of a source; False when the block was rejected. Nested
    // data adds element by element and stops at the first rejected one. Exceptions of the
    // data routines and translators pass; rows appended before them stay.
    bool Add(IJXData *aData, std::uint64_t uSourceId);
    // A row of zeros without cells.
    void AddEmptyLine();
    // The columns restored with that saved token serve the source with the new id from now
    // on; rows and cells keep theirs.
    void ChangeSourceId(std::uint32_t token, std::uint64_t uNewSourceId);
    // Empty for an unknown source.
    WideString GetSourceName(std::uint64_t uSourceId) const;
    // Names or renames a source; an empty name forgets it.
    void SetSourceName(std::uint64_t uSourceId, const WideString &wsSourceName);
    // Rows, columns and translators go; base unit, base type, mode, auto-scroll and names
    // stay.
    void Reset();
    // Rows go; columns, translators and names stay.
    void Clear();

    // Columns by their index (creation order).
    std::int32_t ColumnCount() const noexcept { return static_cast<std::int32_t>(FColumns.size()); }
    const TDataGridColumn &Column(std::int32_t nColumnIndex) const;
    bool GetColumnVisible(std::int32_t nColumnIndex) const;
    void SetColumnVisible(std::int32_t nColumnIndex, bool bVisible);
    // The column indices from left to right.
    const std::vector<std::int32_t> &ColumnOrder() const noexcept { return FColumnOrder; }
    // Moves the column at display position nFrom to nTo (the others close up).
    void MoveColumn(std::int32_t nFrom, std::int32_t nTo);

    std::int32_t RowCount() const noexcept { return static_cast<std::int32_t>(FOrder.size()); }
    // The text of a cell at a display row; empty outside the grid.
    WideString GetCellText(std::int32_t nRow, std::int32_t nColumnIndex) const;
    // The source of a display row (0: shared or none).
    std::uint64_t GetRowSourceId(std::int32_t nRow) const;

    // Sorting: -1 for none. A click on a clickable column's header makes it the sort column
    // or, when it is already, flips the direction; the rows are sorted at once.
    std::int32_t SortColumn() const noexcept { return FSortColumn; }
    bool SortAscending() const noexcept { return FSortAscending; }
    void HeaderClick(std::int32_t nColumnIndex);
    void SortBy(std::int32_t nColumnIndex, bool bAscending);
    // Sorts again by the present sort column (new rows are appended unsorted).
    void Sort();

    TDataGridMode Mode() const noexcept { return FMode; }
    // Ignored while the grid has a column.
    void SetMode(TDataGridMode value);
    // The mode box is enabled only while the grid has no column.
    bool CanChangeMode() const noexcept { return FColumns.empty(); }
    bool AutoScroll() const noexcept { return FAutoScroll; }
    void SetAutoScroll(bool value);
    // Asks the window to fit every column to its content.
    void AutoSizeColumns();

    const WideString &BaseUnit() const noexcept { return FBaseUnit; }
    TBaseType BaseType() const noexcept { return FBaseType; }
    TInternalColumns AllowedInternalColumns() const noexcept { return FAllowedInternalColumns; }
    void SetAllowedInternalColumns(TInternalColumns value) noexcept
    {
        FAllowedInternalColumns = value;
    }
    const TTranslatorDataDynArray &Translators() const noexcept { return FTranslators; }
    const TColumnFunctionDynArray &ColumnToTranslatorMap() const noexcept
    {
        return FColumnToTranslatorMap;
    }

    // At most one observer; nil to stop.
    void SetObserver(IDataGridObserver *observer) noexcept { FObserver = observer; }

    // Moving rows out. The view that shows the grid lends it the host (nil when it goes);
    // without one ExportData and CopyToClipboard do nothing.
    IDataGridHost *Host() const noexcept { return FHost; }
    void SetHost(IDataGridHost *host);
    // The rows that ExportData and CopyToClipboard take: the selected ones, all when none
    // is selected.
    std::vector<std::int32_t> TransferRows() const;
    // Asks for a file and format and writes the rows there (DataGridExport.h).
    void ExportData();
    // Offers the rows on the clipboard in every format.
    void CopyToClipboard();
    // Fired when a host comes or goes.
    TNotifyEvent OnHostChanged;

    // The settings in the container "RIFF"/"DAGD": appended in `chunk` when bParentChunk,
    // else written into `chunk` itself. Source ids of translators are stored as their tokens
    // (SourceIdToken). Loading reads the container the caller found; a translator restored
    // with a token keeps it, and writes it back unchanged, until ChangeSourceId gives it
    // a live id.
    void SaveToIFFStream(TIFFStream *iff, TChunkItem *chunk, bool bParentChunk);
    void LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk);
    // Bounds the settings keep for the frame (a window places it by them).
    TRect BoundsRect;

    virtual WideString FormatBaseValue(double value, std::u16string_view unit) const;
    virtual WideString FormatTimeStamp(std::int64_t value) const;

    // Fired with "Mode" or "AutoScroll".
    TNotifyString OnPropertyChanged;
    // Fired by the destructor, after the reset.
    TNotifyEvent OnDestroy;

private:
    // Where one translator cell of a row is.
    struct TCellRef
    {
        const TDataGridBlock *Block = nullptr;
        TElementInfo Info;
    };

    bool AddPlain(IJXData *aData, std::uint64_t uSourceId);
    void AddInternalColumns();
    std::int32_t AddTranslator(std::unique_ptr<TCustomElementTranslator> translator);
    void AppendColumn(TColumnFunction function, TDataGridColumn column);
    std::vector<std::int32_t>
    ServingTranslators(IArrayNew *array, bool bIndexOrSectionArray, std::uint64_t uSourceId);
    void UpdateNumericUnits(const std::vector<std::int32_t> &serving,
                            const WideString &unit,
                            std::uint64_t uSourceId);
    void SetNumericCaption(std::int32_t nTranslatorIndex, const WideString &name);
    std::int32_t ColumnOfTranslator(std::int32_t nTranslatorIndex) const noexcept;
    // Appends a row or joins the shared row at that position; the row's index.
    std::uint32_t AppendRow(std::uint64_t uSourceId,
                            std::int64_t nTimeStamp,
                            double rBegin,
                            double rEnd,
                            bool &bAppended);
    void AppendPart(std::uint32_t nRow, TDataGridBlock *block, std::uint32_t nElement);
    std::uint32_t FindSharedRow(std::int64_t nTimeStamp, double rBegin, double rEnd);
    std::uint32_t
    NewRow(std::uint64_t uSourceId, std::int64_t nTimeStamp, double rBegin, double rEnd);
    void RebuildRowIndex();
    // The first row at that position; NoRow when none.
    std::uint32_t
    FindRow(std::int64_t nTimeStamp, double rBegin, double rEnd, std::uint64_t hash) const;
    // Enters a row whose position has no row yet.
    void IndexRow(std::uint32_t nRow, std::uint64_t hash);
    bool FindCell(const TDataGridRow &row, std::int32_t nTranslatorIndex, TCellRef &cell) const;
    WideString
    GetInternalColumnText(TInternalColumn column, const TDataGridRow &row, std::int32_t nRow) const;
    WideString GetTranslatorCellText(TCustomElementTranslator &translator,
                                     const TCellRef &cell) const;
    void Changed(std::string_view name);

    TTranslatorDataDynArray FTranslators;
    TColumnFunctionDynArray FColumnToTranslatorMap;
    std::vector<TDataGridColumn> FColumns;
    std::vector<std::int32_t> FColumnOrder;
    WideString FBaseUnit = u"?";
    TBaseType FBaseType = btIndex;
    TDataGridMode FMode = dgmNoCommon;
    TInternalColumns FAllowedInternalColumns = TInternalColumns::All();
    std::vector<std::pair<std::uint64_t, WideString>> FSourceNames;
    bool FAutoScroll = false;
    std::int32_t FSortColumn = -1;
    bool FSortAscending = true;

    // Rows in the order they came; FOrder lists them in display order.
    std::vector<TDataGridRow> FRows;
    std::vector<std::uint32_t> FOrder;
    // Further cells of rows that several blocks fill (shared rows).
    struct TRowPart;
    std::vector<TRowPart> FParts;
    std::vector<std::unique_ptr<TDataGridBlock>> FBlocks;
    // The first row of each position, kept while rows are shared: an open-addressing table of
    // row indices with the low bits of their position's hash, at most half full.
    struct TRowSlot
    {
        std::uint32_t nRow = 0xFFFFFFFF; // free
        std::uint32_t nHash = 0;
    };
    std::vector<TRowSlot> FRowSlots;
    std::size_t FRowSlotsUsed = 0;
    bool FRowIndexValid = false;
    // While the rows stand in increasing order of their positions (streams in time order),
    // shared rows are found without the table: FSharedCursor is the display position of the
    // row last appended or shared.
    bool FPositionsOrdered = true;
    std::size_t FSharedCursor = 0;

    IDataGridObserver *FObserver = nullptr;
    IDataGridHost *FHost = nullptr;
};

} // namespace kelvara
