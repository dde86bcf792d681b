/*
 * Runs a worker's three hooks in order and reports changed settings to the owner's events. The Do
 * methods receive an inner worker's event and drop its sender, so the owner sees this worker as
 * the source. A counter held for the length of RunHooks reveals overlapping runs.
 */
#include "signals/TJXDataWorker.h"

#include "platform/rtl/SoftCheck.h"

namespace kelvara {
namespace {

// Counts the runs of one worker's hooks while they last.
class TRunningHooks
{
public:
    explicit TRunningHooks(std::atomic<std::int32_t> &count) noexcept
        : FCount(count)
    {
        // fetch_add answers the count before the addition: 0 for a lone run, 1 or more for one
        // that overlaps or re-enters.
        [[maybe_unused]] const std::int32_t running = FCount.fetch_add(1);
#ifndef NDEBUG
        KELVARA_SOFT_CHECK(running == 0, "data worker: overlapping calls of one worker");
#endif
    }
    ~TRunningHooks()
    {
        FCount.fetch_sub(1);
    }
    TRunningHooks(const TRunningHooks &) = delete;
    TRunningHooks &operator=(const TRunningHooks &) = delete;

private:
    std::atomic<std::int32_t> &FCount;
};

} // namespace

void TJXDataWorker::DoPropertyChanged(TObject *, std::string_view sName)
{
    PropertyChanged(sName);
}

void TJXDataWorker::DoPropertyAttributeChanged(TObject *,
                                               std::string_view itemName,
                                               std::string_view attributeName)
{
    PropertyAttributeChanged(itemName, attributeName);
}

void TJXDataWorker::PropertyChanged(std::string_view sName)
{
    if (FOnPropertyChanged) {
        FOnPropertyChanged(this, sName);
    }
}

void TJXDataWorker::PropertyAttributeChanged(std::string_view itemName,
                                             std::string_view attributeName)
{
    if (FOnPropertyAttributeChanged) {
        FOnPropertyAttributeChanged(this, itemName, attributeName);
    }
}

void TJXDataWorker::RunHooks()
{
    // The destructor lowers the count even when a hook raises; AfterWork is skipped in that case.
    TRunningHooks running(FRunningHooks);
    BeforeWork();
    DoWork();
    AfterWork();
}

} // namespace kelvara
