#pragma once

#include "platform/vector/RealDft.h"

#include <atomic>
#include <cstdint>
#include <fftw3.h>

namespace kelvara {

// What a plan run through the new-array execute must match: the length, in place or not,
// and the transform library's alignment class of each array.
struct TRealDftPlanKey
{
    std::int32_t n = 0;
    bool bInPlace = false;
    int nSourceClass = 0;
    int nTargetClass = 0;
    friend bool operator==(const TRealDftPlanKey &, const TRealDftPlanKey &) = default;
};

enum class TRealDftPlanState : std::uint8_t {
    psUnplanned, // not asked for yet, or its plan went with a finalisation
    psQueued,
    psPlanning,
    psReady,
    psFailed
};

// One plan, shared by the cache, the planner's queue and the handles, each holding one
// reference. The planner alone makes and destroys FPlan; transforms read it without a lock.
struct TRealDftPlanRecord
{
    explicit TRealDftPlanRecord(const TRealDftPlanKey &key) noexcept
        : Key(key)
    {}

    const TRealDftPlanKey Key;
    std::atomic<std::int32_t> FRefCount{1};
    std::atomic<fftw_plan> FPlan{nullptr};
    // The rest is guarded by the planner's lock.
    TRealDftPlanState FState = TRealDftPlanState::psUnplanned;
    // The planner's list of live records, and its list of records whose plan waits for
    // destruction after their last reference went.
    TRealDftPlanRecord *FPrevLive = nullptr;
    TRealDftPlanRecord *FNextLive = nullptr;
    TRealDftPlanRecord *FNextRetired = nullptr;
};

namespace real_dft {

TRealDftPlanKey KeyOf(std::int32_t n, const double *source, const double *target) noexcept;

void AddRef(TRealDftPlanRecord &record) noexcept;
// The last release hands the record's plan to the planner for destruction.
void Release(TRealDftPlanRecord *record) noexcept;

// The cached record of the key, or a new one queued for the planner; with one reference for
// the caller.
TRealDftPlanRecord *Request(const TRealDftPlanKey &key);
// The record's plan: at once when made, otherwise after the planner has made it (nullptr
// when it failed or the planner is stopping).
fftw_plan WaitForPlan(TRealDftPlanRecord &record) noexcept;

void CountSizeQuery() noexcept;
TRealDftStatistics Statistics() noexcept;

// Drains and joins the planner thread; see FinalizeVectorLayer.
void StopPlanner() noexcept;

} // namespace real_dft

} // namespace kelvara
