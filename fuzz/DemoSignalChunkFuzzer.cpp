// libFuzzer target for the "DCSI" entry of demonstration channels: the input is the entry's
// bytes. Any crash or sanitizer report is a finding, and so is
//  - a kind taken from fewer than 4 bytes, values taken from fewer than 48, a symmetry other
//    than 0.5 from fewer than 56, or a missing kind, values or symmetry where the bytes are
//    there;
//  - a kind other than the three waveforms;
//  - an entry of 56 bytes or more whose decoded signal, written again, does not give its
//    first 56 bytes back apart from the padding and the phase (which passes through a
//    division by 2 pi).
// Built and run by KELVARA_FUZZER=DemoSignalChunkFuzzer scripts/fuzz-chunks, not part of
// the test run.
#include "instruments/demo/DemoSignalChunk.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelvara {
namespace {

[[noreturn]] void Finding(const char *what)
{
    std::fprintf(stderr, "finding: %s\n", what);
    std::abort();
}

void Check(const std::uint8_t *data, std::size_t size)
{
    const auto *bytes = reinterpret_cast<const std::byte *>(data);
    const TDecodedDemoSignal d = DecodeDemoSignal(std::span(bytes, size));
    if (d.HasKind != (size >= 4) || d.HasValues != (size >= 48)) {
        Finding("fields taken or left against the entry's length");
    }
    if (size < DemoSignalChunkSize && d.Symmetry != 0.5) {
        Finding("symmetry from a short entry");
    }
    if (d.Kind != TDemoSignalKind::dkSine && d.Kind != TDemoSignalKind::dkTriangle
        && d.Kind != TDemoSignalKind::dkBlock) {
        Finding("kind outside the waveforms");
    }
    if (size < DemoSignalChunkSize) {
        return;
    }
    TDemoSignal signal;
    signal.Kind = d.Kind;
    signal.Frequency = d.Frequency;
    signal.Amplitude = d.Amplitude;
    signal.Offset = d.Offset;
    signal.Phase = 0;
    signal.NoiseFactor = d.NoiseFactor;
    signal.Symmetry = d.Symmetry;
    const auto again = EncodeDemoSignal(signal);
    std::int32_t code = 0;
    std::memcpy(&code, data, 4);
    const bool knownCode = code == 0 || code == 1 || code == 2;
    if ((knownCode && std::memcmp(again.data(), data, 4) != 0)
        || std::memcmp(&again[8], data + 8, 24) != 0
        || std::memcmp(&again[40], data + 40, 16) != 0) {
        Finding("written again, the entry differs");
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Check(data, size);
    return 0;
}
