#pragma once

#include "platform/rtl/WideString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvara {

class TSinkSerialAnalyzer;
struct TSerialAnalyzerSettings1;

inline constexpr std::array<std::int32_t, 17> SerialBitRates{110,
                                                             300,
                                                             600,
                                                             1200,
                                                             2400,
                                                             4800,
                                                             9600,
                                                             19200,
                                                             38400,
                                                             57600,
                                                             115200,
                                                             230400,
                                                             460800,
                                                             921600,
                                                             1000000,
                                                             1500000,
                                                             3000000};
inline constexpr std::array<std::uint8_t, 4> SerialDataBits{5, 6, 7, 8};
inline constexpr std::array<std::uint8_t, 2> SerialStopBits{1, 2};
// Texts of parity 0 .. 4 and of the signal types.
inline constexpr std::array<std::uint32_t, 5> SerialParityTextIDs{
    0x1001F0, 0x1001F1, 0x1001F2, 0x1001F3, 0x1001F4};
inline constexpr std::array<std::uint32_t, 2> SerialSignalTypeTextIDs{0x1001DB, 0x1001DC};
// The first item of the bit-rate box (automatic) and of the mid-level box (automatic).
inline constexpr std::uint32_t SerialAutoBitRateTextID = 0x1001F5;
inline constexpr std::uint32_t SerialAutoMidLevelTextID = 0x100155;

// What the settings panel's boxes show for the selected configuration: item indices of the
// list boxes; the editable boxes as item 0 (automatic) or as a text.
struct TSerialAnalyzerPanelState
{
    std::int32_t BitRateIndex = 0; // 0 automatic, else -1 with BitRateText
    WideString BitRateText;
    std::int32_t DataBitsIndex = 3;
    std::int32_t ParityIndex = 0;
    std::int32_t StopBitsIndex = 0;
    std::int32_t SignalTypeIndex = 0;
    std::int32_t MidLevelIndex = 0; // 0 automatic, else -1 with MidLevelText
    WideString MidLevelText;
};

// The settings panel of the UART analyser without widgets: the source entries (entry 0 the
// defaults for sources connected later, then one per connected source), the selected entry,
// what the boxes show for it (ShowConfig) and the user's changes, each of which first
// resets the selected source's line, then stores the value and decodes that source's present
// block again with it. Owned by its analyser; main thread only.
class TSerialAnalyzerPanel
{
public:
    explicit TSerialAnalyzerPanel(TSinkSerialAnalyzer &sink);

    const std::vector<WideString> &Entries() const noexcept { return FEntries; }
    std::int32_t Selected() const noexcept { return FSelected; }
    // Selects an entry and shows its configuration; ignored outside the entries.
    void Select(std::int32_t entry);
    const TSerialAnalyzerPanelState &State() const noexcept { return FState; }
    // Fills the state from the selected configuration; changes no configuration.
    void ShowConfig();

    // The user's changes. A bit-rate text that is no integer means automatic; a mid-level
    // text that is no number (in the user's locale or with a point) means automatic.
    void BitRateChanged(const WideString &text);
    void DataBitsChanged(std::int32_t index);
    void ParityChanged(std::int32_t index);
    void StopBitsChanged(std::int32_t index);
    void SignalTypeChanged(std::int32_t index);
    void MidLevelChanged(const WideString &text);

    // Kept in step by the analyser.
    void SourceAdded(const WideString &name);
    void SourceRenamed(std::int32_t source, const WideString &name);
    // Before the source's line goes: the defaults entry is shown when it showed that source.
    void SourceRemoving(std::int32_t source);

private:
    TSerialAnalyzerSettings1 *Selection();
    void Changing();
    // After a change of the selected configuration: the boxes show it, and a source's
    // present block is decoded again.
    void Changed();
    // The configuration that the choice of entry `index` of a list of `count` entries
    // changes: the selected one, announced as changing; nullptr, nothing announced, without
    // a selection or for an index outside the list.
    TSerialAnalyzerSettings1 *ChoiceTarget(std::int32_t index, std::size_t count);
    void Notify();

    TSinkSerialAnalyzer &FSink;
    std::vector<WideString> FEntries;
    std::int32_t FSelected = 0;
    TSerialAnalyzerPanelState FState;
};

} // namespace kelvara
