#pragma once

#include "platform/rtl/Exception.h"

#include <string>

namespace kelvara::rtl_test {

// The class name of the exception the action raises, or "" when it raises none.
template <class F>
std::string RaisedClass(F &&action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.ClassName();
    }
    return "";
}

} // namespace kelvara::rtl_test
