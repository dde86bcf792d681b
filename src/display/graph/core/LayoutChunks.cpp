/*
 * Stores a tree of control records as nested chunk groups, reads it back, and flattens it into a
 * list that says which control each one ends up in. Writing and reading mirror each other: the
 * root's fields lie directly in its chunk, and each child has a group of its own, handled by
 * recursion. PlaceLayout works on the finished records alone and touches no chunks.
 */
#include "display/graph/core/LayoutChunks.h"

#include "chunkfiles/IFFOwnGroup.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/graph/core/RectField.h"

#include <unordered_map>

namespace kelvara {

namespace {

constexpr TFourChars LayoutGroupTypeID = TFourChars::FromText("VWLO");
constexpr TFourChars ControlGroupTypeID = TFourChars::FromText("CNTR");
constexpr TFourChars ClassFieldID = TFourChars::FromText("CLID");
// The trailing blank is part of the identifier, which needs four characters.
constexpr TFourChars ControlFieldID = TFourChars::FromText("CID ");
constexpr TFourChars AlignFieldID = TFourChars::FromText("ALGN");
constexpr TFourChars BoundsFieldID = TFourChars::FromText("RECT");
constexpr TFourChars ParentFieldID = TFourChars::FromText("PCID");
constexpr std::uint16_t MaxAlign = 5;

std::optional<std::int64_t> ReadIdentity(TIFFHelper &fields, TFourChars id)
{
    // Checking the size first keeps a stored identity of 0 apart from a missing one.
    if (fields.GetSize(id) < 8) {
        return std::nullopt;
    }
    return fields.ReadInt64(id, 0);
}

void WriteChildren(TIFFStream *iff, PChunkItem chunk, const TLayoutRecord &record)
{
    // Children are written in vector order whatever their class, but ReadChildren takes back just
    // those whose class it knows.
    for (const TLayoutRecord &child : record.Children) {
        PChunkItem group = iff->AddStdChunkIn(chunk, kIFFRiffID, ControlGroupTypeID);
        WriteLayoutFields(iff, group, child);
        WriteChildren(iff, group, child);
    }
}

void ReadChildren(TIFFStream *iff, PChunkItem chunk, TLayoutRecord &record)
{
    // pDeeper leads to the first chunk inside and pLower to the next beside it. The control's own
    // field chunks lie in the same chain and are passed over by the test below.
    for (PChunkItem group = chunk->pDeeper; group != nullptr; group = group->pLower) {
        if (group->sID != kIFFRiffID || group->sTypeID != ControlGroupTypeID) {
            continue;
        }
        TLayoutRecord child = ReadLayoutFields(iff, group);
        const TLayoutClass kind =
            child.ClassID ? LayoutClassOf(*child.ClassID) : TLayoutClass::lcUnknown;
        // Leaving here drops the control with everything in its group, as its children have not
        // been read yet.
        if (kind == TLayoutClass::lcUnknown) {
            continue;
        }
        if (IsWindowedLayoutClass(kind)) {
            ReadChildren(iff, group, child);
        }
        record.Children.push_back(std::move(child));
    }
}

// Builds the placement list depth first. Placements and Windowed grow together and share their
// indexes, and Identities points into both; index 0 is the window.
struct TPlacer
{
    std::vector<TLayoutPlacement> Placements;
    std::unordered_map<std::int64_t, std::size_t> Identities;
    std::vector<bool> Windowed;

    void Register(const TLayoutRecord &record, std::size_t index)
    {
        if (record.ControlID) {
            // emplace keeps an existing entry, so of several controls with one identity the first
            // placed is the one found.
            Identities.emplace(*record.ControlID, index);
        }
    }

    // Climbs the parents until it meets `ancestor` or the window. This ends because no chain of
    // parents forms a loop, which Place ensures by asking here before it moves a control. A
    // control counts as inside itself.
    bool Inside(std::size_t index, std::size_t ancestor) const
    {
        while (true) {
            if (index == ancestor) {
                return true;
            }
            if (index == 0) {
                return false;
            }
            index = Placements[index].Parent;
        }
    }

    void Place(const TLayoutRecord &record, std::size_t parent)
    {
        for (const TLayoutRecord &child : record.Children) {
            const std::size_t index = Placements.size();
            Placements.push_back({&child, parent});
            Windowed.push_back(child.ClassID
                               && IsWindowedLayoutClass(LayoutClassOf(*child.ClassID)));
            // Done before the lookup, so a control that names itself is found and then refused by
            // Inside. Controls that come later in load order are not registered yet, and naming
            // one of them moves nothing.
            Register(child, index);
            if (child.ParentID) {
                const auto it = Identities.find(*child.ParentID);
                if (it != Identities.end() && Windowed[it->second] && !Inside(it->second, index)) {
                    Placements[index].Parent = it->second;
                }
            }
            // The children start in this control wherever it was moved. If panel 2 moves from the
            // window into panel 1, its Parent becomes 1 while its own children keep Parent 2.
            Place(child, index);
        }
    }
};

} // namespace

TLayoutClass LayoutClassOf(const TGUID &classID) noexcept
{
    if (classID == SplitterClassID) {
        return TLayoutClass::lcSplitter;
    }
    if (classID == SplitPanelClassID) {
        return TLayoutClass::lcSplitPanel;
    }
    return TLayoutClass::lcUnknown;
}

void WriteLayoutFields(TIFFStream *iff, PChunkItem chunk, const TLayoutRecord &record)
{
    TIFFHelper fields(iff, chunk);
    // A field the record lacks is not written, and one already in the chunk under that ID stays as
    // it is.
    if (record.ClassID) {
        fields.WriteGUID(ClassFieldID, *record.ClassID, /*replaceIfPresent=*/true);
    }
    if (record.ControlID) {
        fields.WriteInt64(ControlFieldID, *record.ControlID, /*replaceIfPresent=*/true);
    }
    fields.WriteWord(AlignFieldID, record.Align, /*replaceIfPresent=*/true);
    if (record.Bounds) {
        WriteRectField(fields, BoundsFieldID, *record.Bounds);
    }
    if (record.ParentID) {
        fields.WriteInt64(ParentFieldID, *record.ParentID, /*replaceIfPresent=*/true);
    }
}

TLayoutRecord ReadLayoutFields(TIFFStream *iff, PChunkItem chunk)
{
    TLayoutRecord record;
    TIFFHelper fields(iff, chunk);
    // A shorter field leaves ClassID empty, and ReadChildren then drops the control.
    if (fields.GetSize(ClassFieldID) >= 16) {
        record.ClassID = fields.ReadGUID(ClassFieldID, GUID_NULL);
    }
    record.ControlID = ReadIdentity(fields, ControlFieldID);
    record.Align = fields.ReadWord(AlignFieldID, 0);
    if (record.Align > MaxAlign) {
        record.Align = 0;
    }
    record.Bounds = ReadBoundsField(fields, BoundsFieldID);
    record.ParentID = ReadIdentity(fields, ParentFieldID);
    return record;
}

void WriteLayoutTree(TIFFStream *iff,
                     PChunkItem &chunk,
                     bool &parentChunk,
                     const TLayoutRecord &root)
{
    // Must come first, since it can move `chunk` to a new group, and the fields and children go
    // wherever `chunk` then points.
    OpenOwnGroup(iff, chunk, parentChunk, LayoutGroupTypeID);
    WriteLayoutFields(iff, chunk, root);
    WriteChildren(iff, chunk, root);
}

TLayoutRecord ReadLayoutTree(TIFFStream *iff, PChunkItem chunk)
{
    // The root's class is not checked: its groups are read even when it has no ClassID.
    TLayoutRecord root = ReadLayoutFields(iff, chunk);
    ReadChildren(iff, chunk, root);
    return root;
}

std::vector<TLayoutPlacement> PlaceLayout(const TLayoutRecord &root)
{
    TPlacer placer;
    placer.Placements.push_back({&root, 0});
    // The window accepts controls whatever its record's class says; with false here no "PCID"
    // could move a control back to it.
    placer.Windowed.push_back(true);
    placer.Register(root, 0);
    placer.Place(root, 0);
    // A member of a local object is not moved on return by itself, so std::move saves a copy. The
    // placements point into `root`, which must outlive them with its Children vectors unchanged.
    return std::move(placer.Placements);
}

} // namespace kelvara
