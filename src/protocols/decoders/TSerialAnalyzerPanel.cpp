/*
 * Connects the settings boxes of a serial analyser to the configuration of the selected entry.
 * Entry 0 holds the defaults and entry n belongs to source n - 1, which is why calls to the sink
 * subtract one. An edit runs in a fixed order: Changing resets the line, the new value is written
 * and brought into range, and Changed rebuilds the displayed state and has the line decoded again.
 * The sink's window, if there is one, is told through Notify.
 */
#include "protocols/decoders/TSerialAnalyzerPanel.h"

#include "common/TextTable.h"
#include "platform/rtl/NumberFormat.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"

#include <algorithm>
#include <cmath>

namespace kelvara {
namespace {

constexpr std::uint32_t TextDefaultsEntry = 0x10014B;

// Gives -1 for a value that is not in the list, which leaves its box without a choice.
template <class TArray>
std::int32_t IndexOf(const TArray &values, std::int32_t value)
{
    const auto found = std::find(values.begin(), values.end(), value);
    return found != values.end() ? static_cast<std::int32_t>(found - values.begin()) : -1;
}

} // namespace

TSerialAnalyzerPanel::TSerialAnalyzerPanel(TSinkSerialAnalyzer &sink)
    : FSink(sink)
{
    FEntries.push_back(UITexts.GetItem(TextDefaultsEntry));
}

// An entry outside the list is ignored and the selection stays; choosing the current entry again
// still rebuilds the state.
void TSerialAnalyzerPanel::Select(std::int32_t entry)
{
    if (entry < 0 || entry >= static_cast<std::int32_t>(FEntries.size())) {
        return;
    }
    FSelected = entry;
    ShowConfig();
}

// The pointer may be null, so callers test it before use.
TSerialAnalyzerSettings1 *TSerialAnalyzerPanel::Selection()
{
    return FSink.EntryConfig(FSelected);
}

void TSerialAnalyzerPanel::ShowConfig()
{
    const TSerialAnalyzerSettings1 *config = Selection();
    // An entry without a configuration falls back to the defaults entry. If that has none either,
    // the state keeps its initial values.
    if (config == nullptr) {
        FSelected = 0;
        config = Selection();
    }
    // Built afresh each time, so a text from the previous entry cannot linger when the new one
    // uses automatic detection.
    TSerialAnalyzerPanelState state;
    if (config != nullptr) {
        if (config->BitRate == -1) {
            state.BitRateIndex = 0;
        } else {
            // Index -1 means that no list item applies and the text is shown instead; index 0 is
            // the automatic choice. The mid level box works the same way.
            state.BitRateIndex = -1;
            state.BitRateText = IntToStr(config->BitRate);
        }
        state.DataBitsIndex = IndexOf(SerialDataBits, config->DataBits);
        // Parity codes 0 to 4 double as list positions here and in ParityChanged, so the order of
        // the parity texts must follow the codes.
        state.ParityIndex = config->Parity;
        state.StopBitsIndex = IndexOf(SerialStopBits, config->StopBits);
        state.SignalTypeIndex = config->SignalType;
        if (config->AutoMidLevel) {
            state.MidLevelIndex = 0;
        } else {
            state.MidLevelIndex = -1;
            state.MidLevelText = FloatToStr(config->MidLevel);
        }
    }
    FState = std::move(state);
    Notify();
}

// Has to come before the configuration is altered. The defaults entry has no line, so nothing is
// reset for it.
void TSerialAnalyzerPanel::Changing()
{
    if (FSelected > 0) {
        FSink.ResetLine(FSelected - 1);
    }
}

void TSerialAnalyzerPanel::Changed()
{
    // The state takes the new value before decoding again, which reports the source's name
    // anew and so refreshes the boxes from the state.
    ShowConfig();
    if (FSelected > 0) {
        FSink.DecodeLineAgain(FSelected - 1);
    }
}

void TSerialAnalyzerPanel::BitRateChanged(const WideString &text)
{
    TSerialAnalyzerSettings1 *config = Selection();
    if (config == nullptr) {
        return;
    }
    Changing();
    std::int32_t rate = -1;
    // Text that is no number selects detection, whatever the failed parse left in rate.
    if (!TryStrToInt(text, rate)) {
        rate = -1;
    }
    config->BitRate = rate;
    // Numbers outside 1 to 10^9 become the default, -1: entering 0 therefore also selects
    // detection.
    SanitizeSettings(*config);
    Changed();
}

// Checks the choice before calling Changing, so an index of -1 from an empty box does not reset
// the line. A caller that gets a pointer must write its value and finish with Changed.
TSerialAnalyzerSettings1 *TSerialAnalyzerPanel::ChoiceTarget(std::int32_t index, std::size_t count)
{
    TSerialAnalyzerSettings1 *config = Selection();
    if (config == nullptr || index < 0 || index >= static_cast<std::int32_t>(count)) {
        return nullptr;
    }
    Changing();
    return config;
}

void TSerialAnalyzerPanel::DataBitsChanged(std::int32_t index)
{
    if (TSerialAnalyzerSettings1 *config = ChoiceTarget(index, SerialDataBits.size())) {
        config->DataBits = SerialDataBits[static_cast<std::size_t>(index)];
        UpdateFrameLength(*config);
        Changed();
    }
}

void TSerialAnalyzerPanel::ParityChanged(std::int32_t index)
{
    if (TSerialAnalyzerSettings1 *config = ChoiceTarget(index, SerialParityTextIDs.size())) {
        config->Parity = static_cast<std::uint8_t>(index);
        // Adding or removing the parity bit moves the frame's end: from 8N1 to 8E1, Length goes
        // from 9 to 10.
        UpdateFrameLength(*config);
        Changed();
    }
}

void TSerialAnalyzerPanel::StopBitsChanged(std::int32_t index)
{
    if (TSerialAnalyzerSettings1 *config = ChoiceTarget(index, SerialStopBits.size())) {
        config->StopBits = SerialStopBits[static_cast<std::size_t>(index)];
        UpdateFrameLength(*config);
        Changed();
    }
}

void TSerialAnalyzerPanel::SignalTypeChanged(std::int32_t index)
{
    // Polarity does not alter the number of bits, so Length needs no update.
    if (TSerialAnalyzerSettings1 *config = ChoiceTarget(index, SerialSignalTypeTextIDs.size())) {
        config->SignalType = static_cast<TSerialAnalyzerSignalType>(index);
        Changed();
    }
}

void TSerialAnalyzerPanel::MidLevelChanged(const WideString &text)
{
    TSerialAnalyzerSettings1 *config = Selection();
    if (config == nullptr) {
        return;
    }
    Changing();
    double level = 0;
    // The user's locale first; a point is understood as well.
    const bool number = TryStrToFloat(text, level) || TryStrToFloat(text, level, TFormatSettings{});
    // Anything but a finite number, an empty text included, returns the threshold to automatic;
    // MidLevel then keeps its last value.
    if (number && std::isfinite(level)) {
        config->MidLevel = level;
        config->AutoMidLevel = false;
    } else {
        config->AutoMidLevel = true;
    }
    Changed();
}

// Sources must be announced in the sink's order, since the position in FEntries is what links an
// entry to its source.
void TSerialAnalyzerPanel::SourceAdded(const WideString &name)
{
    FEntries.push_back(name);
    Notify();
}

void TSerialAnalyzerPanel::SourceRenamed(std::int32_t source, const WideString &name)
{
    const std::int32_t entry = source + 1;
    // Testing source as well keeps -1 from reaching entry 0, the defaults.
    if (source < 0 || entry >= static_cast<std::int32_t>(FEntries.size())) {
        return;
    }
    FEntries[static_cast<std::size_t>(entry)] = name;
    Notify();
}

void TSerialAnalyzerPanel::SourceRemoving(std::int32_t source)
{
    const std::int32_t entry = source + 1;
    if (source < 0 || entry >= static_cast<std::int32_t>(FEntries.size())) {
        return;
    }
    FEntries.erase(FEntries.begin() + entry);
    // Removing the selected source selects the defaults. Otherwise the selection follows its
    // source: with entry 3 selected, removing source 1 (entry 2) makes it 2.
    if (FSelected == entry) {
        FSelected = 0;
    } else if (FSelected > entry) {
        --FSelected;
    }
}

void TSerialAnalyzerPanel::Notify()
{
    if (TSerialAnalyzerView *view = FSink.Window()) {
        view->PanelChanged();
    }
}

} // namespace kelvara
