#pragma once

namespace kelvara {

// A value that a settings page edits, as it was loaded (Original: the page is modified
// while it shows another one, and Cancel shows it again) and as it was applied last
// (Current: the page can apply while it shows another one). Main thread.
template <class T>
struct TPageValue
{
    T Original{};
    T Current{};

    // After a load of `value`: both take it, except while the page resets to the defaults.
    void Loaded(const T &value, bool resetting)
    {
        if (!resetting) {
            Original = value;
            Current = value;
        }
    }
};

} // namespace kelvara
