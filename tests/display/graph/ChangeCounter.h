#pragma once

namespace kelvara {
class TObject;
}

namespace kelvara::testing {

// Counts the change notifications an object sends.
struct TChangeCounter
{
    void Changed(TObject *) { ++Count; }
    int Count = 0;
};

} // namespace kelvara::testing
