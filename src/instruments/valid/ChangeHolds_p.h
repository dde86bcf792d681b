#pragma once

#include "instruments/settings/TCustomSettings.h"
#include "signals/TCustomSignal.h"

#include <array>
#include <cstddef>
#include <exception>
#include <vector>

namespace kelvara::valid_detail {

// Change holds taken while one batch of notifications is prepared. Release lets them go,
// last first, and raises the first failure only after every hold is released; holds still
// open when the object ends (an exception left the batch) are released without raising, so
// no settings object or signal stays held and swallows later notifications.
class TChangeHolds
{
public:
    TChangeHolds() = default;
    TChangeHolds(const TChangeHolds &) = delete;
    TChangeHolds &operator=(const TChangeHolds &) = delete;
    ~TChangeHolds()
    {
        try {
            Release();
        } catch (...) {
            // Already unwinding or ending: the holds are released, the failure is dropped.
        }
    }

    void Hold(TCustomSettings &settings)
    {
        settings.HoldChanges();
        Push({&settings, nullptr});
    }
    void HoldSignal(TCustomSignal &signal)
    {
        signal.HoldChanges(false);
        Push({nullptr, &signal});
    }
    void Release()
    {
        std::exception_ptr failure;
        while (FCount > 0) {
            const THeld held = Pop();
            try {
                if (held.Settings) {
                    held.Settings->ReleaseChanges();
                } else {
                    held.Signal->ReleaseChanges();
                }
            } catch (...) {
                if (!failure) {
                    failure = std::current_exception();
                }
            }
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

private:
    // One hold: a settings object or a signal.
    struct THeld
    {
        TCustomSettings *Settings;
        TCustomSignal *Signal;
    };
    // A batch holds a few objects; only long batches reach the heap.
    static constexpr std::size_t InlineCount = 4;

    void Push(THeld held)
    {
        if (FCount < InlineCount) {
            FInline[FCount] = held;
        } else {
            FMore.push_back(held);
        }
        ++FCount;
    }
    THeld Pop() noexcept
    {
        --FCount;
        if (FCount < InlineCount) {
            return FInline[FCount];
        }
        const THeld held = FMore.back();
        FMore.pop_back();
        return held;
    }

    std::array<THeld, InlineCount> FInline{};
    std::vector<THeld> FMore;
    std::size_t FCount = 0;
};

} // namespace kelvara::valid_detail
