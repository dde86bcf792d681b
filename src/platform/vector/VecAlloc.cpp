#include "platform/vector/VecAlloc.h"

#include <cstdlib>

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

void VecFree(void *block) noexcept
{
    std::free(block);
}

} // namespace kelvara
