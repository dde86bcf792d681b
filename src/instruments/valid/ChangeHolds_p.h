#pragma once

#include "instruments/settings/TCustomSettings.h"
#include "signals/TCustomSignal.h"

#include <exception>
#include <functional>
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
        FReleases.push_back([&settings] { settings.ReleaseChanges(); });
    }
    void HoldSignal(TCustomSignal &signal)
    {
        signal.HoldChanges(false);
        FReleases.push_back([&signal] { signal.ReleaseChanges(); });
    }
    void Release()
    {
        std::exception_ptr failure;
        while (!FReleases.empty()) {
            const std::function<void()> release = std::move(FReleases.back());
            FReleases.pop_back();
            try {
                release();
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
    std::vector<std::function<void()>> FReleases;
};

} // namespace kelvara::valid_detail
