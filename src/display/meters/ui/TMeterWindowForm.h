#pragma once

#include "display/meters/MeterLayout.h"
#include "display/meters/MeterWindowHook.h"

#include <QPointer>

#include <vector>

class QMenu;
class QWidget;

namespace kelvara {

class TCustomMeterDisplay;
class TMeterColumn;
class TMeterDropPanel;
class TMeterRow;
class TOwnForm;
class TSinkMeter;

// The window of a meter: a floating tool window (TOwnForm) or a docked panel holding rows of
// columns, laid out by the functions of MeterLayout.h without Qt layouts. It builds the
// meter's column and display menus from the meter's menu states and runs the meter's
// commands; closing the form ends the meter. The form shows with its first column, at the
// size the column asks for; readouts that widen grow it on its screen. Owned by the meter
// (TMeterWindow); the form itself is handed to Qt for deletion, since the meter may drop its window
// while the form is still handling its close event. Main thread.
class TMeterWindowForm final : public TMeterWindow
{
public:
    TMeterWindowForm(TSinkMeter &meter, bool ownForm);
    ~TMeterWindowForm() override;

    // The form (nullptr when docked) and the panel holding the rows.
    TOwnForm *Form() const noexcept;
    QWidget &Panel() const noexcept;
    const std::vector<TMeterRow *> &Rows() const noexcept { return FRows; }
    const std::vector<TMeterColumn *> &ColumnWidgets() const noexcept { return FColumns; }

    // The menus as they show for a column or a display; the caller runs them.
    void FillColumnMenu(QMenu &menu, std::int32_t column);
    void FillDisplayMenu(QMenu &menu, TCustomMeterDisplay &tile);

    void SetCaption(const WideString &caption) override;
    void SetBackGroundColor(TColor color) override;
    void SetAlwaysOnTop(bool value) override;
    TRect BoundsRect() const override;
    void SetBoundsRect(const TRect &bounds) override;
    bool HasForm() const override;
    void AddRow() override;
    void AddColumn(std::int32_t row, ISource *source) override;
    void RemoveColumn(std::int32_t column) override;
    void AddDisplay(std::int32_t column,
                    TCustomMeterDisplayModel &model,
                    TCustomMeterDisplayModel *replaced) override;
    void RemoveDisplay(std::int32_t column, TCustomMeterDisplayModel &model) override;
    void ColumnChanged(std::int32_t column) override;
    void SourceChanged(std::int32_t column, std::uint32_t changes) override;
    void CaptionSettingsChanged() override;
    void LayoutRows() override;

    // The form's notices (from its event filter).
    void FormResized();
    void FormClosing();

private:
    class TFormFilter;

    TMeterLayout CurrentLayout() const;
    void LayoutRowsOf(TMeterLayout &layout);
    void AddMenuTail(QMenu &menu);
    // The sub-menu of the samples the meter measures: the meter's item as the object menus
    // offer it.
    void AddDataRangeMenu(QMenu &menu);
    void ApplyLayout(const TMeterLayout &layout);
    std::int32_t ColumnIndex(const TMeterColumn *column) const noexcept;
    void ShowMenu(QMenu &menu, QPoint at);

    TSinkMeter &FMeter;
    QPointer<TOwnForm> FForm;
    QPointer<TMeterDropPanel> FPanel;
    TFormFilter *FFilter = nullptr;
    std::vector<TMeterRow *> FRows;
    std::vector<TMeterColumn *> FColumns;
    bool FLayingOut = false;
    bool FFormShown = false;
};

// The meter's window made by the factory, or nullptr.
TMeterWindowForm *MeterWindowForm(const TSinkMeter &meter) noexcept;

// Start-up: installs the factory of meter windows and makes the meter presets. Shutdown:
// removes both.
void RegisterMeterWindows();
void UnregisterMeterWindows() noexcept;

} // namespace kelvara
