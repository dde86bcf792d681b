/*
 * Base behaviour of the meter tiles: it binds a widget to one model, measures and paints text,
 * forwards drags and builds menu entries. The model reaches the tile through two callbacks
 * installed at construction, one to repaint and one to measure again. A derived tile answers the
 * second by computing its size and handing it to SetMinSize, which tells the owner, and the ratio
 * of actual to minimum size then scales the drawing. NewColorEntries has to run before
 * AddColorGroup, which dereferences the actions it creates.
 */
#include "display/meters/ui/TCustomMeterDisplay.h"

#include "common/TextTable.h"
#include "common/ui/TActionMenuItem.h"
#include "platform/rtl/PublishedMembers.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TJXAction.h"

#include <QApplication>
#include <QMenu>

#include <cmath>

namespace kelvara {

constinit const TPublishedClass TCustomMeterDisplay::Published{&TObject::Published, {}, {}};

namespace {

// Points to pixels on the 96-dpi canvases the tiles draw on.
std::int32_t PixelsOfPoints(std::int32_t points)
{
    // A point is 1/72 inch, so 10 points give 13.33 and round to 13 pixels.
    return static_cast<std::int32_t>(std::lround(points * 96.0 / 72.0));
}

} // namespace

// The argument is already moved from when FModel is set, so the pointer is taken from FOwnedModel.
// This relies on FOwnedModel being declared before FModel.
TCustomMeterDisplay::TCustomMeterDisplay(std::unique_ptr<TCustomMeterDisplayModel> model,
                                         QWidget *parent)
    : TPaintedControl(parent)
    , FOwnedModel(std::move(model))
    , FModel(FOwnedModel.get())
{
    HookModel();
}

TCustomMeterDisplay::TCustomMeterDisplay(TCustomMeterDisplayModel &model, QWidget *parent)
    : TPaintedControl(parent)
    , FModel(&model)
{
    HookModel();
}

void TCustomMeterDisplay::HookModel()
{
    // A provisional size: UpdateMinSize is pure virtual here and can't run during this
    // constructor, so 10 by 10 stands until a derived tile is measured for the first time.
    resize(10, 10);
    setMinimumSize(10, 10);
    // Both callbacks capture the tile, and the model has room for one of each, so a model serves
    // one tile at a time.
    FModel->OnInvalidate = [this] { Invalidate(); };
    FModel->OnUpdateMinSize = [this] { UpdateMinSize(); };
}

TCustomMeterDisplay::~TCustomMeterDisplay()
{
    // A borrowed model outlives the tile, so callbacks left in place would call into a destroyed
    // widget.
    FModel->OnInvalidate = nullptr;
    FModel->OnUpdateMinSize = nullptr;
}

TPoint TCustomMeterDisplay::MeasureText(std::u16string_view text) const
{
    return TextExtent(10, text);
}

TPoint TCustomMeterDisplay::TextExtent(std::int32_t points, std::u16string_view text)
{
    // Only font metrics are needed and nothing is drawn, so one pixel is enough to carry a canvas.
    QImage probe(1, 1, QImage::Format_RGB32);
    TCanvas canvas(probe);
    canvas.Font = TileFont(points, clBlack);
    return canvas.TextExtent(text);
}

float TCustomMeterDisplay::Scale() const noexcept
{
    return TileScale({width(), height()}, {minimumWidth(), minimumHeight()});
}

void TCustomMeterDisplay::SetMinSize(TPoint size)
{
    // An unchanged size ends here, so the owner lays out again only for a real change. When it is
    // told, the new minimum is already set and can be read from the sender.
    if (size.X == minimumWidth() && size.Y == minimumHeight()) {
        return;
    }
    setMinimumSize(size.X, size.Y);
    if (OnMinSizeChanged) {
        OnMinSizeChanged(this);
    }
}

void TCustomMeterDisplay::PaintFrame(TCanvas &canvas, const TTileGeometry &geometry)
{
    const TColor color = FModel->EffectiveColor();
    canvas.Pen = {color, 1, TPenStyle::psSolid, TPenMode::pmCopy};
    canvas.Brush = {Settings().BackGroundColor(), TBrushStyle::bsSolid};
    // The fill covers the whole client area, including the strip of 4 pixels above the frame and
    // the corners outside its rounding, which RoundRect leaves untouched.
    canvas.FillRect(ClientRect());
    canvas.RoundRect({0, 4, width(), height()}, 10, 10);
    canvas.Font = TileFont(geometry.FontSize, color);
    // With a clear brush the caption is drawn without a filled box behind its letters.
    canvas.Brush.Style = TBrushStyle::bsClear;
    canvas.TextOut(geometry.CaptionPos.X, geometry.CaptionPos.Y, FModel->Caption());
}

TFont TCustomMeterDisplay::TileFont(std::int32_t points, TColor color)
{
    TFont font;
    font.Name = QApplication::font().family().toStdU16String();
    // At least one point is used, so a tiny scale still gives a height of 1 pixel and never 0.
    font.Height = PixelsOfPoints(std::max(points, 1));
    font.Bold = true;
    font.Color = color;
    return font;
}

void TCustomMeterDisplay::ForwardDrags(TPaintedControl &inner)
{
    // The handlers are stored in the inner control itself, so the captured reference lives as long
    // as they do. The tile's own OnDragOver is looked up at each call and may therefore be
    // assigned later. The tile must be an ancestor of the inner control for mapTo: with the
    // control at (5, 20), its point (3, 4) becomes (8, 24).
    inner.OnDragOver =
        [this, &inner](
            TDragClient &source, TDragObject *object, TPoint pos, TDragState state, bool &accept) {
            if (OnDragOver) {
                const QPoint at = inner.mapTo(this, QPoint(pos.X, pos.Y));
                OnDragOver(source, object, {at.x(), at.y()}, state, accept);
            }
        };
    inner.OnDragDrop = [this, &inner](TDragClient &source, TDragObject *object, TPoint pos) {
        if (OnDragDrop) {
            const QPoint at = inner.mapTo(this, QPoint(pos.X, pos.Y));
            OnDragDrop(source, object, {at.x(), at.y()});
        }
    };
}

void TCustomMeterDisplay::EditColor()
{
    // NoDisplayColor means that the tile follows its source, so the dialog starts from the colour
    // in effect instead of the marker. Cancelling stores nothing and the tile keeps following.
    TColor color = FModel->DisplayColor() == NoDisplayColor ? FModel->EffectiveColor()
                                                            : FModel->DisplayColor();
    if (Dialogs().SelectColor(color)) {
        FModel->SetDisplayColor(color);
    }
}

WideString TCustomMeterDisplay::Text(std::uint32_t id)
{
    return UITexts.GetItem(id);
}

TJXAction *TCustomMeterDisplay::NewEntry(const WideString &caption,
                                         std::int32_t tag,
                                         std::function<void()> run)
{
    TJXAction *action = CreateAction(*this, caption, QString(), nullptr);
    action->Tag = tag;
    if (run) {
        action->SetOnExecute([run = std::move(run)](TJXAction &) { run(); });
    } else {
        // Parents of submenus have no command of their own.
        action->SetDisableIfNoHandler(false);
    }
    return action;
}

void TCustomMeterDisplay::AddRadioGroup(QMenu &menu,
                                        TJXAction *parent,
                                        std::initializer_list<TJXAction *> entries)
{
    QMenu *sub = menu.addMenu(parent->text());
    for (TJXAction *entry : entries) {
        entry->setCheckable(true);
        TActionLeaveMenuItem *item = NewActionLeaveMenuItem(entry, /*radioItem=*/true);
        // The submenu becomes the item's parent and deletes it with itself, while the entry it
        // wraps stays available for the next menu.
        item->setParent(sub);
        sub->addAction(item);
    }
}

void TCustomMeterDisplay::NewColorEntries(const WideString &custom)
{
    // This entry only names the submenu, so it gets no function to run.
    actColor = NewEntry(Text(JXID_Colour), 0, nullptr);
    actColorSource =
        NewEntry(Text(JXID_AsSource), 0, [this] { Model().SetDisplayColor(NoDisplayColor); });
    actColorCustom = NewEntry(custom, 1, [this] { EditColor(); });
}

void TCustomMeterDisplay::AddColorGroup(QMenu &menu, bool colorSource, bool colorCustom)
{
    actColorSource->setChecked(colorSource);
    actColorCustom->setChecked(colorCustom);
    AddRadioGroup(menu, actColor, {actColorSource, actColorCustom});
}

} // namespace kelvara
