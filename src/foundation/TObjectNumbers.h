#pragma once

#include "foundation/TGUIDList.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// Numbers of the living objects per class identifier, so that each object of a class gets
// a number no other living object of the class has. A new number is the most recently
// handed out number still in use plus one (1 for the first); returned numbers can be handed
// out again, and a class whose numbers are all returned starts again from 1. Main thread.
class TObjectNumbers
{
public:
    // Hands out the next number of the class and records it as in use.
    std::uint32_t Get(const TGUID &aGUID);
    // Removes the number from the class's numbers in use; nothing when it is not there.
    void Return(const TGUID &aGUID, std::uint32_t nNumber);

private:
    TGUIDList FGuids;
    // Parallel to FGuids: each class's numbers in use, in the order handed out.
    std::vector<std::vector<std::uint32_t>> FNumbers;
};

// The program's registry, created on first use.
TObjectNumbers &GetObjectNumbers();

} // namespace kelvara
