#pragma once

#include "data/objects/DataTestSupport.h"
#include "platform/com/TComPtr.h"
#include "platform/com/TInterfacedObject.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

// What several array tests share: raw element bytes, a reference-counted object whose count
// the tests read, and the message an action throws (the data tests' own).
namespace kelvara::array_test {

using Bytes = std::vector<std::uint8_t>;

// The bytes of the values as they stand in memory.
template <class T>
Bytes Raw(std::initializer_list<T> values)
{
    Bytes bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

class TCountedObject final : public TInterfacedObject<IInterface>
{};

using Counted = TComPtr<TCountedObject>;

inline Counted NewCounted()
{
    return Counted(new TCountedObject);
}

// References held by others than the test's own one.
inline std::int32_t Extra(const Counted &object)
{
    return object->RefCount() - 1;
}

using data_test::MessageOf;

} // namespace kelvara::array_test
