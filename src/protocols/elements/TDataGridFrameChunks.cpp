/*
 * Saves a data grid's settings into an IFF chunk tree and builds a grid from them again. The
 * scalar settings and the display order of the columns are fields directly in the grid's
 * container, and each group of columns gets a nested container with its class GUID and the field
 * indices of its visible columns. Loading empties the grid, reads the scalar settings, creates the
 * column groups in stored order, and applies the column order last, because that order refers to
 * column indices that exist only by then. Source ids are stored as 32-bit tokens. Numbers in
 * rectangles and lists are kept least significant byte first, whatever the machine's own byte
 * order.
 */
#include "protocols/elements/TDataGridFrame.h"

#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RectRoutines.h"
#include "common/UnitRoutines.h"
#include "protocols/elements/DataGridChunks_p.h"
#include "protocols/elements/TElementTranslatorClasses.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

namespace kelvara {
namespace {

constexpr TFourChars InternalColumnsTypeID = TFourChars::FromText("PKTR");
constexpr TFourChars TranslatorTypeID = TFourChars::FromText("DGCL");
constexpr TFourChars ChunkRect = TFourChars::FromText("RECT");
constexpr TFourChars ChunkUnit = TFourChars::FromText("UNIT");
constexpr TFourChars ChunkType = TFourChars::FromText("TYPE");
constexpr TFourChars ChunkMode = TFourChars::FromText("MODE");
// Left out while the grid does not scroll to new rows.
constexpr TFourChars ChunkAutoScroll = TFourChars::FromText("ASCR");
constexpr TFourChars ChunkColumnMap = TFourChars::FromText("CMAP");
constexpr TFourChars ChunkClassID = TFourChars::FromText("CLID");
constexpr TFourChars ChunkVisibleFields = TFourChars::FromText("DWAR");
constexpr TFourChars ChunkToken = TFourChars::FromText("TIDX");
// Stands for the grid's own columns where translators have their class.
constexpr TGUID InternalColumnsID = TGUID::FromText("{6E34EFFB-F993-40C1-8549-28281C7F9089}");
// No list of a container holds more entries than this; longer ones are read this far.
constexpr std::uint32_t MaxListEntries = 4096;

// Starts at 2^32, so the first id handed out is 4294967296; 0 stays free for "no source".
std::atomic<std::uint64_t> gNextSourceId{std::uint64_t{1} << 32};

// Appends the value byte by byte, so 0x12345678 is stored as 78 56 34 12.
void PutLE32(std::vector<std::uint8_t> &bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// The caller must supply four readable bytes. Each byte is widened to unsigned before its shift,
// because shifting a promoted int by 24 could reach the sign bit.
std::uint32_t GetLE32(const std::uint8_t *bytes) noexcept
{
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8)
           | (static_cast<std::uint32_t>(bytes[2]) << 16)
           | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

} // namespace

// Negative coordinates, as on a monitor left of the main one, survive the unsigned cast: -1 is
// stored as FF FF FF FF and reads back as -1.
void WriteRectChunk(TIFFHelper &fields, const TRect &r)
{
    std::vector<std::uint8_t> bytes;
    for (const std::int32_t v : {r.Left, r.Top, r.Right, r.Bottom}) {
        PutLE32(bytes, static_cast<std::uint32_t>(v));
    }
    fields.Write(ChunkRect, bytes.data(), 16, true);
}

// Leaves r untouched and returns false unless all 16 bytes were read.
bool ReadRectChunk(TIFFHelper &fields, TRect &r)
{
    std::array<std::uint8_t, 16> bytes{};
    if (fields.ReadRecord(ChunkRect, bytes.data(), 16, 16) != 16) {
        return false;
    }
    r = {static_cast<std::int32_t>(GetLE32(&bytes[0])),
         static_cast<std::int32_t>(GetLE32(&bytes[4])),
         static_cast<std::int32_t>(GetLE32(&bytes[8])),
         static_cast<std::int32_t>(GetLE32(&bytes[12]))};
    return true;
}

void WriteListChunk(TIFFHelper &fields, TFourChars id, const std::vector<std::int32_t> &values)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() * 4);
    for (const std::int32_t v : values) {
        PutLE32(bytes, static_cast<std::uint32_t>(v));
    }
    fields.Write(id, bytes.data(), static_cast<std::uint32_t>(bytes.size()), true);
}

std::vector<std::int32_t> ReadListChunk(TIFFStream *iff, PChunkItem item, std::uint32_t maxCount)
{
    std::vector<std::int32_t> values;
    if (item == nullptr) {
        return values;
    }
    // The division drops an incomplete last entry: a chunk of 10 bytes gives 2 entries.
    const std::uint32_t count = std::min(iff->GetChunkSize(item) / 4, maxCount);
    if (count == 0) {
        return values;
    }
    std::vector<std::uint8_t> bytes(std::size_t{count} * 4);
    // A failed read gives an empty list, never a partly filled one.
    if (!iff->ReadChunkData(item, bytes.data(), count * 4, 0)) {
        return values;
    }
    values.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        values.push_back(static_cast<std::int32_t>(GetLE32(&bytes[std::size_t{i} * 4])));
    }
    return values;
}

std::uint64_t NewDataGridSourceId() noexcept
{
    // Relaxed order is enough: the atomic increment alone makes the ids unique across threads, and
    // no other data is published through the counter.
    return gNextSourceId.fetch_add(1, std::memory_order_relaxed);
}

std::uint32_t SourceIdToken(std::uint64_t id) noexcept
{
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Taking the bytes by shifts keeps the token the same on every machine; id 2^32 gives 0 0
        // 0 0 1 0 0 0.
        bytes[i] = static_cast<std::uint8_t>(id >> (8 * i));
    }
    return CalcCRC32(0xFFFFFFFF, bytes.data(), static_cast<std::int32_t>(bytes.size()), 1);
}

void TDataGridFrame::SaveToIFFStream(TIFFStream *iff, TChunkItem *chunk, bool bParentChunk)
{
    PChunkItem own = chunk;
    if (bParentChunk) {
        own = iff->AddStdChunkIn(chunk, kIFFRiffID, DataGridTypeID);
    } else {
        // Written again from scratch.
        while (PChunkItem old = iff->FindChunkIn(own, kIFFRiffID, 0)) {
            // The search starts afresh from the container after each removal, as the removed item
            // can no longer serve as a position. Column containers of an earlier save would
            // otherwise remain beside the new ones.
            iff->RemoveChunk(old);
        }
    }
    TIFFHelper fields(iff, own);
    WriteRectChunk(fields, BoundsRect);
    if (!FBaseUnit.empty()) {
        fields.WriteWS(ChunkUnit, UnitToStoredText(FBaseUnit), true);
    } else {
        // When the same container is written again, a unit from the earlier save would otherwise
        // come back on loading.
        fields.Remove(ChunkUnit);
    }
    fields.WriteLongInt(ChunkType, FBaseType, true);
    fields.WriteLongInt(ChunkMode, FMode, true);
    fields.WriteLongBoolDef(ChunkAutoScroll, FAutoScroll, false);
    if (!FColumnOrder.empty()) {
        WriteListChunk(fields, ChunkColumnMap, FColumnOrder);
    } else {
        fields.Remove(ChunkColumnMap);
    }
    // A grid without columns writes no column containers: an empty "PKTR" would come back
    // as internal columns that are all hidden, and stay so for the data that comes later.
    const auto count = static_cast<std::int32_t>(FTranslators.size());
    // Pass -1 writes the grid's own columns, the later ones one translator each: two translators
    // give -1, 0, 1. The internal group must come first, because loading starts its walk at that
    // container.
    for (std::int32_t t = FColumns.empty() ? count : -1; t < count; ++t) {
        PChunkItem group =
            iff->AddStdChunkIn(own, kIFFRiffID, t < 0 ? InternalColumnsTypeID : TranslatorTypeID);
        TIFFHelper inner(iff, group);
        const auto &entry = t < 0 ? nullptr : &FTranslators[static_cast<std::size_t>(t)];
        inner.WriteGUID(ChunkClassID,
                        entry ? entry->Translator->GetClassGUID() : InternalColumnsID,
                        true);
        // Inside the loop this list hides the helper of the same name that writes the outer
        // container.
        std::vector<std::int32_t> fields;
        for (std::size_t c = 0; c < FColumnToTranslatorMap.size(); ++c) {
            // Internal columns carry translator index -1, so the same comparison also picks them
            // in pass -1.
            if (FColumnToTranslatorMap[c].nTranslatorIndex == t && FColumns[c].Visible) {
                fields.push_back(FColumnToTranslatorMap[c].nFieldIndex);
            }
        }
        // A group with all columns hidden stores no list; loading takes the missing list as empty
        // and hides them all again.
        if (!fields.empty()) {
            WriteListChunk(inner, ChunkVisibleFields, fields);
        }
        if (entry && entry->PendingToken) {
            inner.WriteDWORD(ChunkToken, *entry->PendingToken, true);
        } else if (entry && entry->uSourceId != 0) {
            // A translator that serves all sources has id 0 and stores no token.
            inner.WriteDWORD(ChunkToken, SourceIdToken(entry->uSourceId), true);
        }
    }
}

void TDataGridFrame::LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk)
{
    // Runs before the null check, so a call without a stream or chunk still empties the grid. It
    // also removes the columns, without which SetMode below would be ignored.
    Reset();
    if (iff == nullptr || chunk == nullptr) {
        return;
    }
    TIFFHelper fields(iff, chunk);
    TRect r;
    if (ReadRectChunk(fields, r)) {
        EnsureRectOnDesktop(r);
        BoundsRect = r;
    }
    FBaseUnit = UnitFromStoredTextDef(fields.ReadWS(ChunkUnit, WideString()), NoUnitText);
    // A base type or mode this grid does not know leaves its setting, and the load names the
    // field as damaged.
    const std::uint32_t type = fields.ReadDWORD(ChunkType, 0);
    if (StoredInRange(iff, type, 0, btValue)) {
        FBaseType = static_cast<TBaseType>(type);
    }
    const std::uint32_t mode = fields.ReadDWORD(ChunkMode, 0);
    if (StoredInRange(iff, mode, 0, dgmCommonRows)) {
        // Has to happen before the first column is added, since the mode is fixed from then on.
        SetMode(static_cast<TDataGridMode>(mode));
    }
    SetAutoScroll(fields.ReadLongBool(ChunkAutoScroll, false));

    const std::array<TFourChars, 2> internalPair{kIFFRiffID, InternalColumnsTypeID};
    const std::array<TFourChars, 2> translatorPair{kIFFRiffID, TranslatorTypeID};
    // The walk begins at the internal container and continues from there through the translator
    // containers; if the first is absent, no columns are restored.
    for (PChunkItem group = iff->FindStdChunkIn(chunk, internalPair, 0); group != nullptr;
         group = iff->FindStdChunkBelow(group, translatorPair, 0)) {
        TIFFHelper inner(iff, group);
        // Needs a whole 16-byte GUID and a first child, from which the search for the visible list
        // below starts.
        if (inner.GetSize(ChunkClassID) < 16 || group->pDeeper == nullptr) {
            continue;
        }
        const TGUID classID = inner.ReadGUID(ChunkClassID, TGUID{});
        const std::vector<std::int32_t> visible =
            ReadListChunk(iff, iff->FindChunkBelow(group->pDeeper, ChunkVisibleFields, 0), MaxListEntries);
        // Columns from this index on belong to the present container. With nine columns already
        // there, a translator that adds two gets 9 and 10, and only these have their visibility
        // set below.
        const std::int32_t first = ColumnCount();
        if (classID == InternalColumnsID) {
            // The grid's own columns come once and ahead of the translator columns, as data
            // adds them and as a save writes them; a later container naming them adds none.
            if (ColumnCount() == 0) {
                AddInternalColumns();
            }
        } else {
            std::unique_ptr<TCustomElementTranslator> translator =
                ElementTranslatorClasses().CreateTranslatorFromClassGUID(classID);
            // An unknown class is skipped before anything was added; the containers after it are
            // still read.
            if (!translator) {
                continue;
            }
            const std::int32_t index = AddTranslator(std::move(translator));
            std::uint32_t token = 0;
            // Accepts a token of exactly 4 bytes. The record arrives as raw bytes in the variable,
            // so GetLE32 still has to decode it.
            if (inner.GetSize(ChunkToken) <= 4 && inner.ReadRecord(ChunkToken, &token, 4, 4) == 4) {
                FTranslators[static_cast<std::size_t>(index)].PendingToken =
                    GetLE32(reinterpret_cast<const std::uint8_t *>(&token));
            }
        }
        for (std::int32_t c = first; c < ColumnCount(); ++c) {
            const std::int32_t field = FColumnToTranslatorMap[static_cast<std::size_t>(c)].nFieldIndex;
            SetColumnVisible(c, std::find(visible.begin(), visible.end(), field) != visible.end());
        }
    }

    const std::vector<std::int32_t> order =
        ReadListChunk(iff, iff->FindChunkIn(chunk, ChunkColumnMap, 0), MaxListEntries);
    // A stored order longer than the grid is cut; with a shorter one, the columns at positions
    // from m on stay where they are.
    const auto m = static_cast<std::int32_t>(
        std::min(order.size(), static_cast<std::size_t>(ColumnCount())));
    bool moved = false;
    // Settles the positions from left to right. With the order 0 1 2 3 and 2 0 1 3 wanted,
    // position 0 fetches column 2 from position 2, the others close up, and the rest already
    // matches. An index that is unknown or repeated is not found further right, and its position
    // keeps the column it has.
    for (std::int32_t p = 0; p < m; ++p) {
        const std::int32_t wanted = order[static_cast<std::size_t>(p)];
        if (FColumnOrder[static_cast<std::size_t>(p)] == wanted) {
            continue;
        }
        for (std::int32_t q = p + 1; q < m; ++q) {
            if (FColumnOrder[static_cast<std::size_t>(q)] == wanted) {
                MoveColumn(q, p);
                moved = true;
                break;
            }
        }
    }
    // The observer is told once, after the final order stands.
    if (moved && FObserver) {
        FObserver->ColumnsReordered();
    }
}

} // namespace kelvara
