#include "platform/vector/VecAlloc.h"

#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace kelvara {

void *VecAlloc(std::size_t bytes) noexcept
{
    // aligned_alloc wants a whole number of alignment units; a size that cannot be rounded
    // up is more than any memory holds.
    if (bytes > static_cast<std::size_t>(-1) - VecAlignment) {
        return nullptr;
    }
    const std::size_t rounded = (bytes + VecAlignment - 1) / VecAlignment * VecAlignment;
    return std::aligned_alloc(VecAlignment, rounded == 0 ? VecAlignment : rounded);
}

void *VecAllocStream(std::size_t bytes) noexcept
{
    if (bytes < VecHugePageBytes) {
        return VecAlloc(bytes);
    }
    if (bytes > static_cast<std::size_t>(-1) - VecHugePageBytes) {
        return nullptr;
    }
    const std::size_t rounded =
        (bytes + VecHugePageBytes - 1) / VecHugePageBytes * VecHugePageBytes;
    void *block = std::aligned_alloc(VecHugePageBytes, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Advice before the first touch: the pages are then made huge as they are first written.
    // A refusal (no huge pages in this kernel) changes nothing else.
    if (block) {
        madvise(block, rounded, MADV_HUGEPAGE);
    }
#endif
    return block;
}

void VecFree(void *block) noexcept
{
    std::free(block);
}

} // namespace kelvara
