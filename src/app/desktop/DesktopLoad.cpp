/*
 * Loads a desktop from a DESK form into the running program. LoadDesktopFromIFF first checks that
 * the form is whole, then clears the desktop, assigns open or demonstration devices to the device
 * records, rebuilds the graphs and loads the generators' settings. LoadObjects then walks the
 * forms in file order, so that the objects line up with the numbers used by the saved connections.
 * Instruments that are to measure wait in the shared TDesktopLoadState and start at the end. What
 * cannot be loaded is gathered as bits in the result and does not stop the load.
 */
#include "app/desktop/DesktopLoad.h"

#include "app/desktop/DesktopFile.h"
#include "app/desktop/Desktop_p.h"
#include "app/desktop/FileLoadRules.h"
#include "app/desktop/TDesktopGroupHold.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/RectRoutines.h"
#include "files/objects/ObjectFiles.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/hw/TCustomHW.h"
#include "instruments/valid/TAutoSetup.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "signals/TCustomConnectionList.h"
#include "signals/TObjectIndices.h"

#include <algorithm>
#include <array>

namespace kelvara {
namespace {

using desktop_files::ChunkTree;
using desktop_files::FormInstrument;

constexpr TFourChars ChunkFloating = TFourChars::FromText("WIND");
constexpr TFourChars ChunkBounds = TFourChars::FromText("RECT");
constexpr TFourChars FormLayout = TFourChars::FromText("VWLO");
constexpr TFourChars FormGraph = TFourChars::FromText("GRPH");
// The models that can be coupled into one combined instrument.
constexpr std::array<std::uint32_t, 3> CouplingModels{13, 15, 20};

// Both IDs must match. A chunk with the right type but another group ID is not taken for such a
// form, and in LoadObjects it goes on to the later branches.
bool IsForm(PChunkItem aChunk, TFourChars aTypeID)
{
    return aChunk->sID == kIFFRiffID && aChunk->sTypeID == aTypeID;
}

bool IsCouplingModel(std::uint32_t productID)
{
    return std::find(CouplingModels.begin(), CouplingModels.end(), productID)
           != CouplingModels.end();
}

// Reads the chunk's data when it holds at least aSize bytes; a shorter one is noted on the
// stream as a short record.
bool ReadExact(TIFFStream *aIFF, PChunkItem aForm, TFourChars aID, void *aData, std::uint32_t aSize)
{
    return TIFFHelper(aIFF, aForm).ReadRecord(aID, aData, aSize, aSize) == aSize;
}

TOpenDeviceInfo InfoOf(IInstrument &aInstrument)
{
    // The last field, bLoadSave, is set without asking the instrument; the overload for generators
    // does ask.
    return {aInstrument.GetProductID(),
            aInstrument.GetSubID(),
            aInstrument.GetSerialNumber(),
            aInstrument.GetChannelCount(),
            true};
}

TOpenDeviceInfo InfoOf(IFunctionGenerator &aGenerator)
{
    // No channel count is given for a generator, so it is 0. The last field tells whether it can
    // load settings; AssignGenerators switches off those that cannot.
    return {aGenerator.GetProductID(),
            aGenerator.GetSubID(),
            aGenerator.GetNumber(),
            0,
            static_cast<bool>(Query<IIFFLoadSave>(&aGenerator))};
}

template <class T>
std::vector<TOpenDeviceInfo> InfosOf(const std::vector<TComPtr<T>> &aDevices)
{
    // Holds one entry per device in the same order, so an index answered by the matching can be
    // used on the device vector itself. The devices must not be nil, as each is dereferenced.
    std::vector<TOpenDeviceInfo> infos;
    infos.reserve(aDevices.size());
    for (const TComPtr<T> &device : aDevices) {
        infos.push_back(InfoOf(*device));
    }
    return infos;
}

// The loading flag and the start queue of one load: set for its duration and reset on every
// way out.
class TLoadingScope
{
public:
    explicit TLoadingScope(TDesktopLoadState &aState)
        : FState(aState)
    {
        FState.bLoadingDesktop = true;
    }
    // Runs when an exception ends the load, too. If the flag stayed set, a later load of a single
    // instrument would queue it in LoadInstrumentSettings instead of starting it.
    ~TLoadingScope()
    {
        FState.bLoadingDesktop = false;
        FState.InstrumentsToStart.clear();
    }
    // A copy would reset the shared state when it is destroyed, while the load is still running.
    TLoadingScope(const TLoadingScope &) = delete;
    TLoadingScope &operator=(const TLoadingScope &) = delete;

private:
    TDesktopLoadState &FState;
};

// Steps 4 to 8: the instrument records, the combination offer, the matching and the stop of
// the open instruments that nothing took. Answers one instrument per record, nil when none.
std::vector<TComPtr<IInstrument>>
AssignInstruments(TIFFStream *aIFF, PChunkItem aDesk, const TDesktopLoadContext &aContext)
{
    IDesktopDevices &devices = *aContext.Devices;
    const TDemoDeviceChunkInfoArray records = ReadDeviceRecords(aIFF, aDesk, FormInstrument);
    std::vector<TComPtr<IInstrument>> open = devices.GetOpenOscilloscopes();
    if (ShouldOfferCombination(records, InfosOf(open))
        && aContext.Host->AskCombineCoupledInstruments()) {
        aContext.Host->CombineCoupledInstruments();
        // Combining may change which instruments are open, so they are read again. The matching
        // and the indices in its assignments refer to this vector, which must not change from here
        // on.
        open = devices.GetOpenOscilloscopes();
    }

    std::vector<bool> matched;
    // The question about demonstration instruments goes in as a callback, so the matching decides
    // whether the user is asked. It fills matched with one flag per open instrument, which the
    // last loop of this function reads.
    const std::vector<TDeviceAssignment> assignments = MatchInstruments(
        records, InfosOf(open), [&] { return aContext.Host->AskUseDemoInstrument(); }, matched);
    std::vector<TComPtr<IInstrument>> assigned(records.size());
    bool combined = false;
    for (std::size_t r = 0; r < records.size(); ++r) {
        const TDeviceAssignment &a = assignments[r];
        switch (a.Kind) {
        case TDeviceAssignment::akOpen:
            assigned[r] = open[static_cast<std::size_t>(a.nIndex)];
            break;
        case TDeviceAssignment::akCombi: {
            IInstrument *single = open[static_cast<std::size_t>(a.nIndex)].Get();
            assigned[r] = aContext.Host->CreateCombiWithDemo(single);
            // Stays set once one combined instrument has been made, so the information is posted a
            // single time after the loop, however many there were.
            combined = combined || static_cast<bool>(assigned[r]);
            // Without a combined instrument the open one takes the settings it can.
            if (!assigned[r]) {
                assigned[r] = open[static_cast<std::size_t>(a.nIndex)];
            }
            break;
        }
        case TDeviceAssignment::akDemo:
            assigned[r] = devices.CreateDemoInstrumentFromInfo(records[r]);
            break;
        // The entry stays nil, and LoadObjects reports the record as left out.
        case TDeviceAssignment::akNone:
            break;
        }
    }
    if (combined) {
        aContext.Host->PostCombiInformation();
    }
    for (std::size_t o = 0; o < open.size(); ++o) {
        if (!matched[o]) {
            open[o]->SetRemainingMeasureCount(0);
        }
    }
    return assigned;
}

// Step 9: one generator per "AWG " form, nil when none.
std::vector<TComPtr<IFunctionGenerator>>
AssignGenerators(TIFFStream *aIFF, PChunkItem aDesk, const TDesktopLoadContext &aContext)
{
    IDesktopDevices &devices = *aContext.Devices;
    const TDemoDeviceChunkInfoArray records =
        ReadDeviceRecords(aIFF, aDesk, desktop_files::FormGenerator);
    const std::vector<TComPtr<IFunctionGenerator>> open = devices.GetOpenGenerators();
    const std::vector<TOpenDeviceInfo> infos = InfosOf(open);
    for (std::size_t o = 0; o < open.size(); ++o) {
        // A generator that cannot load settings is switched off here, whatever the matching then
        // decides about it.
        if (!infos[o].bLoadSave) {
            SwitchGeneratorOff(open[o].Get());
        }
    }
    std::vector<bool> matched;
    const std::vector<TDeviceAssignment> assignments = MatchGenerators(records, infos, matched);
    std::vector<TComPtr<IFunctionGenerator>> assigned(records.size());
    for (std::size_t r = 0; r < records.size(); ++r) {
        // For the other kinds the entry stays nil, and LoadGeneratorSettings then answers that not
        // every record was loaded.
        if (assignments[r].Kind == TDeviceAssignment::akOpen) {
            assigned[r] = open[static_cast<std::size_t>(assignments[r].nIndex)];
        } else if (assignments[r].Kind == TDeviceAssignment::akDemo) {
            assigned[r] = devices.CreateDemoGeneratorFromInfo(records[r]);
        }
    }
    for (std::size_t o = 0; o < open.size(); ++o) {
        if (!matched[o]) {
            SwitchGeneratorOff(open[o].Get());
        }
    }
    return assigned;
}

// Step 10 for files without a layout form: the graph records place the graphs.
void PlaceGraphsWithoutLayout(TIFFStream *aIFF, PChunkItem aDesk, IDesktopGraphArea &aArea)
{
    std::vector<TDesktopGraphRecord> records;
    for (PChunkItem form = aDesk->pDeeper; form != nullptr; form = form->pLower) {
        if (IsForm(form, FormGraph)) {
            TDesktopGraphRecord &record = records.emplace_back(ReadDesktopGraphRecord(aIFF, form));
            // The bounds of a docked graph are not used below, so only those of floating ones are
            // brought onto the desktop.
            if (record.dwFloating != 0) {
                EnsureRectOnDesktop(record.Bounds);
            }
        }
    }
    const auto k = static_cast<std::int32_t>(records.size());
    const std::int32_t n = aArea.GetGraphCount();
    if (k < n) {
        // Surplus graphs go from the last to the first, so the positions still to be freed stay
        // valid. Graph 0 is kept even without a record: with k = 0 and n = 3, graphs 2 and 1 are
        // freed.
        for (std::int32_t i = n - 1; i >= std::max(k, 1); --i) {
            aArea.FreeGraph(i);
        }
        return;
    }
    if (k == n) {
        return;
    }
    // From here k is greater than n, so each graph already there has a record. With n = 1 and k =
    // 3, graph 0 is moved out if its record is floating, and then two graphs are created from
    // records 1 and 2.
    const auto record = [&](std::int32_t i) -> const TDesktopGraphRecord & {
        return records[static_cast<std::size_t>(i)];
    };
    for (std::int32_t i = n - 1; i >= 0; --i) {
        if (record(i).dwFloating != 0) {
            if (!aArea.GraphMayLeaveView(i)) {
                aArea.CreateEmptyGraph();
            }
            aArea.MoveGraphToOwnForm(i, record(i).Bounds);
        }
    }
    for (std::int32_t i = n; i < k; ++i) {
        if (record(i).dwFloating != 0) {
            aArea.CreateFloatingGraph(record(i).Bounds);
        } else {
            aArea.CreateEmptyGraph();
        }
    }
}

void RebuildGraphArea(TIFFStream *aIFF, PChunkItem aDesk, IDesktopGraphArea &aArea)
{
    const std::array<TFourChars, 2> layoutPair{kIFFRiffID, FormLayout};
    PChunkItem layout = aIFF->FindStdChunkIn(aDesk, layoutPair, 0);
    if (layout == nullptr) {
        PlaceGraphsWithoutLayout(aIFF, aDesk, aArea);
        return;
    }
    // The order matters: the old graphs go before their layout controls are rebuilt, and the new
    // graphs come after, because each is placed in the control that its form names.
    aArea.FreeAllGraphs();
    aArea.LoadLayout(aIFF, layout);
    // One graph is made per GRPH form in file order, because LoadObjects later loads the k-th of
    // these forms into graph k.
    for (PChunkItem form = aDesk->pDeeper; form != nullptr; form = form->pLower) {
        if (IsForm(form, FormGraph)) {
            aArea.CreateGraphFromLayout(aIFF, form);
        }
    }
    aArea.AfterLayoutLoaded();
}

// Step 11: the generators' settings, record m into the generator assigned to it. Answers
// whether every record went into a generator.
bool LoadGeneratorSettings(TIFFStream *aIFF,
                           PChunkItem aDesk,
                           std::uint32_t dwOptions,
                           const std::vector<TComPtr<IFunctionGenerator>> &aAssigned,
                           const TDesktopLoadContext &aContext)
{
    // Asked again after the assignment, when the device list also holds the demonstration
    // generators made for the records.
    const std::size_t openCount = aContext.Devices->GetOpenGenerators().size();
    std::size_t m = 0;
    bool all = true;
    for (PChunkItem form = aDesk->pDeeper; form != nullptr; form = form->pLower) {
        if (!IsForm(form, desktop_files::FormGenerator)) {
            continue;
        }
        // With more records than open generators or assignments the walk ends here. The remaining
        // records are not loaded, and the false answer makes the caller report objects left out.
        if (m >= openCount || m >= aAssigned.size()) {
            return false;
        }
        // A generator's own result says only whether it was running when saved, which the
        // start rule of the load has already acted on.
        if (const TComPtr<IIFFLoadSave> loader = Query<IIFFLoadSave>(aAssigned[m].Get())) {
            (void)LoadObjectFromChunk(
                loader.Get(), aIFF, form, dwOptions, aContext.GeneratorStartAfterLoad);
        } else {
            // Only this record is lost; m still moves on, so the later records keep their own
            // generators.
            all = false;
        }
        ++m;
    }
    return all;
}

// Steps 12 to 14: every object in file order into one group, then the connections between
// them and the new active signals. Answers the left-out bits of what could not be loaded:
// instrument records without an instrument, objects that could not be made (parts of the
// desktop of a kind the load does not know among them), enabled channels an instrument lacks
// and connections that could not be made.
std::int32_t LoadObjects(TIFFStream *aIFF,
                         PChunkItem aDesk,
                         std::uint32_t dwOptions,
                         const std::vector<TComPtr<IInstrument>> &aInstruments,
                         const TDesktopLoadContext &aContext)
{
    TAvailableSignals &registry =
        aContext.Registry != nullptr ? *aContext.Registry : GetAvailableSignals();
    TDesktopGroupHold hold;
    auto *indices = CreateObject<TObjectIndicesLoadToLive>();
    // Keeps the index object alive to the end of the function; the raw pointer beside it is valid
    // only as long as this reference is held.
    const TComPtr<INewObjectIndices> holdIndices(indices);
    std::vector<TComPtr<ISignal>> created;
    // p counts the instrument forms and k the graph forms, each on its own, since they index
    // different lists: the assigned instruments and the graphs of the view.
    std::size_t p = 0;
    std::int32_t k = 0;
    std::int32_t leftOut = 0;
    for (PChunkItem form = aDesk->pDeeper; form != nullptr; form = form->pLower) {
        if (IsForm(form, FormInstrument)) {
            IInstrument *instrument = p < aInstruments.size() ? aInstruments[p].Get() : nullptr;
            const TComPtr<ISourceContainer> channels = Query<ISourceContainer>(instrument);
            // Each instrument form gets an entry, also when nothing joins the group for it, so
            // that later objects keep their saved numbers. If the second of three instruments is
            // missing, the entries are true, false, true, and the third instrument is the second
            // member of the group.
            indices->Add(static_cast<bool>(channels));
            if (instrument != nullptr) {
                leftOut |=
                    LeftOutOfDeviceLoad(LoadInstrumentSettings(instrument,
                                                               aIFF,
                                                               form,
                                                               dwOptions,
                                                               aContext.InstrumentStartAfterLoad,
                                                               *aContext.State));
            } else {
                leftOut |= FormLoadObjectsLeftOut;
            }
            if (channels) {
                hold.Group().AddSourceContainer(channels.Get());
            }
            ++p;
        } else if (IsForm(form, FormGraph)) {
            IDesktopGraphArea *area = aContext.GraphArea;
            TComPtr<ISinkContainer> lines;
            // For a form beyond the graphs of the view, or without a view, lines stays nil; the
            // form still gets its entry and k still advances.
            if (area != nullptr && k < area->GetGraphCount()) {
                area->ClearGraph(k);
                if (!area->LoadGraph(k, aIFF, form, dwOptions)) {
                    leftOut |= FormLoadObjectsLeftOut;
                }
                lines = area->GetSinkContainer(k);
            }
            // Present only when it takes its place in the group, so that later positions
            // stay right.
            indices->Add(static_cast<bool>(lines));
            if (lines) {
                hold.Group().AddSinkContainer(lines.Get());
            }
            ++k;
        } else if (IsSignalForm(form)) {
            // The signal's index entry and its place in created are left to AddLoadedSignal, which
            // gets both lists; false means that the form gave no signal to use.
            if (!hold.AddLoadedSignal(
                    registry.CreateSignalFromIFFStream(aIFF, form, dwOptions), *indices, created)) {
                leftOut |= FormLoadObjectsLeftOut;
            }
        } else if (!IsLoadedFormPart(aDesk->sTypeID, form->sID, form->sTypeID)) {
            // A form of a type the load does not know, or one whose group ID is damaged: the
            // object it held is not made.
            leftOut |= FormLoadObjectsLeftOut;
        }
    }
    // Must follow the loop: a connection can name objects from any two forms, and the group and
    // the indices are complete only now.
    if (!hold.LoadConnections(aIFF, aDesk, indices, dwOptions)) {
        leftOut |= FormLoadConnectionsLeftOut;
    }
    // The new signals join the active ones only after their connections have been made; until then
    // created holds them.
    for (const TComPtr<ISignal> &signal : created) {
        if (aContext.Signals != nullptr) {
            aContext.Signals->Add(signal.Get());
        }
    }
    return leftOut;
}

} // namespace

TDesktopGraphRecord ReadDesktopGraphRecord(TIFFStream *aIFF, PChunkItem aForm)
{
    TDesktopGraphRecord record;
    // Read into a local first, so a missing or short chunk leaves the record's default instead of
    // a partly filled value.
    std::uint32_t floating = 0;
    if (ReadExact(aIFF, aForm, ChunkFloating, &floating, sizeof floating)) {
        record.dwFloating = floating;
    }
    std::array<std::int32_t, 4> bounds{};
    // The chunk must hold at least 16 bytes, four 32-bit numbers that are taken in the order of
    // the fields of TRect.
    if (ReadExact(aIFF, aForm, ChunkBounds, bounds.data(), sizeof bounds)) {
        record.Bounds = {bounds[0], bounds[1], bounds[2], bounds[3]};
    }
    return record;
}

// Offers to combine only when the file has exactly one fitting combined record and the open
// instruments of coupling models equal its members in number and in total channels. Two members
// with 2 channels each fit two such open instruments with 2 channels each (n = 2, c = 4). A third
// open one makes n = 3, and nothing is offered. Open instruments of other models are not counted.
bool ShouldOfferCombination(const TDemoDeviceChunkInfoArray &aRecords,
                            const std::vector<TOpenDeviceInfo> &aOpen)
{
    const TDemoDeviceChunkInfo *combined = nullptr;
    std::size_t candidates = 0;
    for (const TDemoDeviceChunkInfo &record : aRecords) {
        if (record.dwKind == kCombiProductID && !record.Members.empty()
            && IsCouplingModel(record.Members.front().dwKind)) {
            combined = &record;
            ++candidates;
        }
    }
    // combined is nil exactly when candidates is 0, and the first test then ends the function
    // before the pointer is used.
    if (candidates != 1 || aOpen.size() < combined->Members.size()) {
        return false;
    }
    std::size_t n = 0;
    // Both sums are 64 bits wide because the recorded counts come from the file: several large
    // 32-bit values could otherwise wrap round to a matching total.
    std::int64_t c = 0;
    for (const TOpenDeviceInfo &open : aOpen) {
        if (IsCouplingModel(open.dwProductID)) {
            ++n;
            c += open.nChannelCount;
        }
    }
    std::int64_t recorded = 0;
    for (const TDemoDeviceChunkInfo &member : combined->Members) {
        recorded += member.dwChannelCount;
    }
    return n == combined->Members.size() && recorded == c;
}

void ClearDesktop(const TDesktopLoadContext &aContext)
{
    aContext.Host->CloseSeriesIndex();
    if (aContext.GraphArea != nullptr) {
        aContext.GraphArea->Reset();
    }
    if (aContext.Signals != nullptr) {
        aContext.Signals->Clear();
    }
    // The instruments stay open across a load, so their channels are cut from any sinks they still
    // feed; a link left here would carry over into the new desktop.
    for (const TComPtr<IInstrument> &instrument : aContext.Devices->GetOpenOscilloscopes()) {
        for (std::int32_t i = 0; i < instrument->GetChannelCount(); ++i) {
            if (const TComPtr<ISource> channel = Query<ISource>(instrument->GetChannel(i).Get())) {
                (void)channel->DisconnectSinks();
            }
        }
    }
}

std::int32_t LoadDesktopFromIFF(TIFFStream *aIFF,
                                PChunkItem aDesk,
                                std::uint32_t dwOptions,
                                const TDesktopLoadContext &aContext)
{
    // A desktop the file does not hold whole changes nothing.
    if (aIFF->FirstIncompleteChunk(aDesk) != nullptr
        || !ConnectionChunkWhole(aIFF, aDesk, dwOptions)) {
        // Answered before the loading flag is set and before ClearDesktop runs, so the desktop in
        // use stays as it is.
        return FormLoadDamaged;
    }
    // Covers everything up to the return, including the start of the queued instruments, because
    // its destructor empties the queue.
    const TLoadingScope loading(*aContext.State);
    (void)aIFF->TakeShortRecordNote();
    ClearDesktop(aContext);

    // Only these two settings let the file decide about the panel. A missing or short TREE chunk
    // leaves the panel as it is.
    if (aContext.ShowObjectTree == TShowObjectTree::sotAlwaysSetFileOverrides
        || aContext.ShowObjectTree == TShowObjectTree::sotNeverSetFileOverrides) {
        std::uint32_t tree = 0;
        if (ReadExact(aIFF, aDesk, ChunkTree, &tree, sizeof tree)) {
            aContext.Host->SetObjectTreeShown(tree != 0);
        }
    }

    // Both vectors have one entry per device record in file order, nil where no device was found.
    // The later steps rely on this to pair the n-th form with the n-th entry.
    const std::vector<TComPtr<IInstrument>> instruments = AssignInstruments(aIFF, aDesk, aContext);
    const std::vector<TComPtr<IFunctionGenerator>> generators =
        AssignGenerators(aIFF, aDesk, aContext);
    if (aContext.GraphArea != nullptr) {
        RebuildGraphArea(aIFF, aDesk, *aContext.GraphArea);
    }
    std::int32_t leftOut = 0;
    if (!LoadGeneratorSettings(aIFF, aDesk, dwOptions, generators, aContext)) {
        leftOut |= FormLoadObjectsLeftOut;
    }
    leftOut |= LoadObjects(aIFF, aDesk, dwOptions, instruments, aContext);

    // Settings and connections are in place by now, so no instrument starts measuring into a
    // half-loaded desktop.
    for (const TComPtr<IInstrument> &instrument : aContext.State->InstrumentsToStart) {
        instrument->SetMeasureCount(-1);
    }
    // Any earlier note was taken off the stream before the load began, so one found here comes
    // from a chunk read during this load.
    if (aIFF->TakeShortRecordNote()) {
        leftOut |= FormLoadRecordsLeftOut;
    }
    return leftOut;
}

std::int32_t LeftOutOfDeviceLoad(std::uint32_t aResult) noexcept
{
    // Only the bit for a missing enabled channel counts as a loss. The others, such as
    // WasMeasuring, do not reach the load's result.
    return (aResult & instrument_load::MissingChannelEnabled) != 0 ? FormLoadChannelsLeftOut : 0;
}

bool StopInstrumentForLoad(IInstrument *aInstrument)
{
    // Read before anything is stopped, so the answer is the state that the load found. An
    // instrument without current settings, or one whose count cannot be read (a negative result),
    // counts as not measuring.
    std::int64_t measureCount = 0;
    const TComPtr<IInstrumentSettings> current = aInstrument->GetCurrentInstrumentSettings();
    const bool wasMeasuring = current
                              && current->Get(instrument_index::MeasureCount, measureCount) >= 0
                              && measureCount != 0;
    // A running automatic set-up would go on writing into the settings being loaded.
    StopAutoSetupOfInstrument(aInstrument);
    aInstrument->SetRemainingMeasureCount(0);
    return wasMeasuring;
}

// dlsKeepState goes by the state before the load and dlsLoadState by the file. For an instrument
// that was measuring while the file says it was not, dlsKeepState starts it, dlsLoadState does
// not, and dlsAlways does in either case. Any other value starts nothing.
bool StartsAfterLoad(TDeviceLoadStart aStart, bool bWasMeasuring, bool bFileSaysMeasuring) noexcept
{
    return aStart == TDeviceLoadStart::dlsAlways
           || (aStart == TDeviceLoadStart::dlsKeepState && bWasMeasuring)
           || (aStart == TDeviceLoadStart::dlsLoadState && bFileSaysMeasuring);
}

std::uint32_t LoadInstrumentSettings(IInstrument *aInstrument,
                                     TIFFStream *aIFF,
                                     PChunkItem aForm,
                                     std::uint32_t dwOptions,
                                     TDeviceLoadStart aStart,
                                     TDesktopLoadState &aState)
{
    // Comes before the settings are loaded, both to keep the instrument from measuring while they
    // change and to learn its earlier state for the start rule.
    const bool wasMeasuring = StopInstrumentForLoad(aInstrument);
    const TComPtr<IIFFLoadSave> loader = Query<IIFFLoadSave>(aInstrument);
    // Without a loader the result is 0: no channel is reported missing and the file counts as not
    // measuring. The instrument was stopped all the same, and dlsAlways or dlsKeepState can still
    // start it again.
    const std::uint32_t result = loader ? loader->LoadFromIFFStream(aIFF, aForm, dwOptions) : 0;
    if (StartsAfterLoad(aStart, wasMeasuring, (result & instrument_load::WasMeasuring) != 0)) {
        // In a desktop load the start waits in the queue until LoadDesktopFromIFF has loaded and
        // connected the other objects. An instrument loaded on its own has nothing to wait for and
        // starts at once.
        if (aState.bLoadingDesktop) {
            aState.InstrumentsToStart.emplace_back(aInstrument);
        } else {
            aInstrument->SetMeasureCount(-1);
        }
    }
    return result;
}

// Closes the generator's control form and turns its output off; nil is accepted and does nothing.
void SwitchGeneratorOff(IFunctionGenerator *aGenerator)
{
    if (aGenerator == nullptr) {
        return;
    }
    aGenerator->CloseControlForm();
    TComPtr<IFGSettings> settings;
    aGenerator->GetCurrent(settings);
    // The output is reached through the current settings, so for a generator that gives none only
    // the control form is closed.
    if (settings) {
        settings->SetOutputOn(false);
    }
}

} // namespace kelvara
