#pragma once

#include <chrono>
#include <cstdint>

namespace kelvara {

// The forward DFT of real samples, unscaled: X[k] = Σ x[j]·e^(−2πi·k·j/n) for k = 0 … n/2
// (n/2 rounded down), written as n/2 + 1 interleaved (Re, Im) pairs of doubles, with
// Im X[0] = 0 and, for even n, Im X[n/2] = 0. Nothing is written beyond those
// 2·(n/2 + 1) doubles.
//
// Plans are made only by one background planner thread and kept in a small cache (the
// least recently requested leave first); the calling thread only looks them up. A plan
// belongs to a length and to the arrays' shape: in place or not, and the alignment class of
// each array (their address modulo the transform library's vector boundary). Use:
//
//   TRealDftPlan plan = PrepareRealDft(n, source, target);   // returns at once
//   ...
//   int status = RealDftForward(plan, source, target);      // waits once if not planned yet
//
// Status values: 0 is success, every other value is negative and an error.

inline constexpr int RealDftOk = 0;
// The length lies outside 1 … RealDftMaxLength.
inline constexpr int RealDftBadLength = -1;
// The plan handle is empty.
inline constexpr int RealDftNoPlan = -2;
// A source or target array is nullptr.
inline constexpr int RealDftNullArray = -3;
// The arrays are not of the plan's shape (in place or not, alignment classes).
inline constexpr int RealDftShapeMismatch = -4;
// The planner could not make the plan (no memory); a later transform tries again.
inline constexpr int RealDftPlanFailed = -5;

inline constexpr std::int32_t RealDftMaxLength = std::int32_t{1} << 27;

// What a caller must set aside for a transform of one length, in bytes. The plan record is
// the layer's own; the transforms need no initialisation or work buffer.
struct TRealDftSizes
{
    std::int32_t nPlanSize = 0;
    std::int32_t nInitBufferSize = 0;
    std::int32_t nWorkBufferSize = 0;
};

// Size query: RealDftOk and the sizes for 1 ≤ n ≤ RealDftMaxLength, RealDftBadLength
// (sizes untouched) otherwise. It never plans and costs a comparison, so callers may probe
// lengths in a loop. Thread-safe.
[[nodiscard]] int RealDftGetSize(std::int32_t n, TRealDftSizes &sizes) noexcept;

struct TRealDftPlanRecord;

// A counted handle on one plan. Copies share the plan; the plan lives while a handle holds
// it, also after the cache has let it go. Empty after default construction and after a
// failed PrepareRealDft. A handle may be copied, passed and released on any thread; one
// handle object is not shared between threads without a lock.
class TRealDftPlan
{
public:
    TRealDftPlan() noexcept = default;
    TRealDftPlan(const TRealDftPlan &other) noexcept;
    TRealDftPlan(TRealDftPlan &&other) noexcept;
    TRealDftPlan &operator=(TRealDftPlan other) noexcept;
    ~TRealDftPlan();

    explicit operator bool() const noexcept { return FRecord != nullptr; }
    // 0 for an empty handle.
    std::int32_t Length() const noexcept;
    bool InPlace() const noexcept;
    // Whether the planner has made the plan; never waits.
    bool Ready() const noexcept;

private:
    friend TRealDftPlan PrepareRealDft(std::int32_t, const double *, const double *);
    friend int RealDftForward(const TRealDftPlan &, const double *, double *) noexcept;
    // Takes over one reference of the record.
    explicit TRealDftPlan(TRealDftPlanRecord *record) noexcept
        : FRecord(record)
    {}

    TRealDftPlanRecord *FRecord = nullptr;
};

// The plan for n real values from `source` into `target` (the same pointer: in place).
// Returns at once: a plan the cache holds is handed out, any other is queued for the
// planner. Empty for n outside 1 … RealDftMaxLength or a nullptr array. Only the addresses
// are looked at; the arrays are not touched. Thread-safe; throws std::bad_alloc when no
// memory is left for the plan record and std::system_error when the planner thread cannot
// start.
[[nodiscard]] TRealDftPlan
PrepareRealDft(std::int32_t n, const double *source, const double *target);

// Transforms n = plan.Length() doubles of `source` into n/2 + 1 complex values at `target`
// (layout above). In place (source == target) the array holds 2·(n/2 + 1) doubles; out of
// place the arrays must not overlap and the source is left as it was. The arrays must be of
// the plan's shape (RealDftShapeMismatch otherwise). When the planner has not made the plan
// yet, the call moves it to the head of the planner's queue and waits for it. Thread-safe:
// any number of threads may transform with one plan at once.
[[nodiscard]] int
RealDftForward(const TRealDftPlan &plan, const double *source, double *target) noexcept;

// Read-only counts of the planner and the size query since the program started.
struct TRealDftStatistics
{
    std::int64_t nPlansMade = 0;
    // Time spent in the transform library's planner, summed over the plans made.
    std::chrono::nanoseconds PlanningTime{0};
    // Transforms that found their plan not ready and waited for the planner.
    std::int64_t nWaits = 0;
    std::int64_t nSizeQueries = 0;
    // How often the planner thread was started (once, and again after each finalisation).
    std::int64_t nPlannerStarts = 0;
    // Plans in the cache now.
    std::int32_t nCachedPlans = 0;
};

TRealDftStatistics RealDftStatistics() noexcept;

} // namespace kelvara
