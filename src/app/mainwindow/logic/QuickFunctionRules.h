#pragma once

#include "instruments/settings/HWInterfaces.h"
#include "platform/com/TGUID.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvara {

class TJXIDWideStrings;

// What a quick function of the main window builds around the active instrument.
enum class TQuickFunctionKind : std::uint8_t {
    qkNewGraph,
    qkTimeGraph,
    qkXYGraph,
    qkSpectrumGraph,
    // The streaming recorder, switched on and off.
    qkTransient,
    qkMeter,
    qkCAN,
    qkI2C,
    qkSerial,
    // The sum, difference, product or quotient of channels 1 and 2, switched on and off.
    qkMath,
};

// The classes of objects that quick functions make, one bit each; a quick function is
// enabled only while every class it makes is registered.
enum TQuickObjectClass : std::uint32_t {
    qcNone = 0,
    qcSpectrum = 1u << 0,
    qcDataCollector = 1u << 1,
    qcMeter = 1u << 2,
    qcAddSubtract = 1u << 3,
    qcMultiplyDivide = 1u << 4,
    qcCANDecoder = 1u << 5,
    qcDataGrid = 1u << 6,
    qcI2CAnalyzer = 1u << 7,
    qcSerialAnalyzer = 1u << 8,
};

// One quick function: the name its command traces, its caption (a text identifier, or for
// the mathematics rows the channel word composed with the two channel numbers around the
// operator), its picture in the main pictures, what it builds and the classes it makes. The
// mathematics rows name the block by its marker interface and the operation mask (bit 0
// subtracts or divides by the first input, bit 1 the second).
struct TQuickFunctionRow
{
    std::u16string_view TraceName;
    std::uint32_t CaptionID;
    std::int32_t ImageIndex;
    TQuickFunctionKind Kind;
    std::uint32_t Classes;
    // Mathematics rows only.
    char16_t FirstChannel;
    std::u16string_view Operator;
    char16_t SecondChannel;
    TGUID BlockIID;
    std::uint32_t OperationMask;
};

inline constexpr std::size_t QuickFunctionCount = 15;
inline constexpr std::int32_t QuickFunctionFirstMath = 9;
// The window functions (CAN, I2C, serial) keep what they made in lists of their own.
inline constexpr std::int32_t FirstQuickWindowFunction = 6;
// The text of the short word for a channel in the mathematics captions.
inline constexpr std::uint32_t QuickChannelWordID = 0x100060;
// The sample frequency of a streaming recording and how many seconds a collector keeps.
inline constexpr double QuickTransientSampleFrequency = 10000;
inline constexpr double QuickTransientSeconds = 2000;
// More channels than this make a graph's scale containers tabbed.
inline constexpr std::int32_t QuickTabbedChannelCount = 8;
inline constexpr std::int32_t QuickMaxChannels = 16;
// The difference of channels 1 and 2 that the CAN function decodes when asked to measure
// differentially: the row of "Ch1 - Ch2".
inline constexpr std::int32_t QuickDifferenceFunction = 10;
// The question whether the CAN bus is measured between channels 1 and 2.
inline constexpr std::uint32_t QuickCANDifferentialTextID = 0x1002C4;
inline constexpr std::uint32_t QuickCANDifferentialHintID = 0x1002C5;

// The fifteen quick functions in the order of their commands' Tags.
std::span<const TQuickFunctionRow, QuickFunctionCount> QuickFunctionTable() noexcept;
// The row of quick function `index`; nil outside 0 .. 14.
const TQuickFunctionRow *FindQuickFunction(std::int32_t index) noexcept;
// The caption of quick function `index`; empty outside 0 .. 14.
WideString QuickFunctionCaption(std::int32_t index, const TJXIDWideStrings &texts);

// What the quick functions look at of the active instrument, from its next settings
// unless said otherwise.
struct TQuickChannelState
{
    bool Enabled = false;
    // The enabled setting can be written.
    bool EnableWritable = false;
};

struct TQuickInstrumentState
{
    std::vector<TQuickChannelState> Channels;
    TMeasuringMode CurrentMode = TMeasuringMode::mmBlock;
    TMeasuringMode NextMode = TMeasuringMode::mmBlock;
    bool ModeWritable = false;
    double NextSampleFrequency = 0;
};

// The channels (0-based) the graph, meter and serial functions use: the first
// min(channel count, maxChannels) (the quick-function settings, kept in 1..16); with
// onlyEnabled those that are off are skipped, and when none of them is on the first channel
// alone. Empty without channels.
std::vector<std::int32_t> QuickUsedChannels(const TQuickInstrumentState &instrument,
                                            bool onlyEnabled,
                                            std::int32_t maxChannels);

struct TQuickFunctionStates
{
    std::array<bool, QuickFunctionCount> Items{};
    bool MathRoot = false;
};

// Enabled states of the commands: item 0 always; the others need an instrument (nil: none)
// and every class they make among `registered` (TQuickObjectClass bits); the XY graph, the
// I2C analyser and the math root need channels 1 and 2 usable (on or switchable on); the
// recorder a stream mode or a writable mode.
TQuickFunctionStates QuickFunctionsEnabled(const TQuickInstrumentState *instrument,
                                           std::uint32_t registered);

// The collector length of a streaming recording at that sample frequency: 2000 s of
// samples, rounded; none for a frequency that is not a finite positive number or a length
// beyond the 64-bit range.
std::optional<std::int64_t> QuickTransientDataSize(double sampleFrequency) noexcept;

// Whether switching the recorder on must stop the instrument and set its mode and rate: not
// when it is already set to stream at exactly 10 kHz.
bool QuickTransientNeedsSetup(TMeasuringMode nextMode, double nextSampleFrequency) noexcept;

} // namespace kelvara
