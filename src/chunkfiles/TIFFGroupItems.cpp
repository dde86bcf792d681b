/*
 * Presents a group chunk as a collection whose entries are nested chunks, each described by a
 * "GINF" child. LoadItems lists the entries, CreateItems opens one as the collection its info
 * names, and Add, Remove and Clear change chunks and lists together. FList, FWeakRefs and
 * FChunkList run parallel, so one index must mean the same entry in all three.
 */
#include "chunkfiles/TIFFGroupItems.h"

#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFItems.h"
#include "common/OleCheck.h"

#include <cstring>
#include <optional>
#include <string_view>

namespace kelvara {

namespace {

constexpr TFourChars kGroupInfoID = TFourChars::FromText("GINF");

struct TGroupInfo
{
    std::uint32_t ID = 0;
    TFourChars Kind;
    TFourChars Subtype;
};

// The "GINF" child of `chunk`; nothing when it is missing, shorter than 16 bytes or its
// first u16 is not 0.
std::optional<TGroupInfo> ReadGroupInfo(TIFFStream &iff, PChunkItem chunk)
{
    PChunkItem info = iff.FindChunkIn(chunk, kGroupInfoID, 1);
    unsigned char bytes[16];
    // Bytes 2 and 3 are not looked at. The identifier follows at 4 with its lowest byte first,
    // then the kind at 8 and the subtype at 12.
    if (!info || !iff.ReadChunkData(info, bytes, sizeof bytes, 0) || bytes[0] != 0
        || bytes[1] != 0) {
        return std::nullopt;
    }
    TGroupInfo result;
    for (int i = 7; i >= 4; --i) {
        result.ID = (result.ID << 8) | bytes[i];
    }
    std::memcpy(result.Kind.Chars.data(), bytes + 8, 4);
    std::memcpy(result.Subtype.Chars.data(), bytes + 12, 4);
    return result;
}

bool IsGroup(const TGroupInfo &info)
{
    // A nested group is marked by both fields together; "RIFF" as the kind is not enough.
    return info.Kind == kIFFRiffID && info.Subtype == kIFFGroupTypeID;
}

template <class T>
TComPtr<IItems> MakeItems(IObjectContainer *container, TIFFStream *iff, PChunkItem chunk)
{
    T *object = CreateObject<T>(container, iff, chunk);
    // The cast by way of TJXItems picks the IItems base that belongs to it.
    return TComPtr<IItems>(static_cast<IItems *>(static_cast<TJXItems *>(object)));
}

// The item lists by the kind their group info names.
struct TItemsKind
{
    std::string_view Kind;
    TComPtr<IItems> (*Make)(IObjectContainer *container, TIFFStream *iff, PChunkItem chunk);
};

// Kinds are compared over all four characters, so the two spaces in "DW  " count. A new kind of
// item list needs a line here to be opened.
constexpr TItemsKind ItemsKinds[] = {
    {"DW  ", &MakeItems<TIFFDWORDItems>},
    {"DWDW", &MakeItems<TIFFIDDWORDItems>},
    {"DMDW", &MakeItems<TIFFIDMultipleDWORDItems>},
    {"DWST", &MakeItems<TIFFIDStringItems>},
    {"DWUS", &MakeItems<TIFFIDWideStringItems>},
    {"DMST", &MakeItems<TIFFIDMultipleStringItems>},
};

} // namespace

void AddGroupInfo(
    TIFFStream &iff, PChunkItem chunk, std::uint32_t id, TFourChars kind, TFourChars subtype)
{
    // Zeroed first, because ReadGroupInfo rejects an info whose first two bytes are not 0.
    // Identifier 0x10003 is stored from byte 4 on as 03 00 01 00.
    unsigned char info[16] = {};
    for (int i = 0; i < 4; ++i) {
        info[4 + i] = static_cast<unsigned char>(id >> (8 * i));
    }
    std::memcpy(info + 8, kind.Chars.data(), 4);
    std::memcpy(info + 12, subtype.Chars.data(), 4);
    PChunkItem infoChunk = iff.AddChunkIn(chunk, kGroupInfoID, sizeof info);
    if (!iff.WriteChunkData(infoChunk, info, sizeof info, 0)) {
        throw EIFFError("Chunk data cannot be written.");
    }
}

TIFFGroupItems::TIFFGroupItems(IObjectContainer *aContainer, TIFFStream *iff, PChunkItem chunk)
    : TDispatchInterfaced(aContainer)
    , FIFF(iff)
    , FChunk(chunk)
{}

void TIFFGroupItems::CheckAlive() const
{
    if (!FIFF || !FChunk || FChunk->bDead) {
        throw EIFFError("The chunk of this group was removed.");
    }
}

void TIFFGroupItems::LoadItems()
{
    CheckAlive();
    PChunkItem info = FIFF->FindChunkIn(FChunk, kGroupInfoID, 1);
    const std::optional<TGroupInfo> own = info ? ReadGroupInfo(*FIFF, FChunk) : std::nullopt;
    // Without valid group info of its own the chunk stays unusable: the list is empty and Add
    // answers -1.
    if (!own || !IsGroup(*own)) {
        return;
    }
    FUsable = true;
    // The search goes on from the info chunk. Chunks of another form, or without readable info,
    // are passed over and get no index.
    for (PChunkItem entry = FIFF->FindChunkBelow(info, kIFFRiffID, 1); entry;
         entry = FIFF->FindChunkBelow(entry, kIFFRiffID, 1)) {
        if (entry->sTypeID != kIFFGroupTypeID) {
            continue;
        }
        if (const std::optional<TGroupInfo> entryInfo = ReadGroupInfo(*FIFF, entry)) {
            FList.push_back(entryInfo->ID);
            FWeakRefs.push_back(nullptr);
            FChunkList.push_back(entry);
        }
    }
}

TComPtr<IItems> TIFFGroupItems::CreateItems(std::int32_t index)
{
    PChunkItem chunk = FChunkList[static_cast<std::size_t>(index)];
    // The info is read from the chunk again, since the list keeps only the identifier. A null
    // answer, as for an unknown kind, reaches the caller of GetItem as an empty variant.
    const std::optional<TGroupInfo> info = ReadGroupInfo(*FIFF, chunk);
    if (!info) {
        return nullptr;
    }
    IObjectContainer *container = this;
    if (IsContainerID(info->Kind)) {
        // Passing this group as the container lets the nested collection report its end here.
        return IsGroup(*info) ? MakeItems<TIFFGroupItems>(container, FIFF, chunk) : nullptr;
    }
    const std::string_view kind(info->Kind.Chars.data(), 4);
    for (const TItemsKind &entry : ItemsKinds) {
        if (kind == entry.Kind) {
            return entry.Make(container, FIFF, chunk);
        }
    }
    return nullptr;
}

Variant TIFFGroupItems::GetItem(std::int32_t index)
{
    CheckAlive();
    return TGroupItems::GetItem(index);
}

HRESULT TIFFGroupItems::Add(std::uint32_t id, TFourChars kind, std::int32_t &index)
{
    return SafeCall([&] {
        CheckAlive();
        if (!FUsable) {
            index = -1;
            return;
        }
        // The identifier goes in first, so a refused one never creates a chunk.
        OleCheck(TGroupItems::Add(id, kind, index));
        if (index < 0) {
            return;
        }
        PChunkItem entry = nullptr;
        try {
            entry = FIFF->AddStdChunkIn(FChunk, kIFFRiffID, kIFFGroupTypeID);
            // A group is stored as kind "RIFF" with subtype "GRP ", the pair IsGroup looks for;
            // other kinds are stored as they are with the blank subtype.
            const bool group = kind == kIFFGroupTypeID;
            AddGroupInfo(*FIFF,
                         entry,
                         id,
                         group ? kIFFRiffID : kind,
                         group ? kIFFGroupTypeID : kIFFBlankTypeID);
        } catch (...) {
            // Nothing of a half-written entry stays.
            if (entry && !entry->bDead) {
                FIFF->RemoveChunk(entry);
            }
            // The base version is named on purpose: FChunkList has no element for this entry yet,
            // so this class's Remove would reach for one that is not there.
            TGroupItems::Remove(index);
            index = -1;
            return;
        }
        FChunkList.push_back(entry);
    });
}

void TIFFGroupItems::Remove(std::int32_t index)
{
    CheckAlive();
    if (!ValidIndex(index)) {
        throw EListError();
    }
    // The chunk goes first, while FChunkList can still name it. A collection of this entry that a
    // caller still holds then finds its chunk dead.
    FIFF->RemoveChunk(FChunkList[static_cast<std::size_t>(index)]);
    FChunkList.erase(FChunkList.begin() + index);
    TGroupItems::Remove(index);
}

HRESULT TIFFGroupItems::Clear()
{
    return SafeCall([&] {
        CheckAlive();
        OleCheck(TGroupItems::Clear());
        FChunkList.clear();
        // The entries are collected before any is removed, because removal changes the sibling
        // chain being walked. The walk covers the chunks themselves, so entries LoadItems passed
        // over for unreadable info go too, while the group's own "GINF" stays and new entries can
        // be added.
        std::vector<PChunkItem> entries;
        for (PChunkItem child = FChunk->pDeeper; child; child = child->pLower) {
            if (child->sID == kIFFRiffID && child->sTypeID == kIFFGroupTypeID) {
                entries.push_back(child);
            }
        }
        for (PChunkItem entry : entries) {
            FIFF->RemoveChunk(entry);
        }
    });
}

} // namespace kelvara
