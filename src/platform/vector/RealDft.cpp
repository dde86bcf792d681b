/*
 * Wraps shared, reference-counted transform plans in a value type and runs forward real transforms
 * with them through FFTW. PrepareRealDft requests a plan for a length and a pair of arrays;
 * RealDftForward then accepts other arrays too, as long as they yield the same key, and waits if
 * the plan is not there yet.
 */
#include "platform/vector/RealDft.h"

#include "platform/vector/RealDft_p.h"

#include <utility>

namespace kelvara {

TRealDftPlan::TRealDftPlan(const TRealDftPlan &other) noexcept
    : FRecord(other.FRecord)
{
    if (FRecord != nullptr) {
        real_dft::AddRef(*FRecord);
    }
}

TRealDftPlan::TRealDftPlan(TRealDftPlan &&other) noexcept
    : FRecord(std::exchange(other.FRecord, nullptr))
{}

// Taking the argument by value covers copy and move; after the swap its destructor releases the
// old record.
TRealDftPlan &TRealDftPlan::operator=(TRealDftPlan other) noexcept
{
    std::swap(FRecord, other.FRecord);
    return *this;
}

TRealDftPlan::~TRealDftPlan()
{
    if (FRecord != nullptr) {
        real_dft::Release(FRecord);
    }
}

std::int32_t TRealDftPlan::Length() const noexcept
{
    return FRecord != nullptr ? FRecord->Key.n : 0;
}

bool TRealDftPlan::InPlace() const noexcept
{
    return FRecord != nullptr && FRecord->Key.bInPlace;
}

bool TRealDftPlan::Ready() const noexcept
{
    // The acquire load makes what was written before the plan's publication visible along with the
    // pointer.
    return FRecord != nullptr && FRecord->FPlan.load(std::memory_order_acquire) != nullptr;
}

int RealDftGetSize(std::int32_t n, TRealDftSizes &sizes) noexcept
{
    // Counted before the check, so refused lengths count too.
    real_dft::CountSizeQuery();
    if (n < 1 || n > RealDftMaxLength) {
        return RealDftBadLength;
    }
    sizes.nPlanSize = static_cast<std::int32_t>(sizeof(TRealDftPlanRecord));
    sizes.nInitBufferSize = 0;
    sizes.nWorkBufferSize = 0;
    return RealDftOk;
}

TRealDftPlan PrepareRealDft(std::int32_t n, const double *source, const double *target)
{
    if (n < 1 || n > RealDftMaxLength || source == nullptr || target == nullptr) {
        return TRealDftPlan();
    }
    return TRealDftPlan(real_dft::Request(real_dft::KeyOf(n, source, target)));
}

int RealDftForward(const TRealDftPlan &plan, const double *source, double *target) noexcept
{
    TRealDftPlanRecord *record = plan.FRecord;
    if (record == nullptr) {
        return RealDftNoPlan;
    }
    if (source == nullptr || target == nullptr) {
        return RealDftNullArray;
    }
    // FFTW runs a plan on new arrays only if alignment and in-place use match those it was planned
    // for.
    if (!(real_dft::KeyOf(record->Key.n, source, target) == record->Key)) {
        return RealDftShapeMismatch;
    }
    fftw_plan library = record->FPlan.load(std::memory_order_acquire);
    if (library == nullptr) {
        library = real_dft::WaitForPlan(*record);
        if (library == nullptr) {
            return RealDftPlanFailed;
        }
    }
    // An out-of-place real transform leaves its input as it was.
    fftw_execute_dft_r2c(
        library, const_cast<double *>(source), reinterpret_cast<fftw_complex *>(target));
    return RealDftOk;
}

TRealDftStatistics RealDftStatistics() noexcept
{
    return real_dft::Statistics();
}

} // namespace kelvara
