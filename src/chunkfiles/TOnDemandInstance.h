#pragma once

#include <memory>

namespace kelvara {

// The program-wide instance of T, made on first use. Free ends it (at shutdown, or between
// tests); a later use makes a new one. Main thread only.
template <class T>
class TOnDemandInstance
{
public:
    T &Get()
    {
        if (!FInstance) {
            FInstance = std::make_unique<T>();
        }
        return *FInstance;
    }
    void Free() noexcept { FInstance.reset(); }

private:
    std::unique_ptr<T> FInstance;
};

} // namespace kelvara
