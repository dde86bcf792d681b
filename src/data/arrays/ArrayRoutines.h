#pragma once

#include <cstdint>

namespace kelvara {

class IArrayNew;

// Gives every reference held in elements pos..pos + count - 1 (positions from the array's
// first element) one more owner, after those elements were filled by a raw copy: the slots of
// interface arrays and the interface fields of message records. count < 0 means up to the
// end, and a count reaching beyond the end is cut; nothing happens unless 0 <= pos < length.
void AddRefArrayElements(IArrayNew *array, std::int32_t pos, std::int32_t count);
// Lets go of the references held in elements pos..pos + count - 1 and leaves those slots nil,
// before they are overwritten by a raw copy; positions and count as for AddRefArrayElements.
void ReleaseArrayElements(IArrayNew *array, std::int32_t pos, std::int32_t count);

} // namespace kelvara
