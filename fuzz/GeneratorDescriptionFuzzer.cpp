// libFuzzer target for generator descriptions: the input is the description text in 8-bit
// characters. Any crash or sanitizer report is a finding (overflow in the scaling of
// frequencies, amplitudes and offsets included), and so is
//  - a description that fails with anything but Exception (the conversion and count
//    errors);
//  - a description read with trigger counts outside 0..254, trigger lists of another
//    length, or a recognised model whose text in force is not its built-in text;
//  - limits that are not stable: reading the text in force again gives other limits.
// Built and run by KELVARA_FUZZER=GeneratorDescriptionFuzzer scripts/fuzz-chunks, not part
// of the test run.
#include "generator/model/GeneratorDescription.h"
#include "platform/rtl/Exception.h"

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

bool SameLimits(const TGeneratorLimits &a, const TGeneratorLimits &b)
{
    return a.Modes == b.Modes && a.arModes == b.arModes && a.nBurstCountMax == b.nBurstCountMax
           && a.nBurstSampleCountMax == b.nBurstSampleCountMax
           && a.nBurstModesNative == b.nBurstModesNative && a.dwSignalTypes == b.dwSignalTypes
           && a.narFrequencyMin == b.narFrequencyMin && a.narFrequencyMax == b.narFrequencyMax
           && a.nSignalFrequencyPulseMax == b.nSignalFrequencyPulseMax
           && a.nAmplitudeMin == b.nAmplitudeMin && a.nAmplitudeMax == b.nAmplitudeMax
           && a.nOffsetMin == b.nOffsetMin && a.nOffsetMax == b.nOffsetMax
           && a.narDataSizeMin == b.narDataSizeMin && a.narDataSizeMax == b.narDataSizeMax
           && a.nResolution == b.nResolution;
}

void FuzzDescription(const WideString &text)
{
    TMemIniFile ini;
    TGeneratorDescription description;
    try {
        description = ReadGeneratorDescription(text, ini);
    } catch (const Exception &) {
        return;
    } catch (...) {
        Finding("the description failed with a foreign exception");
    }
    if (description.TriggerInputCount < 0 || description.TriggerInputCount > 254
        || description.TriggerOutputCount < 0 || description.TriggerOutputCount > 254
        || description.TriggerInputs.size()
               != static_cast<std::size_t>(description.TriggerInputCount)
        || description.TriggerOutputs.size()
               != static_cast<std::size_t>(description.TriggerOutputCount)) {
        Finding("trigger counts out of range");
    }
    if (description.GeneratorType != TGeneratorType::gtNone
        && description.Text != GeneratorTypeTemplate(description.GeneratorType)) {
        Finding("a recognised model without its built-in text");
    }
    if (description.GeneratorType == TGeneratorType::gtNone) {
        TMemIniFile again;
        try {
            if (!SameLimits(ReadGeneratorDescription(description.Text, again).Limits,
                            description.Limits)) {
                Finding("the same text gave other limits");
            }
        } catch (...) {
            Finding("the text in force failed on a second reading");
        }
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    FuzzDescription(AnsiToWide(std::string_view(reinterpret_cast<const char *>(data), size)));
    return 0;
}
