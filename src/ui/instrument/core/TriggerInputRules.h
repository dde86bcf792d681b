#pragma once

#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvara {

// The bit of the 64-bit trigger source masks that a special trigger input stands for; 0 for
// an identifier without one. An identifier of device 1 (top byte 1) counts as its low 24
// bits.
std::uint64_t TriggerInputIDToFlag(std::uint32_t id) noexcept;

// A time in seconds as the trigger windows show it: "100 ms", "2.5 s".
WideString TriggerSecondsText(double seconds);
// The time typed into a trigger window's box: the first "s" dropped, a number with SI
// prefix; nothing for text that is not a finite number.
std::optional<double> ReadTriggerSeconds(std::u16string_view text);

// The trigger time-out: 0 triggers at once, a negative value waits for ever.
enum class TTimeOutClass : std::uint8_t { Infinite, Zero, Positive };
TTimeOutClass ClassOfTimeOut(double timeOut) noexcept;

// The time-out step buttons of the trigger system window: the decades 0, 10 ms, 100 ms,
// 1 s and 10 s. Down from infinite (-1) or above 10 s gives 10 s; nothing up from 10 s and
// beyond, nor from infinite.
double TimeOutStepDown(double timeOut) noexcept;
std::optional<double> TimeOutStepUp(double timeOut) noexcept;

// The source item the trigger system window selects: item 0 for no input used, item k for
// input k - 1 used alone, the last item (count + 1) for several, or always when the user
// chose several sources.
std::int32_t TriggerSourceItem(bool forceMultiple, const std::vector<bool> &used) noexcept;

// The time-out controls of the trigger system window.
struct TTimeOutControls
{
    bool EditEnabled = false;
    bool DownEnabled = false;
    bool UpEnabled = false;
    bool InfiniteEnabled = false;
    bool InfiniteChecked = false;
    // The edit's new text; nothing keeps the text shown.
    std::optional<WideString> Text;

    friend bool operator==(const TTimeOutControls &, const TTimeOutControls &) = default;
};
TTimeOutControls TimeOutControls(bool bound, double timeOut, bool sourceChosen);

// Where the parts of the trigger input diagram stand. Designed positions: the time-out and
// force panels 110 x 54 at (8, 8) and (8, 72), the delay panel 97 x 86 at (336, 72).
struct TTriggerInputRow
{
    TRect Label;
    TRect CheckBox;
    TRect KindButton;
};

struct TTriggerInputLayout
{
    std::int32_t Column = 90;
    TRect TimeOut;
    TRect Force;
    TRect Delay;
    std::vector<TTriggerInputRow> Rows;
    std::int32_t MinWidth = 0;
    std::int32_t MinHeight = 0;
};

// The layout for rows whose widest name is `widestName` pixels wide, with check boxes of
// `checkBoxHeight`; the minimum width leaves room for the delay panel when it shows.
TTriggerInputLayout TriggerInputLayout(std::int32_t widestName,
                                       std::int32_t rowCount,
                                       std::int32_t checkBoxHeight,
                                       bool delayVisible);

// One line of the diagram: from, to, drawn thick and solid when active, thin and dotted
// otherwise; the delay line is an arrow.
struct TTriggerInputLine
{
    TPoint From;
    TPoint To;
    bool Active = false;
    bool Arrow = false;

    friend bool operator==(const TTriggerInputLine &, const TTriggerInputLine &) = default;
};

struct TTriggerInputDiagram
{
    TTriggerInputLine TimeOut;
    TTriggerInputLine Force;
    TTriggerInputLine Delay;
    std::vector<TTriggerInputLine> Rows;
    TRect Gate;
};

// The lines and the OR gate of the diagram; `checked` holds the rows' check boxes. Only for
// a layout with rows.
TTriggerInputDiagram TriggerInputDiagram(const TTriggerInputLayout &layout,
                                         double timeOut,
                                         const std::vector<bool> &checked,
                                         bool delayVisible);

} // namespace kelvara
