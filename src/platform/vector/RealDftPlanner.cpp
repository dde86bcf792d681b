#include "platform/vector/RealDft_p.h"
#include "platform/vector/VecAlloc.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kelvara::real_dft {

namespace {

// Plans the cache keeps; a record evicted from it lives on while a handle holds it.
constexpr std::size_t CacheCapacity = 16;

// An array the planner plans on instead of a caller's, whose start can be moved to any
// alignment class a double array can have.
class TScratch
{
public:
    explicit TScratch(std::size_t bytes) noexcept
        : FBlock(VecAlloc(bytes + VecAlignment))
    {}
    TScratch(const TScratch &) = delete;
    TScratch &operator=(const TScratch &) = delete;
    ~TScratch() { VecFree(FBlock); }

    // nullptr when the memory could not be had or no start has the class.
    double *AtClass(int alignmentClass) const noexcept
    {
        if (FBlock == nullptr) {
            return nullptr;
        }
        auto *bytes = static_cast<unsigned char *>(FBlock);
        for (std::size_t offset = 0; offset < VecAlignment; offset += sizeof(double)) {
            auto *start = reinterpret_cast<double *>(bytes + offset);
            if (fftw_alignment_of(start) == alignmentClass) {
                return start;
            }
        }
        return nullptr;
    }

private:
    void *FBlock;
};

// The one thread that makes and destroys the transform library's plans, with the plan cache
// and the queue of plans to make. Every member is guarded by FLock; the library's planner
// itself runs under FLibraryLock, outside FLock, so lookups never wait for a planning.
class TPlanner
{
public:
    TPlanner() { FCache.reserve(CacheCapacity + 1); }

    TRealDftPlanRecord *Request(const TRealDftPlanKey &key);
    fftw_plan WaitForPlan(TRealDftPlanRecord &record) noexcept;
    void Release(TRealDftPlanRecord *record) noexcept;
    void Stop() noexcept;
    TRealDftStatistics Statistics() noexcept;

    std::atomic<std::int64_t> FSizeQueries{0};

private:
    void EnsureRunningLocked();
    void ReleaseLocked(TRealDftPlanRecord *record) noexcept;
    void RetireLocked(TRealDftPlanRecord *record) noexcept;
    void Run() noexcept;
    void FinishLocked() noexcept;
    fftw_plan MakePlan(const TRealDftPlanKey &key) noexcept;
    void DestroyRetired(TRealDftPlanRecord *chain) noexcept;

    std::mutex FLock;
    std::condition_variable FWork;
    std::condition_variable FPlanned;
    std::deque<TRealDftPlanRecord *> FQueue;
    // Most recently requested first.
    std::vector<TRealDftPlanRecord *> FCache;
    TRealDftPlanRecord *FLive = nullptr;
    TRealDftPlanRecord *FRetired = nullptr;
    std::thread FThread;
    bool FStopping = false;
    std::int64_t FPlansMade = 0;
    std::chrono::nanoseconds FPlanningTime{0};
    std::int64_t FWaits = 0;
    std::int64_t FPlannerStarts = 0;
    // Around every call of the library's planner, plan destruction and clean-up.
    std::mutex FLibraryLock;
};

// Never destroyed: handles held by other statics may be released during the program's
// exit, after the destructors of this file would have run.
TPlanner &Planner() noexcept
{
    static TPlanner *const planner = new TPlanner;
    return *planner;
}

TRealDftPlanRecord *TPlanner::Request(const TRealDftPlanKey &key)
{
    std::lock_guard lock(FLock);
    const auto found = std::find_if(
        FCache.begin(), FCache.end(), [&key](TRealDftPlanRecord *r) { return r->Key == key; });
    if (found != FCache.end()) {
        std::rotate(FCache.begin(), found, found + 1);
        AddRef(*FCache.front());
        return FCache.front();
    }
    EnsureRunningLocked();
    auto *record = new TRealDftPlanRecord(key);
    try {
        FQueue.push_back(record);
    } catch (...) {
        delete record;
        throw;
    }
    // Nothing below throws: one reference each for the cache, the queue and the caller.
    record->FRefCount.store(3, std::memory_order_relaxed);
    record->FState = TRealDftPlanState::psQueued;
    record->FNextLive = FLive;
    if (FLive != nullptr) {
        FLive->FPrevLive = record;
    }
    FLive = record;
    FCache.insert(FCache.begin(), record);
    if (FCache.size() > CacheCapacity) {
        TRealDftPlanRecord *oldest = FCache.back();
        FCache.pop_back();
        ReleaseLocked(oldest);
    }
    FWork.notify_one();
    return record;
}

fftw_plan TPlanner::WaitForPlan(TRealDftPlanRecord &record) noexcept
{
    std::unique_lock lock(FLock);
    switch (record.FState) {
    case TRealDftPlanState::psReady:
        return record.FPlan.load(std::memory_order_acquire);
    case TRealDftPlanState::psQueued: {
        // Asked for now: it goes before the plans only prepared in advance.
        const auto queued = std::find(FQueue.begin(), FQueue.end(), &record);
        if (queued != FQueue.end()) {
            std::rotate(FQueue.begin(), queued, queued + 1);
        }
        break;
    }
    case TRealDftPlanState::psPlanning:
        break;
    case TRealDftPlanState::psUnplanned:
    case TRealDftPlanState::psFailed:
        if (FStopping) {
            return nullptr;
        }
        try {
            EnsureRunningLocked();
            FQueue.push_front(&record);
        } catch (...) {
            return nullptr;
        }
        AddRef(record);
        record.FState = TRealDftPlanState::psQueued;
        break;
    }
    ++FWaits;
    FWork.notify_one();
    FPlanned.wait(lock, [&record] {
        return record.FState != TRealDftPlanState::psQueued
               && record.FState != TRealDftPlanState::psPlanning;
    });
    return record.FPlan.load(std::memory_order_acquire);
}

void TPlanner::Release(TRealDftPlanRecord *record) noexcept
{
    if (record->FRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    // No one can find the record any more: the cache and the queue hold references while
    // they list it.
    std::lock_guard lock(FLock);
    RetireLocked(record);
}

void TPlanner::ReleaseLocked(TRealDftPlanRecord *record) noexcept
{
    if (record->FRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        RetireLocked(record);
    }
}

// After the last reference: the record leaves the live list; its plan, when it has one,
// goes to the planner for destruction, together with the record.
void TPlanner::RetireLocked(TRealDftPlanRecord *record) noexcept
{
    if (record->FPrevLive != nullptr) {
        record->FPrevLive->FNextLive = record->FNextLive;
    } else {
        FLive = record->FNextLive;
    }
    if (record->FNextLive != nullptr) {
        record->FNextLive->FPrevLive = record->FPrevLive;
    }
    if (record->FPlan.load(std::memory_order_acquire) == nullptr) {
        delete record;
        return;
    }
    record->FNextRetired = FRetired;
    FRetired = record;
    FWork.notify_one();
}

void TPlanner::EnsureRunningLocked()
{
    if (FThread.joinable() || FStopping) {
        return;
    }
    FThread = std::thread([this] { Run(); });
    ++FPlannerStarts;
}

void TPlanner::Run() noexcept
{
    std::unique_lock lock(FLock);
    for (;;) {
        FWork.wait(lock, [this] { return FStopping || !FQueue.empty() || FRetired != nullptr; });
        if (FStopping) {
            break;
        }
        TRealDftPlanRecord *retired = std::exchange(FRetired, nullptr);
        TRealDftPlanRecord *record = nullptr;
        if (!FQueue.empty()) {
            record = FQueue.front();
            FQueue.pop_front();
            record->FState = TRealDftPlanState::psPlanning;
        }
        lock.unlock();
        DestroyRetired(retired);
        fftw_plan plan = nullptr;
        std::chrono::nanoseconds took{0};
        if (record != nullptr) {
            const auto start = std::chrono::steady_clock::now();
            plan = MakePlan(record->Key);
            took = std::chrono::steady_clock::now() - start;
        }
        lock.lock();
        if (record != nullptr) {
            record->FPlan.store(plan, std::memory_order_release);
            record->FState =
                plan != nullptr ? TRealDftPlanState::psReady : TRealDftPlanState::psFailed;
            if (plan != nullptr) {
                ++FPlansMade;
                FPlanningTime += took;
            }
            FPlanned.notify_all();
            ReleaseLocked(record);
        }
    }
    FinishLocked();
}

// The planner's last work before its thread ends: plans still queued are dropped, the cache
// lets its plans go, and every plan still alive is destroyed, also one a handle holds.
void TPlanner::FinishLocked() noexcept
{
    for (TRealDftPlanRecord *record : FQueue) {
        record->FState = TRealDftPlanState::psUnplanned;
        ReleaseLocked(record);
    }
    FQueue.clear();
    for (TRealDftPlanRecord *record : FCache) {
        ReleaseLocked(record);
    }
    FCache.clear();
    std::lock_guard library(FLibraryLock);
    for (TRealDftPlanRecord *record = FLive; record != nullptr; record = record->FNextLive) {
        if (fftw_plan plan = record->FPlan.exchange(nullptr, std::memory_order_acq_rel)) {
            fftw_destroy_plan(plan);
        }
        record->FState = TRealDftPlanState::psUnplanned;
    }
    for (TRealDftPlanRecord *record = std::exchange(FRetired, nullptr); record != nullptr;) {
        fftw_destroy_plan(record->FPlan.load(std::memory_order_acquire));
        delete std::exchange(record, record->FNextRetired);
    }
    fftw_cleanup();
    FPlanned.notify_all();
}

fftw_plan TPlanner::MakePlan(const TRealDftPlanKey &key) noexcept
{
    const auto n = static_cast<std::size_t>(key.n);
    const std::size_t complexBytes = (n / 2 + 1) * 2 * sizeof(double);
    std::lock_guard library(FLibraryLock);
    // The estimating planner only looks at the arrays' addresses; it reads and writes
    // nothing, so the scratch memory stays untouched.
    if (key.bInPlace) {
        const TScratch scratch(complexBytes);
        double *data = scratch.AtClass(key.nSourceClass);
        if (data == nullptr) {
            return nullptr;
        }
        return fftw_plan_dft_r2c_1d(
            key.n, data, reinterpret_cast<fftw_complex *>(data), FFTW_ESTIMATE);
    }
    const TScratch source(n * sizeof(double));
    const TScratch target(complexBytes);
    double *in = source.AtClass(key.nSourceClass);
    double *out = target.AtClass(key.nTargetClass);
    if (in == nullptr || out == nullptr) {
        return nullptr;
    }
    return fftw_plan_dft_r2c_1d(key.n, in, reinterpret_cast<fftw_complex *>(out), FFTW_ESTIMATE);
}

void TPlanner::DestroyRetired(TRealDftPlanRecord *chain) noexcept
{
    if (chain == nullptr) {
        return;
    }
    std::lock_guard library(FLibraryLock);
    while (chain != nullptr) {
        fftw_destroy_plan(chain->FPlan.load(std::memory_order_acquire));
        delete std::exchange(chain, chain->FNextRetired);
    }
}

void TPlanner::Stop() noexcept
{
    std::thread thread;
    {
        std::lock_guard lock(FLock);
        if (!FThread.joinable() || FStopping) {
            return;
        }
        FStopping = true;
        thread = std::move(FThread);
        FWork.notify_all();
    }
    thread.join();
    std::lock_guard lock(FLock);
    FStopping = false;
}

TRealDftStatistics TPlanner::Statistics() noexcept
{
    std::lock_guard lock(FLock);
    TRealDftStatistics statistics;
    statistics.nPlansMade = FPlansMade;
    statistics.PlanningTime = FPlanningTime;
    statistics.nWaits = FWaits;
    statistics.nSizeQueries = FSizeQueries.load(std::memory_order_relaxed);
    statistics.nPlannerStarts = FPlannerStarts;
    statistics.nCachedPlans = static_cast<std::int32_t>(FCache.size());
    return statistics;
}

} // namespace

TRealDftPlanKey KeyOf(std::int32_t n, const double *source, const double *target) noexcept
{
    TRealDftPlanKey key;
    key.n = n;
    key.bInPlace = source == target;
    key.nSourceClass = fftw_alignment_of(const_cast<double *>(source));
    key.nTargetClass = fftw_alignment_of(const_cast<double *>(target));
    return key;
}

void AddRef(TRealDftPlanRecord &record) noexcept
{
    record.FRefCount.fetch_add(1, std::memory_order_relaxed);
}

void Release(TRealDftPlanRecord *record) noexcept
{
    Planner().Release(record);
}

TRealDftPlanRecord *Request(const TRealDftPlanKey &key)
{
    return Planner().Request(key);
}

fftw_plan WaitForPlan(TRealDftPlanRecord &record) noexcept
{
    return Planner().WaitForPlan(record);
}

void CountSizeQuery() noexcept
{
    Planner().FSizeQueries.fetch_add(1, std::memory_order_relaxed);
}

TRealDftStatistics Statistics() noexcept
{
    return Planner().Statistics();
}

void StopPlanner() noexcept
{
    Planner().Stop();
}

} // namespace kelvara::real_dft
