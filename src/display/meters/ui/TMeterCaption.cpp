/*
 * Draws a source's name and picture as a rounded label and keeps its minimum size in step with the
 * name. The name and the picture are cached, and painting reads only these and the settings.
 * Changes of the source or the settings refresh the caches. A new name passes through SetCaption,
 * which measures it, tells the owner if the minimum changed and repaints.
 */
#include "display/meters/ui/TMeterCaption.h"

#include "common/FieldReplace.h"
#include "display/meters/MeterLayout.h"
#include "foundation/IJXObject.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"
#include "ui/base/TJxImageList.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

#include <cmath>

namespace kelvara {

namespace {

constexpr std::int32_t PictureSize = 16;
// Name with alias and short name; with the channel's prefix left out for the short form.
constexpr std::uint64_t FullNameOptions = 3;
// The bits of the full form, 3, with 8 added.
constexpr std::uint64_t ShortNameOptions = 11;

TFont CaptionFont(std::int32_t points, TColor color)
{
    TFont font;
    font.Name = QApplication::font().family().toStdU16String();
    // Points are converted at 96 dpi, so 24 points become 32 pixels; values below 1 count as 1 and
    // keep the height above 0.
    font.Height = static_cast<std::int32_t>(std::lround(std::max(points, 1) * 96.0 / 72.0));
    font.Color = color;
    return font;
}

} // namespace

TMeterCaption::TMeterCaption(ISource *source, QWidget *parent)
    : TPaintedControl(parent)
    , FSource(source)
{
    FSettings.OnChange = TNotifyEvent(this, &TMeterCaption::SettingsChanged);
    // Set directly and not through SetCaption, so nothing is measured yet. The owner calls
    // UpdateCaptionMinSize once it has installed its callback, and until then 10 by 10 applies.
    FCaption = SourceName();
    UpdatePicture();
    resize(10, 10);
    setMinimumSize(10, 10);
}

TMeterCaption::~TMeterCaption()
{
    FSettings.OnChange = {};
}

WideString TMeterCaption::SourceName() const
{
    const TComPtr<IJXObject> named = Query<IJXObject>(static_cast<IInterface *>(FSource.Get()));
    // A source that doesn't offer IJXObject has no name to give and gets an empty caption.
    if (!named) {
        return {};
    }
    return named->GetName(
        0, TNameFlags::FromBits(FSettings.UseShortName() ? ShortNameOptions : FullNameOptions));
}

void TMeterCaption::SetCaption(const WideString &value)
{
    // An equal text ends here, without measuring or repainting.
    if (!Replace(FCaption, value)) {
        return;
    }
    UpdateCaptionMinSize();
    Invalidate();
}

void TMeterCaption::SourceChanged(std::uint32_t changes)
{
    // The changes are a bit set and may hold both flags at once, so each is tested on its own.
    if ((changes & ChangeName) != 0) {
        SetCaption(SourceName());
    }
    if ((changes & ChangeColor) != 0) {
        UpdatePicture();
    }
}

void TMeterCaption::SettingsChanged(TObject * /*sender*/)
{
    SetCaption(SourceName());
    // Needed even when the name stayed the same: SetCaption then returns early, and it is this
    // call that repaints the label in its new colours.
    UpdatePicture();
}

void TMeterCaption::UpdatePicture()
{
    FBitmap = QImage(PictureSize, PictureSize, QImage::Format_ARGB32);
    const TColor label = FSettings.LabelBackGroundColor();
    // The label colour lies under the icon, so transparent parts blend into the label. Without an
    // object or an icon the square stays plain and can't be told from the label.
    FBitmap.fill(QColor(ColorRed(label), ColorGreen(label), ColorBlue(label)));
    const TComPtr<IJXObject> object = Query<IJXObject>(static_cast<IInterface *>(FSource.Get()));
    if (object) {
        const QIcon icon = GlobalImageIcon(object->GetImageIndex(), PictureSize);
        if (!icon.isNull()) {
            QPainter painter(&FBitmap);
            icon.paint(&painter, 0, 0, PictureSize, PictureSize);
        }
    }
    Invalidate();
}

void TMeterCaption::UpdateCaptionMinSize()
{
    QImage probe(1, 1, QImage::Format_RGB32);
    TCanvas canvas(probe);
    // Measured at a fixed 10 points, not at the painted size. The painted font grows with the
    // height, so measuring that would make the minimum depend on the current size.
    canvas.Font = CaptionFont(10, clBlack);
    const TPoint min = CaptionMinSize(canvas.TextExtent(FCaption), {PictureSize, PictureSize});
    if (min.X == minimumWidth() && min.Y == minimumHeight()) {
        return;
    }
    setMinimumSize(min.X, min.Y);
    if (OnMinSizeChanged) {
        OnMinSizeChanged();
    }
}

void TMeterCaption::Paint(TCanvas &canvas, const TRect & /*rect*/)
{
    const TRect client = ClientRect();
    canvas.Brush = {FSettings.BackGroundColor(), TBrushStyle::bsSolid};
    // Fills the corners that the rounded label leaves uncovered.
    canvas.FillRect(client);
    canvas.Pen = {FSettings.LabelBorderColor(), 1, TPenStyle::psSolid, TPenMode::pmCopy};
    canvas.Brush = {FSettings.LabelBackGroundColor(), TBrushStyle::bsSolid};
    canvas.RoundRect(client, 10, 10);
    // The picture, its magenta pixels left out.
    QImage &target = canvas.Image();
    // Centres the picture. A height of 30 gives 7; 25 gives 4.5, which the default rounding to
    // even turns into 4.
    const std::int32_t top =
        static_cast<std::int32_t>(std::nearbyint((height() - PictureSize) / 2.0));
    for (std::int32_t y = 0; y < PictureSize; ++y) {
        for (std::int32_t x = 0; x < PictureSize; ++x) {
            const QRgb pixel = FBitmap.pixel(x, y);
            // The alpha byte is masked out, so magenta counts as transparent whatever its alpha.
            const bool magenta = (pixel & 0xFFFFFF) == 0xFF00FF;
            const QPoint at(4 + x, top + y);
            // Below 16 pixels of height the picture sticks out: at 10 the top is -3, and setPixel
            // must not be given such a row.
            if (!magenta && target.rect().contains(at)) {
                target.setPixel(at, pixel | 0xFF000000);
            }
        }
    }
    // The font follows the height: 25 pixels give 10 points, the size the minimum is measured
    // with, and 50 give 20.
    canvas.Font = CaptionFont(static_cast<std::int32_t>(std::nearbyint(height() / 2.5)),
                              FSettings.LabelTextColor());
    canvas.Brush.Style = TBrushStyle::bsClear;
    const TPoint extent = canvas.TextExtent(FCaption);
    // The text starts at 24: 4 pixels of margin, 16 of picture and 4 of gap.
    canvas.TextOut(PictureSize + 8,
                   static_cast<std::int32_t>(std::nearbyint((height() - extent.Y) / 2.0)),
                   FCaption);
}

} // namespace kelvara
