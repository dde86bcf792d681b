#pragma once

#include <cstdint>
#include <vector>

namespace kelvara {

enum class TApplicationStatus : std::uint8_t { asNormal, asLoading };

// The program's stack of statuses: loaders push asLoading before a load and pop it in their
// clean-up, so that automatic adjustments (axis ranges, following a stream) wait until the
// load is complete. Each Push is matched by one Pop. Main thread.
class TAppStatusStack
{
public:
    void Push(TApplicationStatus newStatus) { FStatusStack.push_back(newStatus); }
    // Nothing when the stack is empty.
    void Pop() noexcept
    {
        if (!FStatusStack.empty()) {
            FStatusStack.pop_back();
        }
    }
    // The top value; asNormal when the stack is empty.
    TApplicationStatus Status() const noexcept
    {
        return FStatusStack.empty() ? TApplicationStatus::asNormal : FStatusStack.back();
    }

private:
    std::vector<TApplicationStatus> FStatusStack;
};

// The program's one stack, made on first use and kept to the end of the program.
TAppStatusStack &AppStatusStack();

// Holds the program's status at "loading" for its lifetime, on every way out.
class TLoadingStatusScope
{
public:
    TLoadingStatusScope() { AppStatusStack().Push(TApplicationStatus::asLoading); }
    ~TLoadingStatusScope() { AppStatusStack().Pop(); }
    TLoadingStatusScope(const TLoadingStatusScope &) = delete;
    TLoadingStatusScope &operator=(const TLoadingStatusScope &) = delete;
};

} // namespace kelvara
