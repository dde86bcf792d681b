#pragma once

namespace kelvara {

// Sets a re-entry flag for the length of a scope and clears it on every way out.
class TFlagGuard
{
public:
    explicit TFlagGuard(bool &flag) noexcept
        : FFlag(flag)
    {
        FFlag = true;
    }
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard &) = delete;
    TFlagGuard &operator=(const TFlagGuard &) = delete;

private:
    bool &FFlag;
};

} // namespace kelvara
