#pragma once

#include "platform/rtl/Exception.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

class TStream;

// Raised by the checks of TMATStream before anything is written.
class EMATException : public Exception
{
public:
    explicit EMATException(std::string_view message);
    const char *ClassName() const noexcept override { return "EMATException"; }
};

// The precision sample data is written in.
enum class TMatResolution : std::uint8_t { mrSingle, mrDouble };

// Element types and matrix classes of the MAT level 5 format that the program writes.
inline constexpr std::uint32_t miINT8 = 1;
inline constexpr std::uint32_t miUINT16 = 4;
inline constexpr std::uint32_t miINT32 = 5;
inline constexpr std::uint32_t miUINT32 = 6;
inline constexpr std::uint32_t miSINGLE = 7;
inline constexpr std::uint32_t miDOUBLE = 9;
inline constexpr std::uint32_t miMATRIX = 14;
inline constexpr std::uint8_t mxCELL_CLASS = 1;
inline constexpr std::uint8_t mxSTRUCT_CLASS = 2;
inline constexpr std::uint8_t mxCHAR_CLASS = 4;
inline constexpr std::uint8_t mxDOUBLE_CLASS = 6;
inline constexpr std::uint8_t mxSINGLE_CLASS = 7;
inline constexpr std::uint8_t mxUINT32_CLASS = 13;

// By TMatResolution: matrix class, data element type, bytes per sample, sample type code.
inline constexpr std::uint8_t MatResolutionClass[2] = {mxSINGLE_CLASS, mxDOUBLE_CLASS};
inline constexpr std::uint32_t MatResolutionDataType[2] = {miSINGLE, miDOUBLE};
inline constexpr std::uint32_t MatResolutionSampleSize[2] = {4, 8};
inline constexpr std::uint32_t MatResolutionSampleType[2] = {0x40000, 0x80000};

constexpr std::size_t MatIndex(TMatResolution resolution) noexcept
{
    return static_cast<std::size_t>(resolution);
}

// One element the writer wrote. The writer keeps what it needs to check parents and to
// grow counts (type, byte count, class of a matrix), so it never reads the file back.
// pDeeper and pLower link only the elements the writer still holds (see TMATStream).
struct TMATItem
{
    // Position of the element's tag.
    std::int64_t nPosition = 0;
    TMATItem *pParent = nullptr;
    TMATItem *pDeeper = nullptr;
    TMATItem *pLower = nullptr;
    std::uint32_t DataType = 0;
    // The tag's byte count (data bytes without tag and padding).
    std::uint32_t Count = 0;
    // Matrices: the class of their array flags.
    std::uint8_t Class = 0;
    bool Small = false;
    bool CountChanged = false;
    // The array flags, dimensions or name of a matrix: held as long as the matrix is.
    bool Header = false;
};
using PMATItem = TMATItem *;

// Writes MAT level 5 files (little-endian) onto a seekable stream that starts at position
// 0: the header, matrices with their array flags, dimensions and names, matrices nested in
// struct and cell matrices, field names and data elements. Every element starts at a
// multiple of 8. Counts of enclosing matrices are kept right while elements are added, also
// long after a matrix was written (IncreaseSize), which is what streaming relies on. Counts
// are checked in 64 bits: an element that would take a count past 2^32 - 1 raises before
// anything is written. It only writes, so it works on write-only streams. The stream is
// not owned. One thread at a time.
//
// Only elements that can still change are held: the last element at each level of the file
// (the open path from the last top-level matrix down to the element written last) and the
// array flags, dimensions and name of every matrix held. An element is complete once
// another element follows it in its parent (or at the top level); it is then freed with
// everything inside it, so a handle stays valid only while its element is the last one of
// its parent or the header of a held matrix. A file of any length costs a few items.
class TMATStream
{
public:
    explicit TMATStream(TStream &aStream);
    // Writes what Finish has not written, without a word about failures; the caller frees
    // the stream afterwards.
    ~TMATStream();
    TMATStream(const TMATStream &) = delete;
    TMATStream &operator=(const TMATStream &) = delete;

    // The 128-byte header at the current position; `host` is cut to 24 characters.
    void WriteHeader();
    static std::string HeaderText(double dateTime, std::string_view host);

    // With bBelow false, pAnItem is the parent (nullptr: top level) and the matrix becomes
    // its last child; with bBelow true the matrix follows pAnItem, which is the last child
    // of its parent (or the last top-level matrix; nullptr appends at the top level).
    PMATItem AddNewMatrix(std::uint8_t byFlags,
                          std::uint8_t byClass,
                          const std::vector<std::int32_t> &arDimensions,
                          std::string_view sName,
                          PMATItem pAnItem,
                          bool bBelow);
    // A data element as the last child of the matrix. With pData nullptr the bytes are
    // counted but not written: the caller writes exactly dwSize bytes right after the call.
    PMATItem AddDataBlock(PMATItem pParent,
                          std::uint32_t dwDataType,
                          std::uint32_t dwSize,
                          const void *pData,
                          bool bSmallFormatIfPossible);
    // The field names of a struct; answers the names element.
    PMATItem AddFieldNames(PMATItem pParent, const std::vector<std::string> &sarNames);
    // Adds to the byte count of the item and of every ancestor, raising when a count would
    // pass 2^32 - 1 (nothing changed then). The counts reach the stream with WriteCounts.
    void IncreaseSize(PMATItem AMATItem, std::int64_t dwExtraSize);
    // Data appended to the data element, the last element of the file: its count grows by
    // `extra` and the counts of its ancestors by what that adds with padding. Raises before
    // changing anything when a count would pass 2^32 - 1.
    void GrowDataElement(PMATItem element, std::int64_t extra);
    // Zero bytes up to the next multiple of 8 at the stream end.
    void PadEnd() { AlignStreamEnd(); }
    // Rewrites one 32-bit dimension of a matrix (index from 0) and keeps the stream there.
    void SetDimension(PMATItem aMatrix, std::int32_t index, std::int32_t value);

    // Writes the counts IncreaseSize changed (each once, in file order) and answers how many.
    // The destructor writes what is left; a stream writer calls it after a block's samples,
    // so that counts in the written part never cover bytes that are not there yet.
    std::int32_t WriteCounts();
    // Forgets the counts not written yet (a stream writer rolling a failed block back).
    void DropChangedCounts() noexcept;
    // Completes the file: writes the changed counts and pads the stream end to a multiple
    // of 8. The stream's errors propagate; a file reported complete calls it first.
    void Finish();

    TStream &Stream() const noexcept { return FStream; }
    // How many elements the writer holds.
    std::size_t HeldItemCount() const noexcept { return FItems.size(); }

private:
    // A changed count of an element freed before the count was written.
    struct TPendingCount
    {
        std::int64_t Position = 0;
        std::uint32_t Count = 0;
    };

    PMATItem NewItem(PMATItem parent);
    // Links `item` as the last element of the list at `head`; the element it follows is
    // complete then and freed unless it is a matrix's header.
    void Append(PMATItem &head, PMATItem item);
    // Frees a complete element and everything inside it, keeping a changed count to write.
    void Release(PMATItem item);
    void AlignStreamEnd();
    void WriteWords(std::uint32_t a, std::uint32_t b);
    void CheckParent(PMATItem parent,
                     std::string_view what,
                     std::uint8_t wantedClass,
                     std::uint8_t otherClass);

    TStream &FStream;
    std::int64_t FStartPos;
    // The last top-level matrix (the earlier ones are complete).
    PMATItem FFirst = nullptr;
    std::vector<std::unique_ptr<TMATItem>> FItems;
    std::vector<PMATItem> FChangedCounts;
    std::vector<TPendingCount> FReleasedCounts;
};

// x rounded up to a multiple of 8.
constexpr std::int64_t MatPadded(std::int64_t x) noexcept
{
    return (x + 7) / 8 * 8;
}

} // namespace kelvara
