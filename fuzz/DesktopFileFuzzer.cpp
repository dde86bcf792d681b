// libFuzzer target for desktop files read from outside: the input is a chunk file whose first
// DESK form is read as the desktop loader reads it - the instrument and generator records,
// their matching with a fixed set of open devices, and the descriptive information. Any
// crash or sanitizer report is a finding, and so is
//  - a record with more than 256 channels;
//  - an assignment of an open device that does not exist or that two records share;
//  - a matching that differs when run again.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=DesktopFileFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "app/desktop/DesktopFile.h"
#include "app/desktop/DesktopRecords.h"
#include "chunkfiles/IFFRoutines.h"

#include <array>
#include <set>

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
