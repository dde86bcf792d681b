#pragma once

// The compare-and-assign of property setters.

namespace kelvara {

// Sets `field` to `value`; false, leaving it as it is, when it holds that value already (a
// NaN never equals the field, so it always counts as a change).
template <class T>
bool Replace(T &field, const T &value)
{
    if (value == field) {
        return false;
    }
    field = value;
    return true;
}

} // namespace kelvara
