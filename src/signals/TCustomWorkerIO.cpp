/*
 * Turns source changes, settings changes and connection attempts into runs of a data worker.
 * Settings changes pass from the worker's events through SettingsChanged to Reprocess, which
 * reruns by making the sources announce their blocks again, so a rerun takes the same path as
 * fresh data. Compatible and SourceConnected form a pair: the first leaves trial results behind,
 * the second hands them to the outputs. Hold and release calls must balance for a held change to
 * be acted on.
 */
#include "signals/TCustomWorkerIO.h"

#include "data/objects/JXDataCreation.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "signals/SignalFlags.h"
#include "signals/TJXDataOutputBase.h"
#include "signals/TJXDataOutputDual.h"
#include "signals/TJXDataWorker.h"

#include <algorithm>

namespace kelvara {

namespace {

// Only colour and name changes go to the base handling; the worker computes the rest.
constexpr std::uint32_t PassedOnChanges = ChangeColor | ChangeName;

} // namespace

TCustomWorkerIO::TCustomWorkerIO(TJXDataOutputClass aOutputClass, IInterface *controller)
    : TCustomMIMO(controller)
    , FOutputClass(aOutputClass ? aOutputClass : &NewBaseOutput<TJXDataOutputDual>)
{
    // Every changed source is handled on its own.
    EventSink().SetWaitOnAll(false);
}

TCustomWorkerIO::~TCustomWorkerIO() = default;

void TCustomWorkerIO::AfterInitialize()
{
    TCustomMIMO::AfterInitialize();
    OutputEmptyResults();
    // The events are hooked after the empty results are set, so property changes raised while
    // making those start no rerun.
    if (TJXDataWorker *worker = WorkerObject()) {
        worker->FOnPropertyChanged =
            TOnPropertyChanged(this, &TCustomWorkerIO::WorkerPropertyChanged);
        worker->FOnPropertyAttributeChanged =
            TOnPropertyAttributeChanged(this, &TCustomWorkerIO::WorkerPropertyAttributeChanged);
    }
}

void TCustomWorkerIO::BeforeDestruction() noexcept
{
    // A worker held elsewhere must not call into the ended block.
    if (TJXDataWorker *worker = WorkerObject()) {
        worker->FOnPropertyChanged = {};
        worker->FOnPropertyAttributeChanged = {};
    }
    TCustomMIMO::BeforeDestruction();
}

void TCustomWorkerIO::SourceConnected()
{
    // The remembered answer goes together with the trial results: if it stayed, Compatible could
    // accept the same data without a run and leave no results for the next connection.
    FLastCompatibilityInput = nullptr;
    FLastCompatibilityCheckResult = false;
    // The shorter list sets the limit: three results with two outputs fill outputs 0 and 1, and
    // the third is dropped.
    const auto count = std::min<std::int32_t>(
        GetOutputCount(), static_cast<std::int32_t>(FCompatibilityCheckResults.size()));
    for (std::int32_t i = 0; i < count; ++i) {
        SetOutputData(i, FCompatibilityCheckResults[i].Get());
    }
    FCompatibilityCheckResults.clear();
    TCustomMIMO::SourceConnected();
}

bool TCustomWorkerIO::Compatible(ISource *aSource)
{
    if (!TCustomMIMO::Compatible(aSource)) {
        return false;
    }
    TComPtr<IJXData> input = FWorkAroundCache.GetSourceData(aSource, false, true, nullptr, false);
    // A null input never matches, so it gets a new trial each time.
    if (input && input == FLastCompatibilityInput) {
        return FLastCompatibilityCheckResult;
    }
    const bool answer = TrialRun(input.Get());
    FLastCompatibilityInput = input;
    FLastCompatibilityCheckResult = answer;
    return answer;
}

void TCustomWorkerIO::HoldSettingsChanges() noexcept
{
    ++FHoldSettingsChangesCount;
}

void TCustomWorkerIO::ReleaseSettingsChanges()
{
    // A surplus release is ignored, which keeps the count from going negative.
    if (FHoldSettingsChangesCount == 0) {
        return;
    }
    // With two nested holds and a change between, the first release lowers the count to 1 and does
    // nothing; the second reaches 0 and reruns.
    if (--FHoldSettingsChangesCount == 0 && FSettingsChangedPending) {
        FSettingsChangedPending = false;
        Reprocess();
    }
}

void TCustomWorkerIO::SettingsChanged(TObject * /*sender*/)
{
    // Set even while held, because Reprocess does nothing without it; RunHeld clears it before its
    // release, so changes made by the run itself cause no second one.
    FReprocessInputPending = true;
    if (FHoldSettingsChangesCount > 0) {
        FSettingsChangedPending = true;
    } else {
        Reprocess();
    }
}

void TCustomWorkerIO::Reprocess()
{
    if (!FReprocessInputPending) {
        return;
    }
    if (!InputsHoldCompleteBlocks()) {
        // The request is dropped, not postponed: the next block is computed with the new settings
        // anyway.
        FReprocessInputPending = false;
        return;
    }
    PretendNewBlocks();
}

void TCustomWorkerIO::WorkerPropertyChanged(TObject *sender, std::string_view sName)
{
    InterfaceItems().Changed(sName);
    if (FDoSettingsChangedOnPropertyChanged) {
        SettingsChanged(sender);
    }
}

void TCustomWorkerIO::WorkerPropertyAttributeChanged(TObject * /*sender*/,
                                                     std::string_view itemName,
                                                     std::string_view attributeName)
{
    InterfaceItems().AttributeChanged(itemName, attributeName);
}

bool TCustomWorkerIO::PassOnChanges(ISource *aSource, std::uint32_t dwChanges)
{
    TCustomMIMO::SourceChanged(aSource, dwChanges & PassedOnChanges);
    return (dwChanges & ChangeNewData) != 0;
}

TComPtr<IJXData>
TCustomWorkerIO::ChangedSourceData(ISource *aSource, std::uint32_t dwChanges, IJXData *aBase)
{
    return FWorkAroundCache.GetSourceData(aSource,
                                          (dwChanges & ChangeStreamContinues) != 0,
                                          (dwChanges & ChangeStreamEnds) != 0,
                                          aBase,
                                          false);
}

bool TCustomWorkerIO::InputsHoldCompleteBlocks()
{
    const std::int32_t count = GetSourceCount();
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t flags = 0;
        TComPtr<ISource> source = GetSource(i);
        // A missing source or one without readable flags counts as incomplete.
        if (!source || !FWorkAroundCache.GetSourceFlags(source.Get(), flags)
            || FlagsToDataBlockType(flags) != dbtBlock) {
            return false;
        }
    }
    return true;
}

void TCustomWorkerIO::PretendNewBlocks()
{
    // The list is copied first, since handling a pretended change may alter the connections; the
    // references keep each source alive until its turn.
    std::vector<TComPtr<ISource>> sources;
    for (std::int32_t i = 0, count = GetSourceCount(); i < count; ++i) {
        sources.push_back(GetSource(i));
    }
    for (const TComPtr<ISource> &source : sources) {
        EventSink().PretendChanges(source.Get(), ChangeNewData | ChangeStreamEnds);
    }
}

void TCustomWorkerIO::SetOutputData(std::int32_t index, IJXData *aData)
{
    TCustomBaseOutput *object = GetOutputObj(index);
    if (TJXDataOutputBase *output = object ? object->AsJXDataOutput() : nullptr) {
        output->SetNewData(aData);
    }
}

} // namespace kelvara
