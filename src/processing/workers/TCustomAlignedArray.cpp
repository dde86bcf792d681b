/*
 * Holds one block of equal-sized elements at an aligned address and swaps it for another when the
 * length changes. SetLength obtains the new block first, then has DataStartChanged report nil,
 * then replaces the storage and reports the new start. Two allocators supply the storage, so each
 * block carries its own way of being freed in its deleter. ReleaseStorage takes the same nil step
 * before it frees.
 */
#include "processing/workers/TCustomAlignedArray.h"

#include "platform/rtl/Exception.h"
#include "platform/vector/VecAlloc.h"

#include <algorithm>
#include <new>
#include <string>

namespace kelvara {

namespace {

// The storage is never less aligned than a cache line and the widest vector unit.
constexpr std::size_t MinimumStorageAlignment = 64;

} // namespace

TCustomAlignedArray::TCustomAlignedArray(const char *sClassName,
                                         std::int32_t nElementSize,
                                         std::int32_t dwAlignment)
    : FAlignment(dwAlignment)
    , FElementSize(nElementSize)
    , FData(nullptr, TFreeStorage{MinimumStorageAlignment})
{
    // A power of two has a single bit set: 64 & 63 is 0, while 48 & 47 is 32. Zero and negative
    // values are refused before the subtraction is reached.
    if (dwAlignment <= 0 || (dwAlignment & (dwAlignment - 1)) != 0) {
        throw Exception(std::string(sClassName) + ": alignment must by a power of 2!");
    }
}

TCustomAlignedArray::~TCustomAlignedArray() = default;

void TCustomAlignedArray::TFreeStorage::operator()(std::byte *storage) const noexcept
{
    if (Alignment == 0) {
        VecFree(storage);
    } else {
        ::operator delete(storage, std::align_val_t(Alignment));
    }
}

void TCustomAlignedArray::SetLength(std::int32_t nLength)
{
    if (nLength == FLength) {
        return;
    }
    if (nLength < 0) {
        throw ERangeError();
    }
    // The new storage is taken first, so that a failure leaves the buffer as it was. The
    // size is computed in 64 bits.
    std::unique_ptr<std::byte, TFreeStorage> storage(nullptr, FData.get_deleter());
    if (nLength > 0) {
        const std::uint64_t bytes =
            static_cast<std::uint64_t>(nLength) * static_cast<std::uint64_t>(FElementSize);
        const std::size_t alignment =
            std::max<std::size_t>(MinimumStorageAlignment, static_cast<std::size_t>(FAlignment));
        // Two positive 32-bit factors stay below 2^62, within a 64-bit PTRDIFF_MAX. A negative
        // element size becomes a huge unsigned product through the casts and ends here.
        if (bytes > static_cast<std::uint64_t>(PTRDIFF_MAX)) {
            throw EOutOfMemory();
        }
        if (bytes >= VecHugePageBytes && alignment <= VecHugePageBytes) {
            storage = std::unique_ptr<std::byte, TFreeStorage>(
                static_cast<std::byte *>(VecAllocStream(static_cast<std::size_t>(bytes))),
                TFreeStorage{0});
        } else {
            storage = std::unique_ptr<std::byte, TFreeStorage>(
                static_cast<std::byte *>(::operator new(
                    static_cast<std::size_t>(bytes), std::align_val_t(alignment), std::nothrow)),
                TFreeStorage{alignment});
        }
        if (!storage) {
            throw EOutOfMemory();
        }
    }
    if (FDataStart != nullptr) {
        FDataStart = nullptr;
        DataStartChanged();
    }
    FLength = nLength;
    // The old block is freed with its own deleter before the new one is taken over, which is why
    // nil was reported above.
    FData = std::move(storage);
    if (FData) {
        FDataStart = FData.get();
        DataStartChanged();
    }
}

void TCustomAlignedArray::ReleaseStorage() noexcept
{
    if (FDataStart != nullptr) {
        FDataStart = nullptr;
        DataStartChanged();
    }
    FData.reset();
    FLength = 0;
}

} // namespace kelvara
