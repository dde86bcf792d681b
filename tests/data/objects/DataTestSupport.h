#pragma once

#include "data/arrays/TArrayNew.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvara::data_test {

// A stored array over the given values, starting at index low.
template <class T>
TComPtr<IArrayNew> Make(std::vector<T> values, std::int64_t low = 0)
{
    return TArrayNew<T>::Create(std::make_shared<TStorage<T>>(values.begin(), values.end()), low);
}

// The message of the exception the action raises, or "no exception".
inline std::string MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no exception";
}

} // namespace kelvara::data_test
