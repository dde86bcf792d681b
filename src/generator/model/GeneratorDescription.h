#pragma once

#include "generator/model/IFGSettings.h"
#include "instruments/devices/JxDevices.h"
#include "instruments/trigger/TriggerTypes.h"
#include "platform/rtl/TMemIniFile.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

// What a generator description allows, read from its [Generator] section. Frequencies are
// stored x 2^24, amplitudes and offsets x 2^32; arrays by TGeneratorMode or signal type
// ordinal. Limits of a mode the description does not offer stay 0.
struct TGeneratorLimits
{
    TGeneratorModes Modes;
    std::array<TGeneratorModes, GeneratorSignalTypeCount> arModes{};
    std::int64_t nBurstCountMax = 0;
    std::int64_t nBurstSampleCountMax = 0;
    std::int64_t nBurstModesNative = 0;
    std::uint32_t dwSignalTypes = 0;
    std::array<std::int64_t, GeneratorModeCount> narFrequencyMin{};
    std::array<std::int64_t, GeneratorModeCount> narFrequencyMax{};
    std::int64_t nSignalFrequencyPulseMax = 0;
    bool bIndependentAmplitudeAndOffset = false;
    std::int64_t nAmplitudeMin = 0;
    std::int64_t nAmplitudeMax = 0;
    std::int64_t nOffsetMin = 0;
    std::int64_t nOffsetMax = 0;
    double dWidthMin = 0;
    std::array<std::int64_t, GeneratorModeCount> narDataSizeMin{};
    std::array<std::int64_t, GeneratorModeCount> narDataSizeMax{};
    std::array<bool, GeneratorModeCount> barIsDataSizePowerOfTwo{};
    std::array<bool, GeneratorModeCount> barIsDataSizeMultipleOfFour{};
    std::array<std::int64_t, GeneratorModeCount> narDataSizeLimitsStart{};
    std::int64_t nResolution = 0;
    bool bHasPhase = false;
    bool bHasEdgeTime = false;
    double dEdgeTimeMin = 0;
    bool bHasOutputInvert = false;
};

// A generator's trigger input and output as its description gives them.
struct TGeneratorTriggerInputLimits
{
    std::uint32_t dwID = 0;
    std::int64_t nTriggerKinds = 0;
};
struct TGeneratorTriggerOutputLimits
{
    std::uint32_t dwID = 0;
    TTriggerOutputEvents toeTriggerEvents;
};

// A whole generator description: the model it names, the text in force and what it says.
struct TGeneratorDescription
{
    TGeneratorType GeneratorType = TGeneratorType::gtNone;
    // The model's built-in text for a recognised model, else the text given.
    WideString Text;
    WideString Name;
    WideString NameShort;
    std::int32_t TriggerInputCount = 0;
    std::int32_t TriggerOutputCount = 0;
    TGeneratorLimits Limits;
    // The data-size rules of the two modes differ.
    bool IsDataSizeModeDependent = false;
    std::vector<TGeneratorTriggerInputLimits> TriggerInputs;
    std::vector<TGeneratorTriggerOutputLimits> TriggerOutputs;
};

// The model a description text names: of the models whose short name occurs in `text`,
// the one whose short name shares the most leading characters with the text (the earlier
// on a tie); gtNone when no score is above 0. A text that begins with a model's short name
// selects it; one that begins otherwise (e.g. with "[Generator]") selects none.
TGeneratorType GeneratorTypeFromDescription(std::u16string_view text) noexcept;
// The built-in description of a model, lines separated by CR LF; empty for gtNone.
WideString GeneratorTypeTemplate(TGeneratorType generatorType);

// Recognises the model and reads the text in force into `ini` (a text the ini cannot read
// leaves it empty, so every key takes its default), then the limits and trigger sections
// from it: SelectGeneratorDescription and ReadGeneratorDescriptionIni in one. Raises the
// conversion error of an unreadable number, and Exception for a trigger count below 0 or
// above 254.
TGeneratorDescription ReadGeneratorDescription(std::u16string_view text, TMemIniFile &ini);

// Reads counts, names (the recognised model's, else "Custom" and "CSTM", as defaults of
// "Name" and "NameShort"), limits and trigger sections from the filled ini.
void ReadGeneratorDescriptionIni(const TMemIniFile &ini, TGeneratorDescription &description);
// Recognition and the ini text of the description in force.
void SelectGeneratorDescription(std::u16string_view text,
                                TMemIniFile &ini,
                                TGeneratorDescription &description);

} // namespace kelvara
