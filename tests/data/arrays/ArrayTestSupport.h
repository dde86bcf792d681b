#pragma once

#include "platform/com/TComPtr.h"
#include "platform/com/TInterfacedObject.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

// What several array tests share: raw element bytes, a reference-counted object whose count
// the tests read, and the message an action throws.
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

// The message of the exception the action throws, or "no exception".
inline std::string MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no exception";
}

} // namespace kelvara::array_test
