/*
 * Keeps the quick functions in one constant table and answers questions about them: caption,
 * enabled state, the channels to use and the setup of a transient recording. A function's number
 * is its row in the table, and the item bit sets and the enabling loop count by the same number.
 * Results come from the arguments and constants alone, so no call depends on an earlier one.
 */
#include "app/mainwindow/logic/QuickFunctionRules.h"

#include "common/TJXIDWideStrings.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "processing/blocks/BlockMarkers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kelvara {

namespace {

constexpr std::u16string_view Times = u"\u00D7";
constexpr std::u16string_view Divide = u"\u00F7";

// The rows name the kinds unqualified in their initialiser only: at file scope the names would
// carry into the sources compiled after this one.
// clang-format off
constexpr std::array<TQuickFunctionRow, QuickFunctionCount> QuickFunctionRows = [] {
    using enum TQuickFunctionKind;
    // The order of the rows is fixed: the item sets below, TransientItem and the index ranges in
    // the main menu refer to positions, so a row inserted in the middle shifts what they mean.
    return std::array<TQuickFunctionRow, QuickFunctionCount>{{
    {u"GraphNew", 0x1000C6, 31, qkNewGraph, qcNone, 0, u"", 0, {}, 0},
    {u"GraphYt", 0x1000C1, 36, qkTimeGraph, qcNone, 0, u"", 0, {}, 0},
    {u"GraphXY", 0x1000C2, 35, qkXYGraph, qcNone, 0, u"", 0, {}, 0},
    {u"GraphFFT", 0x10013C, 32, qkSpectrumGraph, qcSpectrum, 0, u"", 0, {}, 0},
    {u"GraphTransient", 0x10040B, 34, qkTransient, qcDataCollector, 0, u"", 0, {}, 0},
    {u"WindowMeter", 0x1001B3, 33, qkMeter, qcMeter, 0, u"", 0, {}, 0},
    {u"WindowCAN", 0x1001C4, 41, qkCAN, qcAddSubtract | qcCANDecoder | qcDataGrid, 0, u"", 0, {}, 0},
    {u"WindowI2C", 0x10018F, 55, qkI2C, qcI2CAnalyzer, 0, u"", 0, {}, 0},
    {u"WindowSerial", 0x100237, 56, qkSerial, qcSerialAnalyzer, 0, u"", 0, {}, 0},
    {u"Ch1 + Ch2", 0, 16, qkMath, qcAddSubtract, u'1', u"+", u'2', IAddSubtract::IID, 0},
    {u"Ch1 - Ch2", 0, 19, qkMath, qcAddSubtract, u'1', u"-", u'2', IAddSubtract::IID, 2},
    {u"Ch2 - Ch1", 0, 19, qkMath, qcAddSubtract, u'2', u"-", u'1', IAddSubtract::IID, 1},
    {u"Ch1 * Ch2", 0, 18, qkMath, qcMultiplyDivide, u'1', Times, u'2', IMultiplyDivide::IID, 0},
    {u"Ch1 / Ch2", 0, 17, qkMath, qcMultiplyDivide, u'1', Divide, u'2', IMultiplyDivide::IID, 2},
    {u"Ch2 / Ch1", 0, 17, qkMath, qcMultiplyDivide, u'2', Divide, u'1', IMultiplyDivide::IID, 1},
    }};
}();
// clang-format on

constexpr std::uint32_t Items(std::initializer_list<std::int32_t> items) noexcept
{
    std::uint32_t bits = 0;
    for (const std::int32_t item : items) {
        // Items({1, 3}) gives binary 1010; an item has to lie in 0 to 31 to fit the word.
        bits |= 1u << item;
    }
    return bits;
}

// Items enabled by an instrument alone, and by two usable channels.
constexpr std::uint32_t NeedInstrument = Items({1, 3, 5, 6, 8, 9, 10, 11, 12, 13, 14});
// Items 9 to 14 stand in both sets, so an instrument alone enables them; 2 and 7 stand only in
// this one. Items 0 and 4 are in neither, as QuickFunctionsEnabled handles them apart.
constexpr std::uint32_t NeedTwoChannels = Items({2, 7, 9, 10, 11, 12, 13, 14});
constexpr std::int32_t TransientItem = 4;

bool Usable(const TQuickChannelState &channel) noexcept
{
    // A channel that is off still counts when it can be switched on.
    return channel.Enabled || channel.EnableWritable;
}

} // namespace

std::span<const TQuickFunctionRow, QuickFunctionCount> QuickFunctionTable() noexcept
{
    return QuickFunctionRows;
}

const TQuickFunctionRow *FindQuickFunction(std::int32_t index) noexcept
{
    if (index < 0 || static_cast<std::size_t>(index) >= QuickFunctionRows.size()) {
        return nullptr;
    }
    return &QuickFunctionRows[static_cast<std::size_t>(index)];
}

WideString QuickFunctionCaption(std::int32_t index, const TJXIDWideStrings &texts)
{
    using enum TQuickFunctionKind;
    const TQuickFunctionRow *row = FindQuickFunction(index);
    if (row == nullptr) {
        return {};
    }
    if (row->Kind != qkMath) {
        return texts.GetItem(row->CaptionID);
    }
    // The arithmetic rows carry no caption ID; with "Ch" as the channel word, index 11 becomes
    // "Ch2 - Ch1".
    const WideString channel = texts.GetItem(QuickChannelWordID);
    return channel + row->FirstChannel + u" " + WideString(row->Operator) + u" " + channel
           + row->SecondChannel;
}

std::vector<std::int32_t> QuickUsedChannels(const TQuickInstrumentState &instrument,
                                            bool onlyEnabled,
                                            std::int32_t maxChannels)
{
    // A maxChannels of 0 or less is raised to 1, so the limit alone cannot empty the result.
    const std::int32_t count = std::min(static_cast<std::int32_t>(instrument.Channels.size()),
                                        std::clamp(maxChannels, 1, QuickMaxChannels));
    std::vector<std::int32_t> used;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!onlyEnabled || instrument.Channels[static_cast<std::size_t>(i)].Enabled) {
            used.push_back(i);
        }
    }
    // When no channel qualifies the first one is used; the result is empty only for an instrument
    // without channels.
    if (used.empty() && count > 0) {
        used.push_back(0);
    }
    return used;
}

TQuickFunctionStates QuickFunctionsEnabled(const TQuickInstrumentState *instrument,
                                           std::uint32_t registered)
{
    TQuickFunctionStates states;
    const bool two = instrument != nullptr && instrument->Channels.size() >= 2
                     && Usable(instrument->Channels[0]) && Usable(instrument->Channels[1]);
    // A new graph needs neither an instrument nor a registered class.
    states.Items[0] = true;
    for (std::size_t i = 1; i < QuickFunctionCount; ++i) {
        const std::uint32_t bit = 1u << i;
        bool enabled = false;
        if (i == TransientItem) {
            // Stream mode must be active already, or the mode must be open to change.
            enabled = instrument != nullptr
                      && (instrument->CurrentMode == TMeasuringMode::mmStream
                          || instrument->ModeWritable);
        } else {
            enabled = (instrument != nullptr && (NeedInstrument & bit) != 0)
                      || (two && (NeedTwoChannels & bit) != 0);
        }
        // Every class bit of the row has to be registered: the CAN window lists three, and one
        // missing disables it.
        states.Items[i] = enabled && (QuickFunctionRows[i].Classes & ~registered) == 0;
    }
    states.MathRoot = two;
    return states;
}

std::optional<std::int64_t> QuickTransientDataSize(double sampleFrequency) noexcept
{
    if (!std::isfinite(sampleFrequency) || !(sampleFrequency > 0)) {
        return std::nullopt;
    }
    try {
        // EInvalidOp from Round is turned into an empty result here, because an exception leaving
        // a noexcept function ends the program.
        return Round(sampleFrequency * QuickTransientSeconds);
    } catch (const EInvalidOp &) {
        return std::nullopt;
    }
}

bool QuickTransientNeedsSetup(TMeasuringMode nextMode, double nextSampleFrequency) noexcept
{
    // The frequency is compared exactly, so even a slight difference asks for the setup.
    return nextMode != TMeasuringMode::mmStream
           || nextSampleFrequency != QuickTransientSampleFrequency;
}

} // namespace kelvara
