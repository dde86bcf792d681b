#pragma once

namespace kelvara {

// Sets a mark for the span of a scope (to true unless told another value) and clears it on
// every way out.
class TMarkScope
{
public:
    explicit TMarkScope(bool &mark, bool value = true) noexcept
        : FMark(mark)
    {
        FMark = value;
    }
    TMarkScope(const TMarkScope &) = delete;
    TMarkScope &operator=(const TMarkScope &) = delete;
    ~TMarkScope() { FMark = false; }

private:
    bool &FMark;
};

} // namespace kelvara
