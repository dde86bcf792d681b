/*
 * Writes a MAT file front to back while keeping a small tree of its elements in memory. Adding an
 * element puts it at the stream's end on an 8-byte boundary and raises the byte counts of the
 * elements around it, in memory only; Finish, which the destructor repeats, goes back and writes
 * the changed counts into their tags. Until then the counts in the file are out of date. The tree
 * keeps the header elements of a matrix but only the last of the elements after them, so a pointer
 * to a data element dies when a sibling follows. The stream is borrowed and must outlive the
 * writer.
 */
#include "files/TMATStream.h"

#include "common/MakerValues.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/TStream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace kelvara {

namespace {

// An element's tag holds its byte count in 32 bits, so no element, with all that is nested in it,
// may grow beyond this.
constexpr std::int64_t MaxCount = std::numeric_limits<std::uint32_t>::max();

// The host part of the maker's web address ("https://www.host.tld/page" gives
// "www.host.tld").
std::string MakerHost()
{
    std::string web = WideToUtf8(MakerValues().WebAddress);
    // The scheme has to go first: the cut below stops at a colon and would otherwise leave just
    // "https".
    if (const std::size_t scheme = web.find("://"); scheme != std::string::npos) {
        web.erase(0, scheme + 3);
    }
    web = web.substr(0, web.find_first_of("/:?#"));
    return web.empty() ? std::string("kelvara") : web;
}

} // namespace

EMATException::EMATException(std::string_view message)
    : Exception(message)
{}

TMATStream::TMATStream(TStream &aStream)
    : FStream(aStream)
    , FStartPos(aStream.Position())
{}

TMATStream::~TMATStream()
{
    try {
        Finish();
    } catch (...) {
        // Only a writer left by an exception gets here: that exception is the one reported.
    }
}

// Does no harm when called twice: the second call finds no changed counts and an end already
// padded. The counts come first because writing them moves the stream back into the file, while
// AlignStreamEnd leaves it at the end.
void TMATStream::Finish()
{
    WriteCounts();
    AlignStreamEnd();
}

std::string TMATStream::HeaderText(double dateTime, std::string_view host)
{
    TDateTimeParts parts;
    // A date that cannot be decoded becomes 1899-12-30, day zero of TDateTime, so that the header
    // can still be written.
    if (!TryDecodeDateTime(dateTime, parts)) {
        parts = {1899, 12, 30, 0, 0, 0, 0};
    }
    // The host is cut to 24 characters to keep the text short enough for the header: the fixed
    // words and such a host take 96 bytes, which leaves 19 of the 115 that WriteHeader copies for
    // the date.
    return "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on " + DateTimeText(parts)
           + " by Velmor software (" + std::string(host.substr(0, 24)) + ").";
}

// Has to be called before any element is added, as the header takes the first 128 bytes of a MAT
// file. The text is cut at 115 bytes and followed by zeros, which keeps it clear of the version
// and byte order marks in the last four bytes.
void TMATStream::WriteHeader()
{
    std::array<std::uint8_t, 128> header{};
    const std::string text = HeaderText(NowDateTime(), MakerHost());
    std::memcpy(header.data(), text.data(), std::min<std::size_t>(text.size(), 115));
    header[124] = 0x00;
    header[125] = 0x01;
    header[126] = 'I';
    header[127] = 'M';
    FStream.WriteBuffer(header.data(), header.size());
}

// Moves to the end of the stream and fills up with zeros to a multiple of 8: an end at 132 gets 4
// bytes, one at 136 none. Every adding method starts with it, so elements are appended properly
// even after WriteCounts or SetDimension left the stream further up.
void TMATStream::AlignStreamEnd()
{
    const std::int64_t end = FStream.Seek(0, soEnd);
    const std::int64_t padded = MatPadded(end);
    if (padded > end) {
        static constexpr std::array<std::uint8_t, 8> Zeros{};
        FStream.WriteBuffer(Zeros.data(), padded - end);
    }
}

// The words go out in the machine's own byte order, which must be little-endian to agree with the
// "IM" mark in the header.
void TMATStream::WriteWords(std::uint32_t a, std::uint32_t b)
{
    const std::array<std::uint32_t, 2> words{a, b};
    FStream.WriteBuffer(words.data(), sizeof(words));
}

// Takes the current stream position as the element's place, so it must be called after aligning
// and before the tag is written. FItems owns the items one by one, so their addresses hold while
// the list grows.
PMATItem TMATStream::NewItem(PMATItem parent)
{
    FItems.push_back(std::make_unique<TMATItem>());
    PMATItem item = FItems.back().get();
    item->pParent = parent;
    item->nPosition = FStream.Position();
    return item;
}

// Puts the item at the end of a sibling list. Header elements (flags, dimensions, name) stay, as
// later checks read them; any other last element is replaced and released. Memory thus does not
// grow with the number of fields or variables: after flags, dims, name, A, adding B leaves flags,
// dims, name, B.
void TMATStream::Append(PMATItem &head, PMATItem item)
{
    PMATItem *link = &head;
    while (*link != nullptr && (*link)->pLower != nullptr) {
        link = &(*link)->pLower;
    }
    const PMATItem previous = *link;
    if (previous == nullptr) {
        *link = item;
    } else if (previous->Header) {
        previous->pLower = item;
    } else {
        *link = item;
        Release(previous);
    }
}

// Frees an element and everything below it, children first. The next sibling is read beforehand,
// because the child is gone after the call.
void TMATStream::Release(PMATItem item)
{
    for (PMATItem child = item->pDeeper; child != nullptr;) {
        const PMATItem next = child->pLower;
        Release(child);
        child = next;
    }
    // The count may still differ from the one in the file, so position and value are kept for
    // WriteCounts, and the pointer leaves FChangedCounts before it dangles.
    if (item->CountChanged) {
        // Written with the counts of the held elements, in file order, as if still held.
        FReleasedCounts.push_back({item->nPosition, item->Count});
        std::erase(FChangedCounts, item);
    }
    std::erase_if(FItems,
                  [item](const std::unique_ptr<TMATItem> &held) { return held.get() == item; });
}

// Throws unless the parent is a matrix that starts with an 8-byte flags element and has one of the
// two classes. A caller that allows a single class passes it twice, which also selects the wording
// of the last message. Runs before anything is written.
void TMATStream::CheckParent(PMATItem parent,
                             std::string_view what,
                             std::uint8_t wantedClass,
                             std::uint8_t otherClass)
{
    const std::string prefix(what);
    if (parent->DataType != miMATRIX) {
        throw EMATException(prefix + ". Parent must be miMatrix.");
    }
    const PMATItem flags = parent->pDeeper;
    if (flags == nullptr || flags->DataType != miUINT32 || flags->Count != 8) {
        throw EMATException(prefix + ". Array flags of parent incorrect.");
    }
    if (parent->Class != wantedClass && parent->Class != otherClass) {
        throw EMATException(prefix
                            + (wantedClass == otherClass ? ". Parent cannot contain fieldnames."
                                                         : ". Parent cannot contain matrices."));
    }
}

PMATItem TMATStream::AddNewMatrix(std::uint8_t byFlags,
                                  std::uint8_t byClass,
                                  const std::vector<std::int32_t> &arDimensions,
                                  std::string_view sName,
                                  PMATItem pAnItem,
                                  bool bBelow)
{
    // With bBelow the item given is the sibling before the new matrix, so its parent is used. The
    // parent must be read now, as Append may free that sibling.
    const PMATItem parent = bBelow ? (pAnItem != nullptr ? pAnItem->pParent : nullptr) : pAnItem;
    if (parent != nullptr) {
        CheckParent(parent,
                    "Unable to add new matrix \"" + std::string(sName) + "\"",
                    mxCELL_CLASS,
                    mxSTRUCT_CLASS);
    }
    // The matrix's count before any data: 24 bytes are the flags element (8 + 8) and the tag of
    // the dimensions; dimensions take 4 bytes each, rounded up to an even number; a name of up to
    // 4 letters fits into 8 bytes with its tag. A 1 x 1 matrix "src1" has 24 + 8 + 8 = 40, "msrc1"
    // 24 + 8 + 16 = 48.
    const std::int64_t evenDims = (static_cast<std::int64_t>(arDimensions.size()) + 1) / 2 * 2;
    const std::int64_t nameSize = sName.size() <= 4 ? 8 : 8 + MatPadded(std::ssize(sName));
    const std::int64_t count = 24 + 4 * evenDims + nameSize;
    if (count > MaxCount) {
        throw EMATException("Unable to add new matrix \"" + std::string(sName)
                            + "\". Matrix too large.");
    }
    AlignStreamEnd();
    if (parent != nullptr) {
        // The size check first: nothing is written when an ancestor would overflow.
        const std::int64_t position = FStream.Position();
        // An element's count leaves out its own tag, so the ancestors grow by 8 more than the
        // count.
        IncreaseSize(parent, count + 8);
        FStream.SetPosition(position);
    }
    const PMATItem item = NewItem(parent);
    item->DataType = miMATRIX;
    item->Count = static_cast<std::uint32_t>(count);
    item->Class = byClass;
    Append(parent != nullptr ? parent->pDeeper : FFirst, item);

    WriteWords(miMATRIX, item->Count);
    const PMATItem flags = NewItem(item);
    flags->DataType = miUINT32;
    flags->Count = 8;
    flags->Header = true;
    WriteWords(miUINT32, 8);
    // The class sits in the lowest byte and the flags in the one above it.
    WriteWords(static_cast<std::uint32_t>(byClass) | (static_cast<std::uint32_t>(byFlags) << 8), 0);
    item->pDeeper = flags;

    const PMATItem dims = NewItem(item);
    dims->DataType = miINT32;
    dims->Header = true;
    dims->Count = static_cast<std::uint32_t>(4 * arDimensions.size());
    WriteWords(miINT32, dims->Count);
    if (!arDimensions.empty()) {
        FStream.WriteBuffer(arDimensions.data(), 4 * std::ssize(arDimensions));
    }
    AlignStreamEnd();
    flags->pLower = dims;

    const PMATItem name = NewItem(item);
    name->DataType = miINT8;
    name->Header = true;
    name->Count = static_cast<std::uint32_t>(sName.size());
    if (sName.size() <= 4) {
        name->Small = true;
        std::array<char, 4> chars{};
        std::copy(sName.begin(), sName.end(), chars.begin());
        // The small format packs tag and data into 8 bytes: the length goes into the upper half of
        // the first word and the type into the lower, so "src1" gives 4 * 65536 + miINT8, followed
        // by its four letters.
        FStream.WriteBuffer(std::array<std::uint32_t, 1>{name->Count * 65536 + miINT8}.data(), 4);
        FStream.WriteBuffer(chars.data(), 4);
    } else {
        WriteWords(miINT8, name->Count);
        FStream.WriteBuffer(sName.data(), std::ssize(sName));
        AlignStreamEnd();
    }
    dims->pLower = name;
    return item;
}

// With null data only the tag is written (in the small format also four zero bytes), and the
// caller must write the dwSize bytes itself right away. The padding behind the data is left to the
// next AlignStreamEnd, though the parents' counts already include it.
PMATItem TMATStream::AddDataBlock(PMATItem pParent,
                                  std::uint32_t dwDataType,
                                  std::uint32_t dwSize,
                                  const void *pData,
                                  bool bSmallFormatIfPossible)
{
    if (pParent == nullptr) {
        throw EMATException("Data can only be added to a miMatrix.");
    }
    if (pParent->DataType != miMATRIX) {
        throw EMATException("Unable to add data. Parent must be miMatrix.");
    }
    const bool small = bSmallFormatIfPossible && dwSize <= 4;
    // What the parents grow by, tag and padding included: 10 bytes of data add 16 + 8 = 24, while
    // the element's own count stays 10.
    const std::int64_t extra = small ? 8 : MatPadded(dwSize) + 8;
    AlignStreamEnd();
    const std::int64_t position = FStream.Position();
    IncreaseSize(pParent, extra);
    FStream.SetPosition(position);
    const PMATItem item = NewItem(pParent);
    item->DataType = dwDataType;
    item->Count = dwSize;
    item->Small = small;
    Append(pParent->pDeeper, item);
    if (small) {
        std::array<std::uint8_t, 4> bytes{};
        if (dwSize > 0 && pData != nullptr) {
            std::memcpy(bytes.data(), pData, dwSize);
        }
        FStream.WriteBuffer(std::array<std::uint32_t, 1>{dwSize * 65536 + dwDataType}.data(), 4);
        FStream.WriteBuffer(bytes.data(), 4);
    } else {
        WriteWords(dwDataType, dwSize);
        if (dwSize > 0 && pData != nullptr) {
            FStream.WriteBuffer(pData, dwSize);
        }
    }
    return item;
}

PMATItem TMATStream::AddFieldNames(PMATItem pParent, const std::vector<std::string> &sarNames)
{
    if (pParent != nullptr) {
        CheckParent(pParent, "Unable to add fieldnames", mxSTRUCT_CLASS, mxSTRUCT_CLASS);
    }
    std::size_t longest = 0;
    for (const std::string &name : sarNames) {
        if (name.empty()) {
            throw EMATException("Unable to add fieldnames. One of the fieldnames is empty.");
        }
        longest = std::max(longest, name.size());
    }
    // All names take the same width, that of the longest with its closing zero, rounded up to 8:
    // "SampleFrequency" has 15 letters and gives 16, "DateTime" has 8 and gives 16 too.
    const std::uint32_t width =
        static_cast<std::uint32_t>(MatPadded(static_cast<std::int64_t>(longest) + 1));
    if (pParent == nullptr) {
        throw EMATException("Data can only be added to a miMatrix.");
    }
    AddDataBlock(pParent, miINT32, 4, &width, /*bSmallFormatIfPossible=*/true);
    std::vector<char> names(sarNames.size() * width, '\0');
    for (std::size_t i = 0; i < sarNames.size(); ++i) {
        std::copy(sarNames[i].begin(),
                  sarNames[i].end(),
                  names.begin() + static_cast<std::ptrdiff_t>(i * width));
    }
    const PMATItem item =
        AddDataBlock(pParent, miINT8, static_cast<std::uint32_t>(names.size()), nullptr, false);
    FStream.WriteBuffer(names.data(), std::ssize(names));
    return item;
}

// Adds to the counts of an element and all its ancestors. The first pass only checks, so that an
// overflow at the outermost element throws before any count was changed. The file is not touched:
// each element is noted once in FChangedCounts for WriteCounts.
void TMATStream::IncreaseSize(PMATItem AMATItem, std::int64_t dwExtraSize)
{
    for (PMATItem item = AMATItem; item != nullptr; item = item->pParent) {
        const std::int64_t count = static_cast<std::int64_t>(item->Count) + dwExtraSize;
        if (count < 0 || count > MaxCount) {
            throw EMATException("Unable to increase size. Element too large.");
        }
    }
    for (PMATItem item = AMATItem; item != nullptr; item = item->pParent) {
        item->Count =
            static_cast<std::uint32_t>(static_cast<std::int64_t>(item->Count) + dwExtraSize);
        if (!item->CountChanged) {
            item->CountChanged = true;
            FChangedCounts.push_back(item);
        }
    }
}

// Only counts change here; the bytes themselves are the caller's to write. The element counts its
// plain size, the ancestors the padded one: growing from 10 to 15 bytes adds nothing to them, from
// 15 to 17 adds 8.
void TMATStream::GrowDataElement(PMATItem element, std::int64_t extra)
{
    const std::int64_t before = element->Count;
    if (before + extra > MaxCount || extra < 0) {
        throw EMATException("Unable to increase size. Element too large.");
    }
    if (element->pParent != nullptr) {
        IncreaseSize(element->pParent, MatPadded(before + extra) - MatPadded(before));
    }
    element->Count = static_cast<std::uint32_t>(before + extra);
    if (!element->CountChanged) {
        element->CountChanged = true;
        FChangedCounts.push_back(element);
    }
}

// Forgets which counts await writing but leaves the counts in memory as they are; an element that
// grows again is noted again with its full count.
void TMATStream::DropChangedCounts() noexcept
{
    for (const PMATItem item : FChangedCounts) {
        item->CountChanged = false;
    }
    FChangedCounts.clear();
    FReleasedCounts.clear();
}

// Writes the changed counts of held and released elements, sorted by position so that the stream
// moves forward only. The count stands 4 bytes into the tag, behind the type. The notes are
// dropped last: when a write throws, they are still there for the Finish of the destructor.
std::int32_t TMATStream::WriteCounts()
{
    std::vector<TPendingCount> counts = FReleasedCounts;
    for (const PMATItem item : FChangedCounts) {
        counts.push_back({item->nPosition, item->Count});
    }
    std::sort(counts.begin(), counts.end(), [](const TPendingCount &a, const TPendingCount &b) {
        return a.Position < b.Position;
    });
    for (const TPendingCount &count : counts) {
        FStream.SetPosition(count.Position + 4);
        FStream.WriteBuffer(&count.Count, 4);
    }
    DropChangedCounts();
    return static_cast<std::int32_t>(counts.size());
}

// Overwrites one dimension in the file at once, without waiting for Finish. The index counts from
// 0: the second dimension lies 8 + 4 = 12 bytes behind the start of the dimensions element, and
// with two dimensions (8 bytes) index 2 is refused. The matrix must still be held, so not followed
// by a sibling yet.
void TMATStream::SetDimension(PMATItem aMatrix, std::int32_t index, std::int32_t value)
{
    const PMATItem dims = aMatrix->pDeeper != nullptr ? aMatrix->pDeeper->pLower : nullptr;
    if (dims == nullptr || index < 0 || static_cast<std::uint32_t>(index) * 4 >= dims->Count) {
        throw EMATException("Unable to set dimension. Matrix has no such dimension.");
    }
    FStream.SetPosition(dims->nPosition + 8 + 4 * index);
    FStream.WriteBuffer(&value, 4);
}

} // namespace kelvara
