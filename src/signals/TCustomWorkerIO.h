#pragma once

#include "signals/TCustomMIMO.h"
#include "signals/TSourceDataBaseCache.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

class TJXDataOutputBase;
class TJXDataWorker;

// Makes an output of a TJXDataOutputBase class for a worker block.
using TJXDataOutputClass = TCustomBaseOutputClass;

// Base of the processing blocks whose computation is done by one data worker: converts a
// changed source's block through its own source-data cache, runs the worker and hands the
// results to its data outputs (TJXDataOutputDual unless the block names another class).
//
// Reruns the worker when its settings change, but only while every input holds a complete
// block: data of a running stream meets new settings with the stream's next block. Changes
// can be held; held changes give one rerun on release. A new source is tried by a run of
// the worker before it is accepted; the results of that trial become the outputs' data when
// the source is connected. Exceptions of a run are swallowed: the outputs keep their data
// and their sinks hear nothing. Main thread only.
class TCustomWorkerIO : public TCustomMIMO
{
public:
    explicit TCustomWorkerIO(TJXDataOutputClass aOutputClass = nullptr,
                             IInterface *controller = nullptr);
    ~TCustomWorkerIO() override;

    // A setting of the worker changed: reruns the worker on the current input (later, when
    // changes are held).
    virtual void SettingsChanged(TObject *sender);
    void HoldSettingsChanges() noexcept;
    // The last release reruns the worker once when a change arrived while held.
    void ReleaseSettingsChanges();

    // The source's rules of the processing object, then a trial run of the worker on the
    // source's current block as a complete block. A failing conversion raises to the caller.
    // Asked again for the same data object, gives the last answer without a run.
    bool Compatible(ISource *aSource) override;

protected:
    void AfterInitialize() override;
    void BeforeDestruction() noexcept override;
    void SourceConnected() override;

    // The worker's empty results become the outputs' data.
    virtual void OutputEmptyResults() {}
    // The trial run of Compatible: fills FCompatibilityCheckResults and answers whether the
    // worker takes the input. Exceptions of the worker are the subclass's to answer.
    virtual bool TrialRun(IJXData *input) = 0;
    // The worker whose change events the block hears; nil when there is none.
    virtual TJXDataWorker *WorkerObject() const noexcept = 0;

    // Reruns the worker on every source's current block when a settings change is pending
    // and every input holds a complete block.
    void Reprocess();
    virtual void WorkerPropertyChanged(TObject *sender, std::string_view sName);
    virtual void WorkerPropertyAttributeChanged(TObject *sender,
                                                std::string_view itemName,
                                                std::string_view attributeName);

    // Only the name, connection and colour bits of a change reach the outputs; answers
    // whether the change brought new data.
    bool PassOnChanges(ISource *aSource, std::uint32_t dwChanges);
    // Runs work with settings changes held; a change the work itself announces gives no
    // second run. An exception of work gives false.
    template <class Work>
    bool RunHeld(Work &&work)
    {
        bool ok = true;
        HoldSettingsChanges();
        try {
            work();
        } catch (...) {
            ok = false;
        }
        FReprocessInputPending = false;
        ReleaseSettingsChanges();
        return ok;
    }
    // For a change that brought new data: runs work as RunHeld does, `results` emptied when
    // it raises, and answers true. False, with nothing run, for other changes.
    template <class Results, class Work>
    bool RunOnNewData(ISource *aSource, std::uint32_t dwChanges, Results &results, Work &&work)
    {
        if (!PassOnChanges(aSource, dwChanges)) {
            return false;
        }
        if (!RunHeld(work)) {
            results = Results{};
        }
        return true;
    }
    // The source's block of a change notification with dwChanges: continues a stream with
    // bit 30, ends one with bit 29.
    TComPtr<IJXData> ChangedSourceData(ISource *aSource, std::uint32_t dwChanges, IJXData *aBase);
    // Whether the current data of every source is a complete block (true without sources).
    bool InputsHoldCompleteBlocks();
    // Every source acts as if it reported new data that ends a stream.
    void PretendNewBlocks();
    // Output index's SetNewData; nothing for an output that is not a data output.
    void SetOutputData(std::int32_t index, IJXData *aData);

    TJXDataOutputClass FOutputClass;
    TSourceDataBaseCache FWorkAroundCache;
    std::int32_t FHoldSettingsChangesCount = 0;
    bool FSettingsChangedPending = false;
    bool FReprocessInputPending = false;
    bool FDoSettingsChangedOnPropertyChanged = true;
    // The input of the last trial and its answer; the input is held so that another data
    // object at the same address never meets the old answer.
    TComPtr<IJXData> FLastCompatibilityInput;
    bool FLastCompatibilityCheckResult = false;
    std::vector<TComPtr<IJXData>> FCompatibilityCheckResults;
};

} // namespace kelvara
