#pragma once

#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kelvara {

class ISource;
class TCustomMeterDisplayModel;
class TSinkMeter;

// The meter's window as the meter sees it: a floating form or a docked panel holding rows of
// columns, each column a caption for its source above the tiles of its displays. The meter
// decides what exists and tells the window; the window code implements this and calls the
// meter back for its menus, drops and closing. Owned by the meter from its first source's
// connection to its last source's disconnection; main thread.
class TMeterWindow
{
public:
    virtual ~TMeterWindow() = default;

    virtual void SetCaption(const WideString &caption) = 0;
    virtual void SetBackGroundColor(TColor color) = 0;
    virtual void SetAlwaysOnTop(bool value) = 0;
    // The form's bounds on the screen; empty for a docked panel.
    virtual TRect BoundsRect() const = 0;
    virtual void SetBoundsRect(const TRect &bounds) = 0;
    virtual bool HasForm() const = 0;
    // A row below the existing ones.
    virtual void AddRow() = 0;
    // A column for `source` right of the others in `row`; columns are numbered in the order
    // they were added, as the meter's sources are.
    virtual void AddColumn(std::int32_t row, ISource *source) = 0;
    virtual void RemoveColumn(std::int32_t column) = 0;
    // A tile for `model` (owned by the meter, alive until RemoveDisplay) at the bottom of
    // the column, or in the place of the tile of `replaced`, which goes.
    virtual void AddDisplay(std::int32_t column,
                            TCustomMeterDisplayModel &model,
                            TCustomMeterDisplayModel *replaced) = 0;
    virtual void RemoveDisplay(std::int32_t column, TCustomMeterDisplayModel &model) = 0;
    // The column's minimum size is measured again and the window laid out.
    virtual void ColumnChanged(std::int32_t column) = 0;
    // The column's source reported changes (SignalFlags.h): its name or colour.
    virtual void SourceChanged(std::int32_t column, std::uint32_t changes) = 0;
    // The captions take the meter's caption settings.
    virtual void CaptionSettingsChanged() = 0;
    // Caption height, rows and columns for the current size.
    virtual void LayoutRows() = 0;
};

// Makes and shows the window of `meter`: a form when `ownForm`, else a panel whose owner
// places it. Installed by the window code at start-up; without one (tests of the model,
// command-line runs) meters measure and keep their columns but show nothing.
using TMeterWindowFactory =
    std::function<std::unique_ptr<TMeterWindow>(TSinkMeter &meter, bool ownForm)>;
void SetMeterWindowFactory(TMeterWindowFactory factory);
const TMeterWindowFactory &MeterWindowFactory() noexcept;

// Puts a meter's table onto the clipboard; installed by the window code with the factory.
// Without one the meter's copy command is not offered.
using TMeterClipboardWriter = void (*)(TSinkMeter &meter);
void SetMeterClipboardWriter(TMeterClipboardWriter writer) noexcept;
TMeterClipboardWriter MeterClipboardWriter() noexcept;

} // namespace kelvara
