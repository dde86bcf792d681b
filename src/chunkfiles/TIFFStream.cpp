/*
 * Turns a stream of nested chunks into a tree of items in memory and answers look-ups, sizes, data
 * reads and paths from it. Construction sets up a virtual root; AfterConstruction then reads the
 * tree, and the searches walk the links pDeeper (first child) and pLower (next sibling). Items
 * hold position, ID and type but no size: sizes are read again from the chunk header in the
 * stream, so most reads move the stream position. Removed items stay allocated and are marked
 * dead, which lets the public members refuse stale pointers. A null item is mostly accepted and
 * gives an empty answer.
 */
#include "chunkfiles/TIFFStream.h"

#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream_p.h"
#include "platform/rtl/TStream.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ostream>
#include <vector>

namespace kelvara {

using iff_detail::LoadU32;
using iff_detail::Padded;
using iff_detail::StoreU32;

// Counts the bytes from `offset` to the end of the chunk by its declared size, whether or not the
// stream holds them. With a size of 10, offset 8 gives 2 and offset 10 gives 0.
std::uint32_t
iff_detail::DataBytesFrom(TIFFStream &iff, TChunkItem *chunkItem, std::uint32_t offset)
{
    if (!chunkItem) {
        return 0;
    }
    const std::uint32_t chunkSize = iff.GetChunkSize(chunkItem);
    // The comparison comes first because the unsigned subtraction would wrap to a huge count for
    // an offset past the end.
    return offset < chunkSize ? chunkSize - offset : 0;
}

namespace {

// Handlers for streams made without their own. The constructor passes on the values of that
// moment, so a later change does not reach streams that already exist.
TNotifyEvent gDefaultNewRootHandler;
TNotifyEvent gDefaultRootOpenedHandler;

} // namespace

void TIFFStream::SetDefaultRootHandlers(TNotifyEvent newRootHandler,
                                        TNotifyEvent rootOpenedHandler) noexcept
{
    gDefaultNewRootHandler = newRootHandler;
    gDefaultRootOpenedHandler = rootOpenedHandler;
}

TIFFStream::TIFFStream(TStream *stream, bool ownsStream, bool finalizingAllowed)
    : TIFFStream(
        stream, gDefaultNewRootHandler, gDefaultRootOpenedHandler, ownsStream, finalizingAllowed)
{}

// Makes the root but reads nothing yet; the tree comes with AfterConstruction. With `ownsStream`
// the stream is also held in FOwnedStream, otherwise it is borrowed and must outlive this object.
TIFFStream::TIFFStream(TStream *stream,
                       TNotifyEvent newRootHandler,
                       TNotifyEvent rootOpenedHandler,
                       bool ownsStream,
                       bool finalizingAllowed)
    : FOwnedStream(ownsStream ? stream : nullptr)
    , FStream(stream)
    , FFinalizingAllowed(finalizingAllowed)
    , FOnNewRoot(newRootHandler)
    , FOnRootOpened(rootOpenedHandler)
    , FRoot(NewItem(nullptr, 0, kIFFRiffID))
{
    if (!FStream) {
        throw EIFFError(std::string_view("A chunk stream needs a stream."));
    }
    FStartPos = FStream->Position();
    // The root has no header in the stream. Placing it 12 bytes before the start makes its first
    // child fall at nPosition + 12, as in a real container: a start of 0 gives -12, and -12 + 12
    // is 0.
    FRoot->nPosition = FStartPos - 12;
    FRoot->sTypeID = kIFFRootTypeID;
}

TIFFStream::~TIFFStream() = default;

// FOpened is set only once ReadTree has returned. If reading or the opened handler throws, it
// stays false and BeforeDestruction does not call Close. The handler therefore runs while FOpened
// is still false.
void TIFFStream::AfterConstruction()
{
    TInterfaced::AfterConstruction();
    ReadTree();
    FOpened = true;
}

// Closes a stream that was opened and not closed yet. An exception must not leave this noexcept
// function, as that would end the program, so a caller who needs to know about failures has to
// call Close first.
void TIFFStream::BeforeDestruction() noexcept
{
    if (FOpened && !FClosed) {
        try {
            Close();
        } catch (...) {
            // A destructor cannot report; Close lets callers see these errors.
        }
    }
    TInterfaced::BeforeDestruction();
}

void TIFFStream::DoNewRoot()
{
    if (FOnNewRoot) {
        FOnNewRoot(this);
    }
}

void TIFFStream::DoRootOpened()
{
    if (FOnRootOpened) {
        FOnRootOpened(this);
    }
}

// Creates an item but does not link it: the caller hangs it into pDeeper or pLower. The items
// refer to each other by address, so FItems must not move its elements when it grows.
PChunkItem TIFFStream::NewItem(PChunkItem parent, std::int64_t position, TFourChars id)
{
    TChunkItem &item = FItems.emplace_back();
    item.nPosition = position;
    item.sID = id;
    item.pParent = parent;
    item.pOwner = this;
    item.nDepth = parent ? parent->nDepth + 1 : 0;
    return &item;
}

// Throws for an item of another stream or one that was killed. Null passes, so callers have to
// deal with it themselves.
void TIFFStream::CheckAlive(PChunkItem chunkItem) const
{
    if (chunkItem && (chunkItem->pOwner != this || chunkItem->bDead)) {
        throw EIFFError(std::string_view("IFF chunk item is not part of this chunk stream."));
    }
}

// Marks the item and everything below it dead without freeing them, so that CheckAlive can still
// recognise old pointers. It clears pParent and pLower, which Unlink reads, so an item that is
// still in its parent's list must be unlinked first.
void TIFFStream::Kill(PChunkItem chunkItem) noexcept
{
    KillChildren(chunkItem);
    chunkItem->bDead = true;
    chunkItem->pParent = nullptr;
    chunkItem->pLower = nullptr;
}

void TIFFStream::KillChildren(PChunkItem chunkItem) noexcept
{
    for (PChunkItem child = chunkItem->pDeeper; child;) {
        // Taken before Kill, which clears the child's pLower.
        PChunkItem next = child->pLower;
        Kill(child);
        child = next;
    }
    chunkItem->pDeeper = nullptr;
}

// Takes the item out of its parent's list and leaves its own links as they are. The item must have
// a parent and be in that list; the search for its predecessor has no end check.
void TIFFStream::Unlink(PChunkItem chunkItem) noexcept
{
    PChunkItem parent = chunkItem->pParent;
    if (parent->pDeeper == chunkItem) {
        parent->pDeeper = chunkItem->pLower;
        return;
    }
    PChunkItem before = parent->pDeeper;
    while (before->pLower != chunkItem) {
        before = before->pLower;
    }
    before->pLower = chunkItem->pLower;
}

// Reads the 4 ID bytes and the 4 size bytes at `position` and leaves the stream just behind them,
// at the chunk's data.
TIFFStream::THeader TIFFStream::ReadHeader(std::int64_t position)
{
    unsigned char bytes[8];
    FStream->SetPosition(position);
    FStream->ReadBuffer(bytes, 8);
    THeader header;
    std::memcpy(header.ID.Chars.data(), bytes, 4);
    header.Size = LoadU32(bytes + 4);
    return header;
}

// Reads the type ID and the children of a container, recursively. Other chunks are left as they
// are, and so is a container whose size or stream has no room for the type ID.
void TIFFStream::ReadChunkItem(PChunkItem item, std::uint32_t size, std::int64_t streamSize)
{
    if (!IsContainerID(item->sID) || size < 4 || item->nPosition + 12 > streamSize) {
        return;
    }
    FStream->SetPosition(item->nPosition + 8);
    FStream->ReadBuffer(item->sTypeID.Chars.data(), 4);
    // A child is read only when its whole header lies inside the container and the stream,
    // its declared size does not leave the container, and the nesting stays bounded.
    const std::int64_t end = item->nPosition + 8 + size;
    // Children start behind the 8-byte header and the 4-byte type ID. For a container at 0 with
    // size 20 the end is 28. A first child at 12 with size 3 fits, as it ends at 23; the next
    // would start at 12 + 8 + 4 = 24, where only 4 bytes remain, so the loop stops.
    std::int64_t pos = item->nPosition + 12;
    // An item that has children resumes after them, its last child first: only that one
    // can reach bytes a longer stream now holds.
    PChunkItem last = item->pDeeper;
    while (last && last->pLower) {
        last = last->pLower;
    }
    if (last) {
        // The last child is continued before any new sibling is looked for, because it may itself
        // be a container with more children to read. New siblings then start behind its padded
        // size.
        const std::uint32_t lastSize = ReadHeader(last->nPosition).Size;
        ReadChunkItem(last, lastSize, streamSize);
        pos = last->nPosition + 8 + Padded(lastSize);
    }
    while (end - pos >= 8 && streamSize - pos >= 8 && item->nDepth < kMaxDepth) {
        const THeader header = ReadHeader(pos);
        // The sum is 64-bit, so even the largest 32-bit size cannot wrap around and pass the
        // check. A child that does not fit ends the list, and the ones before it stay.
        if (pos + 8 + header.Size > end) {
            break;
        }
        // Linked before its own children are read, so it is already part of the tree if that
        // reading throws.
        PChunkItem child = NewItem(item, pos, header.ID);
        (last ? last->pLower : item->pDeeper) = child;
        last = child;
        ReadChunkItem(child, header.Size, streamSize);
        pos += 8 + Padded(header.Size);
    }
}

// Reads the top-level chunks as children of the root. With fewer than 12 bytes, the size of a
// header and type ID, the tree stays empty and the opened handler is not called.
void TIFFStream::ReadTree()
{
    const std::int64_t streamSize = FStream->Size();
    if (streamSize - FStartPos < 12) {
        return;
    }
    // Checked before any item is made, so a refused stream leaves the root without children. With
    // a start of 0 and a size of 100 the complete chunk takes 108 bytes; 107 are accepted and 106
    // are refused.
    THeader header = ReadHeader(FStartPos);
    // The first chunk may lack its last data byte, nothing more.
    if (!IsContainerID(header.ID) || FStartPos + header.Size + 7 > streamSize) {
        throw EFCreateError(std::string_view("This is not a valid IFF stream."));
    }
    std::int64_t pos = FStartPos;
    PChunkItem last = nullptr;
    for (;;) {
        PChunkItem item = NewItem(FRoot, pos, header.ID);
        (last ? last->pLower : FRoot->pDeeper) = item;
        last = item;
        ReadChunkItem(item, header.Size, streamSize);
        pos += 8 + Padded(header.Size);
        // Further top-level chunks are containers or free space, complete in the stream.
        if (streamSize - pos < 8) {
            break;
        }
        header = ReadHeader(pos);
        // Unlike the first chunk, a later one that is cut short or of another kind is no error: it
        // ends the list, and the chunks read so far stay.
        if ((!IsContainerID(header.ID) && header.ID != kIFFJunkID)
            || pos + 8 + header.Size > streamSize) {
            break;
        }
    }
    DoRootOpened();
}

// Looks for the first chunk, in stream order, that runs past the end of the stream or whose
// children do not fill it exactly. Null means that none was found; a null item and the root also
// give null.
PChunkItem TIFFStream::FirstIncompleteChunk(PChunkItem chunkItem)
{
    CheckAlive(chunkItem);
    if (!chunkItem || !chunkItem->pParent) {
        return nullptr;
    }
    const std::uint32_t size = ReadHeader(chunkItem->nPosition).Size;
    if (chunkItem->nPosition + 8 + static_cast<std::int64_t>(size) > FStream->Size()) {
        return chunkItem;
    }
    if (!IsContainerID(chunkItem->sID)) {
        return nullptr;
    }
    // Too small to hold its own type ID.
    if (size < 4) {
        return chunkItem;
    }
    const std::int64_t end = chunkItem->nPosition + 8 + size;
    std::int64_t pos = chunkItem->nPosition + 12;
    // Remembers whether the last child had an odd size. A container with one child of 3 bytes may
    // declare 4 + 8 + 3 = 15 or, with the pad byte, 16. In the first case `pos` ends one past
    // `end`, which is accepted only after an odd child.
    bool oddLast = false;
    for (PChunkItem child = chunkItem->pDeeper; child; child = child->pLower) {
        // The children must follow one another without gaps; a gap is blamed on the container.
        if (child->nPosition != pos) {
            return chunkItem;
        }
        // A fault inside a child is reported before any that its container shows further on.
        if (PChunkItem inside = FirstIncompleteChunk(child)) {
            return inside;
        }
        const std::uint32_t childSize = ReadHeader(child->nPosition).Size;
        pos += 8 + Padded(childSize);
        oddLast = (childSize & 1) != 0;
    }
    // A container may leave its last child's pad byte out of its size.
    return pos == end || (oddLast && pos == end + 1) ? nullptr : chunkItem;
}

// Finds the chunk whose header starts exactly at `pos`; a position inside a header or data gives
// null. The root is passed over, as it has no header.
PChunkItem TIFFStream::FindChunkAtPos(PChunkItem chunkItem, std::int64_t pos)
{
    CheckAlive(chunkItem);
    while (chunkItem) {
        if (chunkItem->pParent && chunkItem->nPosition == pos) {
            return chunkItem;
        }
        // Siblings are in ascending position, so the walk goes right while the next one starts at
        // or before `pos`, and down otherwise. With siblings at 12 and 40, a search for 28 goes
        // into the one at 12.
        if (chunkItem->pLower && chunkItem->pLower->nPosition <= pos) {
            chunkItem = chunkItem->pLower;
        } else {
            chunkItem = chunkItem->pDeeper;
        }
    }
    return nullptr;
}

namespace {

// Searches `first` and its following siblings, then (depth allowing) inside each of them.
template <class Match>
PChunkItem FindAmong(PChunkItem first, std::int32_t maxDepth, const Match &match)
{
    // The whole level is checked before any deeper one, so a direct sibling wins over a match
    // nested inside an earlier one.
    for (PChunkItem item = first; item; item = item->pLower) {
        if (match(item)) {
            return item;
        }
    }
    // A depth of 1 stays on this level, 2 adds the children, and a negative depth is passed on
    // unchanged and so has no limit. 0 acts like 1.
    if (maxDepth > 1 || maxDepth < 0) {
        const std::int32_t deeper = maxDepth < 0 ? maxDepth : maxDepth - 1;
        for (PChunkItem item = first; item; item = item->pLower) {
            if (PChunkItem found = FindAmong(item->pDeeper, deeper, match)) {
                return found;
            }
        }
    }
    return nullptr;
}

// The matches of the Find members: an ID of the list, or a (group ID, type ID) pair of it.
auto WithID(std::span<const TFourChars> ids)
{
    // Captures the span, not the IDs, so the list must live until the search is over.
    return [ids](PChunkItem item) { return ChunkIDInList(item->sID, ids); };
}

auto WithStdID(std::span<const TFourChars> ids)
{
    return [ids](PChunkItem item) { return StdChunkIDInList(item->sID, item->sTypeID, ids); };
}

} // namespace

PChunkItem TIFFStream::FindChunkIn(PChunkItem chunkItem,
                                   std::span<const TFourChars> ids,
                                   std::int32_t maxDepth)
{
    CheckAlive(chunkItem);
    return chunkItem ? FindAmong(chunkItem->pDeeper, maxDepth, WithID(ids)) : nullptr;
}

// The one-element span points at the parameter, which lives until the search has returned.
PChunkItem TIFFStream::FindChunkIn(PChunkItem chunkItem, TFourChars id, std::int32_t maxDepth)
{
    return FindChunkIn(chunkItem, std::span<const TFourChars>(&id, 1), maxDepth);
}

// Starts at the next sibling and never returns the given item. Passing each result back in with
// depth 1 therefore steps through the matches of one level, as ChunkFromPath does.
PChunkItem TIFFStream::FindChunkBelow(PChunkItem chunkItem,
                                      std::span<const TFourChars> ids,
                                      std::int32_t maxDepth)
{
    CheckAlive(chunkItem);
    return chunkItem ? FindAmong(chunkItem->pLower, maxDepth, WithID(ids)) : nullptr;
}

PChunkItem TIFFStream::FindChunkBelow(PChunkItem chunkItem, TFourChars id, std::int32_t maxDepth)
{
    return FindChunkBelow(chunkItem, std::span<const TFourChars>(&id, 1), maxDepth);
}

PChunkItem TIFFStream::FindStdChunkIn(PChunkItem chunkItem,
                                      std::span<const TFourChars> ids,
                                      std::int32_t maxDepth)
{
    CheckAlive(chunkItem);
    return chunkItem ? FindAmong(chunkItem->pDeeper, maxDepth, WithStdID(ids)) : nullptr;
}

PChunkItem TIFFStream::FindStdChunkBelow(PChunkItem chunkItem,
                                         std::span<const TFourChars> ids,
                                         std::int32_t maxDepth)
{
    CheckAlive(chunkItem);
    return chunkItem ? FindAmong(chunkItem->pLower, maxDepth, WithStdID(ids)) : nullptr;
}

// Counts descendants down to `maxDepth` levels, with the same meaning of the depth as in the
// searches: 1 counts the direct children, a negative value all descendants.
std::int32_t TIFFStream::GetChildCount(PChunkItem chunkItem, std::int32_t maxDepth)
{
    CheckAlive(chunkItem);
    if (!chunkItem) {
        return 0;
    }
    std::int32_t count = 0;
    for (PChunkItem child = chunkItem->pDeeper; child; child = child->pLower) {
        ++count;
        if (maxDepth > 1 || maxDepth < 0) {
            count += GetChildCount(child, maxDepth < 0 ? maxDepth : maxDepth - 1);
        }
    }
    return count;
}

// Gives null past the last child; a negative index gives the first child, as the loop does not
// run.
PChunkItem TIFFStream::GetChunk(PChunkItem chunkItem, std::int32_t subIndex)
{
    CheckAlive(chunkItem);
    if (!chunkItem) {
        return nullptr;
    }
    PChunkItem child = chunkItem->pDeeper;
    for (std::int32_t i = 0; child && i < subIndex; ++i) {
        child = child->pLower;
    }
    return child;
}

std::uint32_t TIFFStream::GetChunkSize(PChunkItem chunkItem)
{
    CheckAlive(chunkItem);
    if (!chunkItem) {
        return 0;
    }
    // The root's position lies before the start of the data, so reading a header there would give
    // unrelated bytes or fail.
    if (!chunkItem->pParent) {
        throw EIFFError(std::string_view("Size of the virtual root node cannot be gotten with "
                                         "GetChunkSize. Use GetChunkSizeLarge instead."));
    }
    return ReadHeader(chunkItem->nPosition).Size;
}

// For the root, sums header and data of the top-level chunks without their pad bytes: a child of
// size 5 counts as 13. Other items give their declared size.
std::int64_t TIFFStream::GetChunkSizeLarge(PChunkItem chunkItem)
{
    CheckAlive(chunkItem);
    if (chunkItem && !chunkItem->pParent) {
        std::int64_t sum = 0;
        for (PChunkItem child = chunkItem->pDeeper; child; child = child->pLower) {
            sum += std::int64_t{GetChunkSize(child)} + 8;
        }
        return sum;
    }
    return GetChunkSize(chunkItem);
}

std::int64_t TIFFStream::GetChunkPosition(PChunkItem chunkItem)
{
    CheckAlive(chunkItem);
    return chunkItem ? chunkItem->nPosition : 0;
}

// `offset` counts from behind the 8-byte header, so 0 is the first data byte, which in a container
// is the start of the type ID. It is not checked against the chunk's size.
void TIFFStream::SetStreamPosition(PChunkItem chunkItem, std::int64_t offset)
{
    CheckAlive(chunkItem);
    if (chunkItem) {
        FStream->SetPosition(chunkItem->nPosition + 8 + offset);
    }
}

// Answers true only when all `size` bytes were read. From a chunk of 10 bytes, a request for 4 at
// offset 8 puts 2 bytes into the buffer and answers false. At or past the end of the chunk the
// buffer is not touched.
bool TIFFStream::ReadChunkData(PChunkItem chunkItem,
                               void *buffer,
                               std::uint32_t size,
                               std::uint32_t offset)
{
    const std::uint32_t inChunk = iff_detail::DataBytesFrom(*this, chunkItem, offset);
    if (inChunk == 0) {
        return false;
    }
    // Bounded by the chunk and by the stream, which may end inside the chunk.
    const std::int64_t dataPos = chunkItem->nPosition + 8 + offset;
    // Negative when the data would start behind the end of the stream, hence the lower bound of 0.
    const std::int64_t inStream = std::max<std::int64_t>(0, FStream->Size() - dataPos);
    const std::int64_t count = std::min({std::int64_t{size}, std::int64_t{inChunk}, inStream});
    FStream->SetPosition(dataPos);
    FStream->ReadBuffer(buffer, count);
    return count == size;
}

bool TIFFStream::ReadChunkFrom(PChunkItem chunkItem,
                               TFourChars id,
                               void *buffer,
                               std::uint32_t size)
{
    // A missing child needs no check here: the null item has 0 data bytes, so ReadChunkData
    // answers false.
    return ReadChunkData(FindChunkIn(chunkItem, id, 1), buffer, size, 0);
}

// Reads the data as UTF-16LE. The text is emptied first, so it holds nothing old when the answer
// is false. An empty chunk gives an empty text and true.
bool TIFFStream::ReadChunkDataWS(PChunkItem chunkItem, WideString &text)
{
    text.clear();
    if (!chunkItem) {
        return false;
    }
    const std::uint32_t chunkSize = GetChunkSize(chunkItem);
    const std::int64_t dataPos = chunkItem->nPosition + 8;
    const std::int64_t inStream = std::max<std::int64_t>(0, FStream->Size() - dataPos);
    // Whole units only: 7 bytes give 3 characters and the odd byte is dropped.
    const std::int64_t units = std::min(std::int64_t{chunkSize}, inStream) / 2;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(units * 2));
    FStream->SetPosition(dataPos);
    FStream->ReadBuffer(bytes.data(), units * 2);
    text.resize(static_cast<std::size_t>(units));
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The low byte comes first; putting the units together by hand makes the result
        // independent of the machine's byte order.
        text[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    }
    return true;
}

// Copies the chunk with its header but without a pad byte, so a size of 5 gives 13 bytes. The size
// is taken first because reading it moves the stream position.
void TIFFStream::Extract(PChunkItem chunkItem, TStream &target)
{
    const std::uint32_t size = GetChunkSize(chunkItem);
    if (!chunkItem) {
        return;
    }
    FStream->SetPosition(chunkItem->nPosition);
    target.CopyFrom(*FStream, std::int64_t{size} + 8);
}

// Builds the path from the item up to the root, putting each parent in front. An element is the
// ID, for a container also a dot and the type, then the number of earlier siblings with the same
// ID and type, as in "RIFF.GRP 0\DWST1". The root and null give the empty path.
AnsiString TIFFStream::GetPath(PChunkItem chunkItem)
{
    CheckAlive(chunkItem);
    AnsiString path;
    for (PChunkItem item = chunkItem; item && item->pParent; item = item->pParent) {
        std::int32_t index = 0;
        for (PChunkItem before = item->pParent->pDeeper; before != item; before = before->pLower) {
            if (before->sID == item->sID && before->sTypeID == item->sTypeID) {
                ++index;
            }
        }
        AnsiString element(item->sID.Chars.data(), 4);
        if (IsContainerID(item->sID)) {
            element += '.';
            element.append(item->sTypeID.Chars.data(), 4);
        }
        element += std::to_string(index);
        path = path.empty() ? element : element + '\\' + path;
    }
    return path;
}

// The way back from GetPath: each element is looked up among the direct children of the one
// before. A path of up to 4 characters, too short for an ID and a number, gives the root; a
// malformed element or one not found gives null.
PChunkItem TIFFStream::ChunkFromPath(std::string_view path)
{
    if (path.size() <= 4) {
        return FRoot;
    }
    PChunkItem current = FRoot;
    while (current) {
        const auto cut = path.find('\\');
        const std::string_view element = path.substr(0, cut);
        TFourChars pair[2];
        std::size_t numberStart = 4;
        bool isStd = false;
        const auto dot = element.find('.');
        // A dot right after the 4-character ID means that a type follows, so the number starts at
        // 4 + 1 + 4 = 9; without a dot it starts at 4.
        if (dot == 4) {
            isStd = true;
            numberStart = 9;
        } else if (dot != std::string_view::npos) {
            return nullptr;
        }
        if (element.size() <= numberStart) {
            return nullptr;
        }
        pair[0] = TFourChars::FromText(element.substr(0, 4));
        if (isStd) {
            pair[1] = TFourChars::FromText(element.substr(5, 4));
        }
        std::int32_t index = 0;
        const std::string_view number = element.substr(numberStart);
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), index);
        // The number must fill the rest of the element. The parser accepts a minus sign, so
        // negative values are refused separately; overflow is reported through `error`.
        if (error != std::errc() || end != number.data() + number.size() || index < 0) {
            return nullptr;
        }
        const std::span<const TFourChars> ids(pair, isStd ? 2 : 1);
        PChunkItem found = isStd ? FindStdChunkIn(current, ids, 1) : FindChunkIn(current, ids, 1);
        // The first match is number 0, and each step moves to the next match on the same level, so
        // number 2 takes two steps.
        for (std::int32_t i = 0; found && i < index; ++i) {
            found = isStd ? FindStdChunkBelow(found, ids, 1) : FindChunkBelow(found, ids, 1);
        }
        current = found;
        if (cut == std::string_view::npos) {
            break;
        }
        path.remove_prefix(cut + 1);
    }
    return current;
}

namespace {

// Writes printable ASCII as it is and other bytes as \x with two hex digits, so a zero byte
// becomes \x00. The backslash is escaped too, to keep it apart from such a sequence.
void DumpFourChars(std::ostream &out, TFourChars id)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : id.Chars) {
        // Where char is signed, bytes from 0x80 up would be negative and give a wrong index into
        // the digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            out << c;
        } else {
            out << "\\x" << kDigits[byte >> 4] << kDigits[byte & 0x0F];
        }
    }
}

} // namespace

void TIFFStream::Dump(std::ostream &out)
{
    // Reading the headers moves the stream, so the position is kept and set back at the end.
    const std::int64_t position = FStream->Position();
    // A lambda cannot name itself, so it gets itself as its first argument to recurse.
    auto dump = [&](auto &self, PChunkItem item) -> void {
        for (PChunkItem child = item->pDeeper; child; child = child->pLower) {
            // Top-level chunks have depth 1 and are not indented; each further level adds two
            // spaces.
            out << std::string(static_cast<std::size_t>(2 * (child->nDepth - 1)), ' ');
            DumpFourChars(out, child->sID);
            if (IsContainerID(child->sID)) {
                out << '.';
                DumpFourChars(out, child->sTypeID);
            }
            out << " @" << child->nPosition << " size ";
            // A header that cannot be read shows as a question mark, and the dump goes on with the
            // remaining items.
            try {
                out << ReadHeader(child->nPosition).Size;
            } catch (const Exception &) {
                out << '?';
            }
            out << '\n';
            self(self, child);
        }
    };
    dump(dump, FRoot);
    FStream->SetPosition(position);
}

} // namespace kelvara
