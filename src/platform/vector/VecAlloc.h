#pragma once

#include <cstddef>
#include <new>

namespace kelvara {

// Boundary of every block VecAlloc hands out, in bytes: enough for the widest vector unit
// and one cache line.
inline constexpr std::size_t VecAlignment = 64;

// A block of at least `bytes` bytes whose first byte lies on a VecAlignment boundary, or
// nullptr when the memory cannot be had. A request of 0 bytes gives a valid block that holds
// nothing. The contents are not defined. Free it with VecFree. Thread-safe.
[[nodiscard]] void *VecAlloc(std::size_t bytes) noexcept;
// Frees a block of VecAlloc or VecAllocStream; nullptr is ignored.
void VecFree(void *block) noexcept;

// Size and boundary of the kernel's huge pages on x86-64, in bytes.
inline constexpr std::size_t VecHugePageBytes = std::size_t{2} << 20;

// A block for values passed over from end to end (a transform's buffer, a window table): as
// VecAlloc, and from VecHugePageBytes on taken in whole huge pages on their boundary and
// offered to the kernel to back with huge pages, so that a pass crosses fewer page-table
// entries. The kernel may decline; the block is then backed as any other. Free it with
// VecFree. Thread-safe.
[[nodiscard]] void *VecAllocStream(std::size_t bytes) noexcept;

// The allocator of containers whose values are passed over as a stream (VecAllocStream).
template <class T>
struct TVecStreamAllocator
{
    using value_type = T;

    TVecStreamAllocator() noexcept = default;
    template <class U>
    TVecStreamAllocator(const TVecStreamAllocator<U> &) noexcept
    {}

    [[nodiscard]] T *allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        void *block = VecAllocStream(n * sizeof(T));
        if (!block) {
            throw std::bad_alloc();
        }
        return static_cast<T *>(block);
    }
    void deallocate(T *block, std::size_t) noexcept { VecFree(block); }

    template <class U>
    bool operator==(const TVecStreamAllocator<U> &) const noexcept
    {
        return true;
    }
};

} // namespace kelvara
