#pragma once

#include "platform/gui/DragAndDrop.h"
#include "platform/rtl/TColor.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace kelvara {

class ISource;
class TCustomMeterDisplay;
class TCustomMeterDisplayModel;
class TMeterCaption;
class TObject;
class TSinkMeter;

// A part of a meter window that takes drops of sources for its meter (the form's client
// panel, a row, a column) and fills itself with the meter's background colour. Owned by its
// Qt parent; main thread.
class TMeterDropPanel : public QWidget, public TDragClient
{
public:
    TMeterDropPanel(TSinkMeter &meter, QWidget *parent);

    void SetColor(TColor color);

    TPoint ScreenToClient(TPoint screen) const override;
    bool DragOver(TDragClient &source, TDragObject *object, TPoint pos, TDragState state) override;
    void DragDrop(TDragClient &source, TDragObject *object, TPoint pos) override;

protected:
    TSinkMeter &Meter() const noexcept { return FMeter; }

private:
    TSinkMeter &FMeter;
    bool FLastDragAccept = false;
};

// A horizontal strip of a meter window holding columns side by side.
class TMeterRow : public TMeterDropPanel
{
public:
    using TMeterDropPanel::TMeterDropPanel;
};

// One source's column of a meter window: the caption at the top and the display tiles below
// it, top to bottom. Its context menu is the meter's column menu. Owned by its row.
class TMeterColumn : public TMeterDropPanel
{
public:
    TMeterColumn(TSinkMeter &meter, ISource *source, QWidget *parent);

    TMeterCaption &Caption() const noexcept { return *FCaption; }
    const std::vector<TCustomMeterDisplay *> &Tiles() const noexcept { return FTiles; }
    TCustomMeterDisplay *TileOf(const TCustomMeterDisplayModel &model) const noexcept;
    // A tile for `model` at the bottom, or in the place of the tile of `replaced`, which goes.
    TCustomMeterDisplay &AddTile(TCustomMeterDisplayModel &model,
                                 TCustomMeterDisplayModel *replaced);
    void RemoveTile(const TCustomMeterDisplayModel &model);

    // The column's or a tile's minimum size changed.
    std::function<void()> OnMinSizeChanged;
    // The menu of the column or of a tile was asked for, at a screen position.
    std::function<void(QPoint)> OnColumnMenu;
    std::function<void(TCustomMeterDisplay &, QPoint)> OnDisplayMenu;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void TileMinSizeChanged(TObject *sender);

    TMeterCaption *FCaption;
    std::vector<TCustomMeterDisplay *> FTiles;
};

} // namespace kelvara
