// libFuzzer target for desktop files read from outside: the input is a chunk file whose first
// DESK form is read as the desktop loader reads it - the instrument and generator records,
// their matching with a fixed set of open devices, and the descriptive information - and
// then loaded: graph area, objects (test sources and sinks) and connections, against a fake
// view and no devices. Any crash or sanitizer report is a finding, and so is
//  - a record with more than 256 channels;
//  - an assignment of an open device that does not exist or that two records share;
//  - a matching that differs when run again;
//  - a load that leaves the loading flag or the start queue set, or the view without a
//    graph when the file has no layout form;
//  - a load refused as damaged that changed the view, or a desktop found whole one of whose
//    chunks cannot be read to its end;
//  - a load that passed over a part of the desktop of a kind it does not know without naming
//    an object left out.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=DesktopFileFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "app/desktop/DesktopFakes.h"
#include "app/desktop/DesktopFile.h"
#include "app/desktop/DesktopLoad.h"
#include "app/desktop/DesktopRecords.h"
#include "app/desktop/FileLoadRules.h"
#include "chunkfiles/IFFRoutines.h"
#include "signals/SignalTestSupport.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"

#include <array>
#include <set>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

// Two oscilloscopes of one model, a four-channel one and a generator that cannot load.
const std::vector<TOpenDeviceInfo> OpenScopes{{20, 2, 100, 2}, {20, 2, 101, 2}, {24, 1, 7, 4}};
const std::vector<TOpenDeviceInfo> OpenGenerators{{13, 2, 5, 1}, {15, 1, 6, 1, false}};

void CheckAssignments(const std::vector<TDeviceAssignment> &assigned,
                      std::size_t records,
                      std::size_t open)
{
    if (assigned.size() != records) {
        Finding("one assignment per record");
    }
    std::set<std::int32_t> used;
    for (const TDeviceAssignment &a : assigned) {
        if (a.Kind == TDeviceAssignment::akOpen || a.Kind == TDeviceAssignment::akCombi) {
            if (a.nIndex < 0 || static_cast<std::size_t>(a.nIndex) >= open) {
                Finding("assignment of a device that is not open");
            }
            if (!used.insert(a.nIndex).second) {
                Finding("an open device assigned twice");
            }
        }
    }
}

void CheckRecords(const TDemoDeviceChunkInfoArray &records)
{
    for (const TDemoDeviceChunkInfo &record : records) {
        if (record.dwChannelCount > 256) {
            Finding("channel count above 256");
        }
        CheckRecords(record.Members);
    }
}

class TSilentHost final : public IDesktopLoadHost
{
public:
    void SetObjectTreeShown(bool) override {}
    bool AskCombineCoupledInstruments() override { return false; }
    void CombineCoupledInstruments() override {}
    bool AskUseDemoInstrument() override { return false; }
    TComPtr<IInstrument> CreateCombiWithDemo(IInstrument *) override { return nullptr; }
    void PostCombiInformation() override {}
    void CloseSeriesIndex() override {}
};

void Load(TIFFStream *iff, PChunkItem desk)
{
    static TAvailableSignals *registry = [] {
        RegisterRangeVariantType();
        auto *made = CreateObject<TAvailableSignals>();
        made->AddLocalSignal(
            SignalClassOf<signal_test::TTestSource>(), u"Source", SignalTypeSource, 0);
        return made;
    }();
    TFakeGraphArea area(2);
    TActiveSignals *signals = CreateObject<TActiveSignals>();
    const TComPtr<IInterface> holdSignals(static_cast<IInterface *>(signals));
    TNoDevices devices;
    TSilentHost host;
    TDesktopLoadState state;
    TDesktopLoadContext context;
    context.GraphArea = &area;
    context.Signals = signals;
    context.Devices = &devices;
    context.Host = &host;
    context.Registry = registry;
    context.State = &state;
    bool unknownPart = false;
    for (PChunkItem part = desk->pDeeper; part != nullptr; part = part->pLower) {
        unknownPart = unknownPart || !IsLoadedFormPart(desk->sTypeID, part->sID, part->sTypeID);
    }
    try {
        const std::int32_t result = LoadDesktopFromIFF(iff, desk, 0, context);
        if (result == FormLoadDamaged && area.GetGraphCount() != 2) {
            Finding("a desktop refused as damaged changed the view");
        }
        if (result != FormLoadDamaged && unknownPart
            && (result & FormLoadObjectsLeftOut) != FormLoadObjectsLeftOut) {
            Finding("a part of a kind the load does not know was passed over without a word");
        }
    } catch (const Exception &) {
        // An object that refuses its form ends the load; the state must still be reset.
    }
    if (state.bLoadingDesktop || !state.InstrumentsToStart.empty()) {
        Finding("the loading state outlived the load");
    }
    const std::array<TFourChars, 2> layout{kIFFRiffID, TFourChars::FromText("VWLO")};
    if (iff->FindStdChunkIn(desk, layout, 0) == nullptr && area.GetGraphCount() < 1) {
        Finding("a desktop without layout left no graph");
    }
    signals->Clear();
}

// Every chunk of a desktop found whole reads to its end.
void CheckWhole(TIFFStream *iff, PChunkItem chunk)
{
    std::vector<unsigned char> bytes;
    for (; chunk != nullptr; chunk = chunk->pLower) {
        const std::uint32_t size = iff->GetChunkSize(chunk);
        bytes.resize(size);
        if (size > 0 && !iff->ReadChunkData(chunk, bytes.data(), size, 0)) {
            Finding("a chunk of a whole desktop does not read to its end");
        }
        CheckWhole(iff, chunk->pDeeper);
    }
}

void Run(const std::uint8_t *data, std::size_t size)
{
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, data, size);
    if (iff == nullptr) {
        return;
    }
    try {
        const std::array<TFourChars, 2> desk{kIFFRiffID, kDesktopFormID};
        if (PChunkItem form = iff->FindStdChunkIn(iff->Root(), desk, 1)) {
            const auto scopes = ReadDeviceRecords(iff, form, TFourChars::FromText("INST"));
            const auto generators = ReadDeviceRecords(iff, form, TFourChars::FromText("AWG "));
            CheckRecords(scopes);
            CheckRecords(generators);
            bool answer = false;
            std::vector<bool> matched;
            const auto first = MatchInstruments(
                scopes, OpenScopes, [&] { return answer = !answer; }, matched);
            CheckAssignments(first, scopes.size(), OpenScopes.size());
            answer = false;
            if (MatchInstruments(
                    scopes, OpenScopes, [&] { return answer = !answer; }, matched)
                != first) {
                Finding("instrument matching differs when run again");
            }
            CheckAssignments(MatchGenerators(generators, OpenGenerators, matched),
                             generators.size(),
                             OpenGenerators.size());
            TDesktopFileInfoEx info;
            ReadDesktopFileInfo(iff, form, info);
            (void)ReadDesktopFields(iff, form);
            if (iff->FirstIncompleteChunk(form) == nullptr) {
                CheckWhole(iff, form->pDeeper);
            }
            Load(iff, form);
        }
    } catch (const Exception &) {
        // A refused file is a sound answer.
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Run(data, size);
    return 0;
}
