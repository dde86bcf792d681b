#pragma once

#include "display/graph/core/XYCursorReadings.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"
#include "ui/base/TOwnForm.h"

#include <cstdint>
#include <vector>

class QAction;
class QToolBar;

namespace kelvara {

class ISource;
class TCanvas;
class TIFFStream;
class TJXNoScrollListView;
class TObject;
class TToolbarDock;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// The floating value window of an XY graph: a column per pair of sources (Y against X), a
// row per chosen cursor measurement, values read off the axes at the cursor positions
// (TXYCursorReadings). One toolbar chooses the six cursor measurements; the only command is
// always-on-top. The height follows the rows. The graph feeds it pairs, cursor positions,
// cursor switches and scale changes. Closing the window frees it. Main thread.
class TCursorWindowXY : public TOwnForm
{
public:
    // Starts with the six cursor measurements and both cursor switches off.
    explicit TCursorWindowXY(QWidget *owner = nullptr);
    ~TCursorWindowXY() override;

    // Nothing when either source is null.
    void Add(ISource *sourceY, ISource *sourceX);
    void Remove(ISource *sourceY, ISource *sourceX);
    void SetHorizontalCursorPositions(double pos1, double pos2);
    void SetVerticalCursorPositions(double pos1, double pos2);
    bool HorizontalCursorEnabled() const noexcept;
    void SetHorizontalCursorEnabled(bool value);
    bool VerticalCursorEnabled() const noexcept;
    void SetVerticalCursorEnabled(bool value);
    TStdMeasurements StdMeasurements() const noexcept;
    void SetStdMeasurements(TStdMeasurements value);
    // sender is an axis scale of the graph (a TSourceSinkScale): the pairs read the visible
    // part of its range for the sources it shows.
    void ScaleChanged(TObject *sender);
    void UpdateSourceNames();

    // The printed table with the canvas's font; PrintTo fits it into rect keeping its
    // proportions (nothing for a table that needs no room).
    TPoint RequiredSize(TCanvas &canvas) const;
    void PrintTo(TCanvas &canvas, const TRect &rect, const TValueTableColors &colors) const;

    // The "CUWI" group: bounds and the chosen measurements. Both answer 0.
    std::int32_t LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options);
    std::int32_t
    SaveToIFFStream(TIFFStream *iff, PChunkItem &chunk, bool &parentChunk, std::uint32_t options);

    const TXYCursorReadings &Readings() const noexcept { return FReadings; }
    TJXNoScrollListView *ListView() const noexcept { return FMeasurementListView; }
    // The six measurement buttons by ordinal.
    const std::vector<QAction *> &MeasurementButtons() const noexcept { return FButtons; }
    QToolBar *ActionToolbar() const noexcept { return FActionToolbar; }

private:
    // Makes the list show the readings: its columns, rows and texts.
    void ShowReadings();
    void AdjustHeight(std::int32_t rows);
    void MeasurementButtonClicked(QAction *button);

    TXYCursorReadings FReadings;
    QToolBar *FActionToolbar = nullptr;
    TToolbarDock *FDock = nullptr;
    std::int32_t FDockHeight = 0;
    QToolBar *FCursorMeasurementsToolbar = nullptr;
    TJXNoScrollListView *FMeasurementListView = nullptr;
    std::vector<QAction *> FButtons;
};

} // namespace kelvara
