/*
 * Holds the caption and the display tiles of one source and makes their whole area a single drop
 * target for the meter. Tiles are kept in order in a list and found by the address of their model.
 * Adding a tile routes its size changes, popup menu and drags to the column, which hands size
 * changes and menus to its owner's callbacks and drags to the meter. The column places nothing
 * itself beyond giving a replacement the geometry of its predecessor.
 */
#include "display/meters/ui/TMeterColumn.h"

#include "display/meters/TMeterGaugeModel.h"
#include "display/meters/TMeterSegmentModel.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TMeterCaption.h"
#include "display/meters/ui/TMeterDisplayGauge.h"
#include "display/meters/ui/TMeterDisplaySegment.h"
#include "ui/base/TObjectDragObject.h"

#include <QContextMenuEvent>

#include <algorithm>

namespace kelvara {

TMeterDropPanel::TMeterDropPanel(TSinkMeter &meter, QWidget *parent)
    : QWidget(parent)
    , FMeter(meter)
{
    // Without this Qt doesn't paint the palette's window colour for a plain child widget, and
    // SetColor would show nothing.
    setAutoFillBackground(true);
    SetColor(meter.Settings().BackGroundColor());
}

void TMeterDropPanel::SetColor(TColor color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(ColorRed(color), ColorGreen(color), ColorBlue(color)));
    setPalette(p);
}

TPoint TMeterDropPanel::ScreenToClient(TPoint screen) const
{
    const QPoint at = mapFromGlobal(QPoint(screen.X, screen.Y));
    return {at.x(), at.y()};
}

bool TMeterDropPanel::DragOver(TDragClient & /*source*/,
                               TDragObject *object,
                               TPoint /*pos*/,
                               TDragState state)
{
    // The meter is asked only when the drag enters; later moves repeat the stored answer.
    if (state == TDragState::dsDragEnter) {
        const auto *drag = dynamic_cast<TObjectDragObject *>(object);
        // A drag object of another type casts to null and is refused without asking the meter.
        FLastDragAccept = drag != nullptr && FMeter.AcceptsDrag(drag->Drag());
    }
    return FLastDragAccept;
}

void TMeterDropPanel::DragDrop(TDragClient & /*source*/, TDragObject *object, TPoint /*pos*/)
{
    if (const auto *drag = dynamic_cast<TObjectDragObject *>(object)) {
        FMeter.DropSources(drag->Drag());
    }
}

TMeterColumn::TMeterColumn(TSinkMeter &meter, ISource *source, QWidget *parent)
    : TMeterDropPanel(meter, parent)
    , FCaption(new TMeterCaption(source, this))
{
    FCaption->Settings().Assign(meter.Settings().CaptionSettings());
    // The column's own callback is looked up at each call. It is still empty during construction,
    // so the first measurement below reaches nobody and the owner reads the minimum afterwards.
    FCaption->OnMinSizeChanged = [this] {
        if (OnMinSizeChanged) {
            OnMinSizeChanged();
        }
    };
    // Called explicitly because the caption's constructor measures nothing, and assigning settings
    // that leave the name unchanged doesn't either.
    FCaption->UpdateCaptionMinSize();
    FCaption->show();
}

TCustomMeterDisplay *TMeterColumn::TileOf(const TCustomMeterDisplayModel &model) const noexcept
{
    const auto found = std::find_if(FTiles.begin(), FTiles.end(), [&model](const auto *tile) {
        return &tile->Model() == &model;
    });
    return found != FTiles.end() ? *found : nullptr;
}

TCustomMeterDisplay &TMeterColumn::AddTile(TCustomMeterDisplayModel &model,
                                           TCustomMeterDisplayModel *replaced)
{
    TCustomMeterDisplay *tile = nullptr;
    if (auto *gauge = dynamic_cast<TMeterGaugeModel *>(&model)) {
        tile = new TMeterDisplayGauge(*gauge, this);
    } else {
        // The cast is unchecked: a model that isn't a gauge has to be a segment model, so a
        // further kind needs a branch of its own before this one.
        tile = new TMeterDisplaySegment(static_cast<TMeterSegmentModel &>(model), this);
    }
    tile->OnMinSizeChanged = TNotifyEvent(this, &TMeterColumn::TileMinSizeChanged);
    tile->OnPopupMenu = [this, tile](TPoint pos) {
        if (OnDisplayMenu) {
            // The position arrives relative to the tile and is passed on in screen coordinates,
            // where a menu opens.
            OnDisplayMenu(*tile, tile->mapToGlobal(QPoint(pos.X, pos.Y)));
        }
        return true;
    };
    tile->OnDragOver =
        [this, tile](TDragClient &source, TDragObject *object, TPoint pos, TDragState state,
                     bool &accept) {
            const QPoint at = tile->mapTo(this, QPoint(pos.X, pos.Y));
            // The column's own answer applies, so a tile accepts exactly what the panel around it
            // accepts.
            accept = DragOver(source, object, {at.x(), at.y()}, state);
        };
    tile->OnDragDrop = [this](TDragClient &source, TDragObject *object, TPoint pos) {
        DragDrop(source, object, pos);
    };
    auto place = FTiles.end();
    // The end of the list means append. That is also the result when no tile shows the replaced
    // model.
    if (replaced != nullptr) {
        place = std::find_if(FTiles.begin(), FTiles.end(), [replaced](const auto *t) {
            return &t->Model() == replaced;
        });
    }
    if (place != FTiles.end()) {
        TCustomMeterDisplay *old = *place;
        // The new tile takes over the old one's rectangle and list position, so the order in the
        // column stays and the tile has a place before the next layout.
        tile->setGeometry(old->geometry());
        *place = tile;
        // Disconnected first, so the old tile can't report a size change while it is being
        // destroyed.
        old->OnMinSizeChanged = {};
        delete old;
    } else {
        FTiles.push_back(tile);
    }
    // Runs after the tile is in the list and its callback is set, so an owner that lays out in
    // response already finds it there.
    tile->UpdateMinSize();
    // Qt keeps a child hidden when it is added to a parent that is already visible, until it is
    // shown explicitly.
    tile->show();
    return *tile;
}

void TMeterColumn::RemoveTile(const TCustomMeterDisplayModel &model)
{
    TCustomMeterDisplay *tile = TileOf(model);
    if (tile == nullptr) {
        return;
    }
    // Taken out of the list before it is deleted, so the list never holds a dangling pointer.
    std::erase(FTiles, tile);
    tile->OnMinSizeChanged = {};
    delete tile;
}

void TMeterColumn::TileMinSizeChanged(TObject * /*sender*/)
{
    if (OnMinSizeChanged) {
        OnMinSizeChanged();
    }
}

void TMeterColumn::contextMenuEvent(QContextMenuEvent *event)
{
    if (OnColumnMenu) {
        OnColumnMenu(event->globalPos());
    }
    // Accepted even without a handler, which keeps the event from travelling on to the parent
    // widget.
    event->accept();
}

} // namespace kelvara
