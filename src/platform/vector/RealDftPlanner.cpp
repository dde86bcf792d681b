#include "platform/vector/RealDft_p.h"
#include "platform/vector/VecAlloc.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kelvara::real_dft {

namespace {

// Plans the cache keeps; a record evicted from it lives on while a handle holds it.
constexpr std::size_t CacheCapacity = 16;

// The estimating planner chooses buffered steps at some lengths whose copies cost more than
// its model counts (10^6 takes about a fifth longer than without them), and the plan without
// them is slower at others. Where the two differ, a short trial keeps the one that is
// clearly faster, the estimating planner's own on a near tie. Above TrialMaxLength the
// trial would take a good part of a second and touch tens of megabytes: the estimating
// planner's plan is kept.
constexpr std::int32_t TrialMaxLength = std::int32_t{1} << 22;
constexpr double TrialSampleSeconds = 100e-6;
constexpr int TrialRounds = 5;
constexpr double TrialBudgetSeconds = 40e-3;
constexpr double TrialMargin = 0.05;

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

// Arrays of a key's shape for the planner: the scratch of TScratch at the key's alignment
// classes, one array in place.
class TCandidateArrays
{
public:
    explicit TCandidateArrays(const TRealDftPlanKey &key) noexcept
        : FInDoubles(key.bInPlace ? 0 : static_cast<std::size_t>(key.n))
        , FOutDoubles(2 * (static_cast<std::size_t>(key.n) / 2 + 1))
        , FSource(FInDoubles * sizeof(double))
        , FTarget(FOutDoubles * sizeof(double))
    {
        FOut = FTarget.AtClass(key.nTargetClass);
        FIn = key.bInPlace ? FOut : FSource.AtClass(key.nSourceClass);
    }

    explicit operator bool() const noexcept { return FIn != nullptr && FOut != nullptr; }
    double *In() const noexcept { return FIn; }
    double *Out() const noexcept { return FOut; }

    // Zeros in every value a transform reads or writes: the pages are touched before a
    // trial, and no value is subnormal.
    void Clear() noexcept
    {
        std::fill_n(FOut, FOutDoubles, 0.0);
        std::fill_n(FIn, FInDoubles, 0.0);
    }

private:
    std::size_t FInDoubles;
    std::size_t FOutDoubles;
    TScratch FSource;
    TScratch FTarget;
    double *FIn = nullptr;
    double *FOut = nullptr;
};

// The estimating planner only looks at the arrays' addresses; it reads and writes nothing.
fftw_plan
PlanCandidate(std::int32_t n, double *in, double *out, TRealDftCandidate candidate) noexcept
{
    const unsigned flags = candidate == TRealDftCandidate::rcUnbuffered
                               ? FFTW_ESTIMATE | FFTW_NO_BUFFERING
                               : FFTW_ESTIMATE;
    return fftw_plan_dft_r2c_1d(n, in, reinterpret_cast<fftw_complex *>(out), flags);
}

// Plans of the same operation counts are taken for the same plan.
bool SameOperations(fftw_plan a, fftw_plan b) noexcept
{
    double add[2];
    double mul[2];
    double fma[2];
    fftw_flops(a, &add[0], &mul[0], &fma[0]);
    fftw_flops(b, &add[1], &mul[1], &fma[1]);
    return add[0] == add[1] && mul[0] == mul[1] && fma[0] == fma[1];
}

// The calling thread's processor time: a planner that waits for the processor on a busy
// machine is not charged for the wait.
double ThreadSeconds() noexcept
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Whether `challenger` beats `incumbent` by at least TrialMargin on the cleared arrays. Each
// runs once to warm up; then both run in rounds, by turns first, each time a batch of
// transforms long enough for the clock, and the fastest batch of each counts. The rounds
// end after TrialRounds, or from the second on when the trial has taken TrialBudgetSeconds.
bool ClearlyFaster(fftw_plan challenger, fftw_plan incumbent, double *in, double *out) noexcept
{
    auto *bins = reinterpret_cast<fftw_complex *>(out);
    const auto batchSeconds = [&](fftw_plan plan, int transforms) {
        const double start = ThreadSeconds();
        for (int i = 0; i < transforms; ++i) {
            fftw_execute_dft_r2c(plan, in, bins);
        }
        return ThreadSeconds() - start;
    };
    const double begin = ThreadSeconds();
    // A nanosecond at least: the clock may not advance over the shortest transforms.
    const double once = std::max({batchSeconds(incumbent, 1), batchSeconds(challenger, 1), 1e-9});
    const int batch =
        static_cast<int>(std::clamp(std::ceil(TrialSampleSeconds / once), 1.0, 10000.0));
    double incumbentBest = std::numeric_limits<double>::infinity();
    double challengerBest = incumbentBest;
    for (int round = 0; round < TrialRounds; ++round) {
        if (round % 2 == 0) {
            incumbentBest = std::min(incumbentBest, batchSeconds(incumbent, batch));
            challengerBest = std::min(challengerBest, batchSeconds(challenger, batch));
        } else {
            challengerBest = std::min(challengerBest, batchSeconds(challenger, batch));
            incumbentBest = std::min(incumbentBest, batchSeconds(incumbent, batch));
        }
        if (round >= 1 && ThreadSeconds() - begin > TrialBudgetSeconds) {
            break;
        }
    }
    return challengerBest < (1 - TrialMargin) * incumbentBest;
}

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
    bool ForwardWithCandidate(std::int32_t n,
                              const double *source,
                              double *target,
                              TRealDftCandidate candidate) noexcept;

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
    TCandidateArrays arrays(key);
    if (!arrays) {
        return nullptr;
    }
    std::lock_guard library(FLibraryLock);
    fftw_plan estimated =
        PlanCandidate(key.n, arrays.In(), arrays.Out(), TRealDftCandidate::rcEstimated);
    if (estimated == nullptr || key.n > TrialMaxLength) {
        return estimated;
    }
    fftw_plan unbuffered =
        PlanCandidate(key.n, arrays.In(), arrays.Out(), TRealDftCandidate::rcUnbuffered);
    if (unbuffered == nullptr) {
        return estimated;
    }
    bool keepUnbuffered = false;
    if (!SameOperations(estimated, unbuffered)) {
        arrays.Clear();
        keepUnbuffered = ClearlyFaster(unbuffered, estimated, arrays.In(), arrays.Out());
    }
    if (!keepUnbuffered) {
        fftw_destroy_plan(unbuffered);
        return estimated;
    }
    fftw_destroy_plan(estimated);
    return unbuffered;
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

bool TPlanner::ForwardWithCandidate(std::int32_t n,
                                    const double *source,
                                    double *target,
                                    TRealDftCandidate candidate) noexcept
{
    std::lock_guard library(FLibraryLock);
    // An out-of-place real transform leaves its input as it was.
    auto *in = const_cast<double *>(source);
    fftw_plan plan = PlanCandidate(n, in, target, candidate);
    if (plan == nullptr) {
        return false;
    }
    fftw_execute_dft_r2c(plan, in, reinterpret_cast<fftw_complex *>(target));
    fftw_destroy_plan(plan);
    return true;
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

bool ForwardWithCandidate(std::int32_t n,
                          const double *source,
                          double *target,
                          TRealDftCandidate candidate) noexcept
{
    if (n < 1 || n > RealDftMaxLength || source == nullptr || target == nullptr) {
        return false;
    }
    return Planner().ForwardWithCandidate(n, source, target, candidate);
}

} // namespace kelvara::real_dft
