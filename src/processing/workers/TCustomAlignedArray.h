#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kelvara {

// A block of FLength elements of FElementSize bytes whose first element lies on an
// FAlignment boundary (a power of two, in bytes), for the spectrum code's sample buffers.
// The storage is at least 64-byte aligned whatever the alignment asked for. Subclasses hand
// out a typed view of exactly FLength elements and follow every move of the start in
// DataStartChanged. Storage of a huge page or more, for an alignment of at most one, is
// offered to the kernel for huge pages: a transform passes over it several times a record.
// Owned by one worker or block; one thread.
class TCustomAlignedArray
{
public:
    TCustomAlignedArray(const TCustomAlignedArray &) = delete;
    TCustomAlignedArray &operator=(const TCustomAlignedArray &) = delete;
    virtual ~TCustomAlignedArray();

    // Nothing when nLength equals the length. Otherwise the start becomes nil (with
    // DataStartChanged), the length is stored and, for nLength > 0, new storage is taken
    // and its start announced. The contents after a change of length are not defined.
    // Raises EOutOfMemory when the storage cannot be had and ERangeError for a negative
    // length; the buffer is then left as it was.
    void SetLength(std::int32_t nLength);

    std::int32_t Alignment() const noexcept { return FAlignment; }
    std::int32_t ElementSize() const noexcept { return FElementSize; }
    std::int32_t Length() const noexcept { return FLength; }
    // nil while the length is 0.
    std::byte *DataStart() const noexcept { return FDataStart; }

protected:
    // Raises an Exception "<sClassName>: alignment must by a power of 2!" when dwAlignment is
    // 0 or not a power of two. sClassName is a static text of the subclass. The constructor
    // of the concrete class then calls SetLength, so that its DataStartChanged runs.
    TCustomAlignedArray(const char *sClassName,
                        std::int32_t nElementSize,
                        std::int32_t dwAlignment);

    // Called whenever the start changes, also when it becomes nil.
    virtual void DataStartChanged() noexcept = 0;
    // For the destructor of the concrete class: clears the start (with DataStartChanged)
    // before the storage goes.
    void ReleaseStorage() noexcept;

private:
    // Frees storage of operator new with the alignment, or of VecAllocStream for 0.
    struct TFreeStorage
    {
        std::size_t Alignment;
        void operator()(std::byte *storage) const noexcept;
    };

    std::int32_t FAlignment;
    std::int32_t FElementSize;
    std::int32_t FLength = 0;
    std::unique_ptr<std::byte, TFreeStorage> FData;
    std::byte *FDataStart = nullptr;
};

} // namespace kelvara
