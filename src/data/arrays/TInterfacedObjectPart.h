#pragma once

#include <atomic>
#include <cstdint>

namespace kelvara {

// Keeps an object's own reference count for descendants that implement IInterface
// themselves. The count starts at 0 and changes atomically.
class TInterfacedObjectPart
{
public:
    TInterfacedObjectPart() = default;
    TInterfacedObjectPart(const TInterfacedObjectPart &) = delete;
    TInterfacedObjectPart &operator=(const TInterfacedObjectPart &) = delete;
    virtual ~TInterfacedObjectPart() = default;

    std::int32_t RefCount() const noexcept { return FRefCount.load(); }

protected:
    std::atomic<std::int32_t> FRefCount{0};
};

} // namespace kelvara
