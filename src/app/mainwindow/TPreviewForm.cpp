/*
 * Shows recorded page pictures in a preview window, as thumbnails and as one large page scaled to
 * the view. SetPaperHiMetric and the orientation give the page size, from which PagePixels and
 * ZoomFactor derive what both painters use. The caller clears, adds pages and calls PagesDone,
 * which rebuilds the thumbnails and settles the current page. Changes of page, zoom or view size
 * then meet in ShowCurrentPage, which resizes and repaints the page view, selects the matching
 * thumbnail and refreshes the actions. An orientation change only fires an event, since the pages
 * must be recorded anew for it.
 */
#include "app/mainwindow/TPreviewForm.h"

#include "app/mainwindow/FlatLayout_p.h"
#include "common/TextTable.h"
#include "ui/base/ActionImages.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TGlobalImagesRegistry.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kelvara {

const TImageListInfo ImgPrintPreviewPNG{"ImgPrintPreviewPNG", {16, 24, 32, 96}, 9};

namespace {

constexpr std::uint32_t ZoomTextIDs[] = {0x100205, 0x100206, 0x100207};
constexpr std::uint32_t OrientationTextIDs[] = {0x100208, 0x100209};
constexpr std::int32_t ZoomImages[] = {4, 5, 6};
// Portrait shows picture 8, landscape picture 7.
constexpr std::int32_t OrientationImages[] = {8, 7};
// The grey around the page and the page's shadow.
constexpr std::int32_t PageGap = 10;

std::int32_t Pixels(std::int32_t hiMetric)
{
    // There are 2540 hundredths of a millimetre to an inch. A4 at 96 dpi gives 21000 * 96 / 2540 =
    // 793.7, rounded to 794, and 29700 gives 1123. Computing in double keeps the product from
    // overflowing 32 bits.
    return static_cast<std::int32_t>(
        std::lround(static_cast<double>(hiMetric) * TPreviewForm::PreviewDpi / 2540.0));
}

// A page: white paper with the recorded picture on it, at `scale`.
void PaintPage(QPainter &painter, const QPicture &page, QSize pixels, double scale)
{
    painter.save();
    // Scaling comes first so that the paper, the clip and the picture all share the page's own
    // pixel coordinates. The clip cuts off anything recorded beyond the paper's edge, and save and
    // restore keep both from leaking into the caller's painter.
    painter.scale(scale, scale);
    painter.fillRect(QRect(QPoint(0, 0), pixels), Qt::white);
    painter.setClipRect(QRect(QPoint(0, 0), pixels));
    painter.drawPicture(0, 0, page);
    painter.restore();
}

} // namespace

// The current page at the form's zoom, centred on grey.
class TPreviewPageView : public QWidget
{
public:
    explicit TPreviewPageView(TPreviewForm &form)
        : FForm(form)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        // Page 0 means there are no pages, so only the grey background is drawn.
        if (FForm.FCurrentPage < 1) {
            return;
        }
        const TRect page = FForm.PagePixels();
        const double scale = FForm.ZoomFactor();
        const QSize shown(static_cast<int>(page.Width() * scale),
                          static_cast<int>(page.Height() * scale));
        // Centres the page but never closer than PageGap to the left or top edge. A page 400 wide
        // in a view 600 wide starts at 100; in a view 420 wide it starts at 10.
        const QPoint at(std::max(PageGap, (width() - shown.width()) / 2),
                        std::max(PageGap, (height() - shown.height()) / 2));
        // The shadow is drawn first, offset by 3 pixels, so the page then covers all of it but a
        // strip at the right and bottom.
        painter.fillRect(QRect(at + QPoint(3, 3), shown), Qt::black);
        painter.translate(at);
        PaintPage(painter,
                  FForm.FPages[static_cast<std::size_t>(FForm.FCurrentPage - 1)],
                  QSize(page.Width(), page.Height()),
                  scale);
    }

private:
    TPreviewForm &FForm;
};

TPreviewForm::TPreviewForm(QWidget *owner)
    : QDialog(owner)
{
    resize(900, 700);
    FToolImages = new TPNGImageList(this);
    FToolImages->SetListID(ImgPrintPreviewPNG);
    ToolbarImageLists().Add(FToolImages);
    FActionImages = new TActionImages({FToolImages}, this);
    // Set after FActionImages exists, because the handler uses it.
    FToolImages->OnReSize = [this](TJxImageList &) { FActionImages->Refresh(); };

    auto *layout = NewFlatLayout<QVBoxLayout>(this);
    // The dock: one row of toolbars that stay where they are.
    auto *dock = new QWidget(this);
    auto *dockLayout = new QHBoxLayout(dock);
    dockLayout->setContentsMargins(2, 2, 2, 2);
    const auto toolbar = [&](bool ownImages) {
        auto *bar = new QToolBar(dock);
        bar->setMovable(false);
        bar->setFloatable(false);
        // Only bars whose pictures come from this form's image list are watched. The print bar is
        // not, since its actions are supplied by the opener.
        if (ownImages) {
            FActionImages->Watch(*bar);
        }
        dockLayout->addWidget(bar);
        return bar;
    };
    FPrintToolbar = toolbar(false);
    FPrintToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FNaviToolbar = toolbar(true);
    FLayoutToolbar = toolbar(true);
    dockLayout->addStretch(1);
    layout->addWidget(dock);

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    FThumbnails = new QListWidget(this);
    FThumbnails->setFixedWidth(ThumbnailWidth);
    FThumbnails->setViewMode(QListView::ListMode);
    // A square of 161 - 30 = 131 pixels, into which PagesDone fits pages of either orientation.
    FThumbnails->setIconSize(QSize(ThumbnailWidth - 30, ThumbnailWidth - 30));
    FThumbnails->setSpacing(4);
    connect(FThumbnails, &QListWidget::currentRowChanged, this, [this](int row) {
        // The list reports row -1 when no row is current, which must not be taken for a page.
        if (row >= 0) {
            SetCurrentPage(row + 1);
        }
    });
    body->addWidget(FThumbnails);
    FPageArea = new QScrollArea(this);
    // The page view's size is set by ShowCurrentPage, so the scroll area must not resize it
    // itself.
    FPageArea->setWidgetResizable(false);
    FPageView = new TPreviewPageView(*this);
    FPageArea->setWidget(FPageView);
    // The viewport is watched rather than the form, because a scroll bar appearing changes the
    // viewport's size without the form being resized.
    FPageArea->viewport()->installEventFilter(this);
    body->addWidget(FPageArea, 1);
    layout->addLayout(body, 1);

    btCancel = new QPushButton(this);
    btCancel->setVisible(false);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    const auto action = [this](QToolBar &bar,
                               std::int32_t tag,
                               std::int32_t image,
                               std::uint32_t textID,
                               std::function<void()> effect) {
        auto *a = new TJXAction(this);
        a->Tag = tag;
        // An ID of 0 leaves the action without text, as the navigation actions have it.
        if (textID != 0) {
            a->setText(ToQString(UITexts.GetItem(textID)));
        }
        a->SetOnExecute([effect = std::move(effect)](TJXAction &) { effect(); });
        bar.addAction(a);
        a->SetImageIndex(image);
        return a;
    };
    FNaviActions[0] = action(*FNaviToolbar, 0, 0, 0, [this] { SetCurrentPage(1); });
    // May ask for page 0, or for one past the end in the next action; SetCurrentPage clamps both.
    FNaviActions[1] = action(*FNaviToolbar, 1, 1, 0, [this] { SetCurrentPage(FCurrentPage - 1); });
    FNaviActions[2] = action(*FNaviToolbar, 2, 2, 0, [this] { SetCurrentPage(FCurrentPage + 1); });
    FNaviActions[3] = action(*FNaviToolbar, 3, 3, 0, [this] { SetCurrentPage(TotalPages()); });
    // The index serves as image and text position, as tag and as TPreviewZoom value, so the two
    // tables must stay in the enum's order: fit, width, height.
    for (std::int32_t i = 0; i < 3; ++i) {
        FZoomActions[static_cast<std::size_t>(i)] =
            action(*FLayoutToolbar, i, ZoomImages[i], ZoomTextIDs[i], [this, i] {
                SetZoom(static_cast<TPreviewZoom>(i));
            });
        FZoomActions[static_cast<std::size_t>(i)]->setCheckable(true);
    }
    for (std::int32_t i = 0; i < 2; ++i) {
        FOrientationActions[static_cast<std::size_t>(i)] =
            action(*FLayoutToolbar, i, OrientationImages[i], OrientationTextIDs[i], [this, i] {
                SetOrientation(static_cast<TPrinterOrientation>(i));
            });
        FOrientationActions[static_cast<std::size_t>(i)]->setCheckable(true);
    }
    // Sets the state before any page exists: with page 0 of 0 all four navigation actions are
    // disabled, and the default zoom and orientation are checked.
    UpdateActions();
}

TPreviewForm::~TPreviewForm()
{
    // The list is a child of the form and is deleted later by the QObject base, so it leaves the
    // shared registry while it still exists.
    ToolbarImageLists().Remove(FToolImages);
}

void TPreviewForm::SetPaperHiMetric(std::int32_t width, std::int32_t height)
{
    // Accepts the sides in either order: 29700 by 21000 is stored as width 21000 and height 29700.
    // PageHiMetric relies on this when it swaps them for landscape.
    FPaperWidth = std::min(width, height);
    FPaperHeight = std::max(width, height);
}

TRect TPreviewForm::PageHiMetric() const
{
    return FOrientation == TPrinterOrientation::poLandscape
               ? TRect{0, 0, FPaperHeight, FPaperWidth}
               : TRect{0, 0, FPaperWidth, FPaperHeight};
}

TRect TPreviewForm::PagePixels() const
{
    const TRect page = PageHiMetric();
    return {0, 0, Pixels(page.Right), Pixels(page.Bottom)};
}

void TPreviewForm::ClearPages()
{
    // FCurrentPage is left as it is, so that PagesDone can return to the same page after a new
    // recording.
    FPages.clear();
    FThumbnails->clear();
}

void TPreviewForm::AddPage(QPicture page)
{
    FPages.push_back(std::move(page));
}

void TPreviewForm::PagesDone()
{
    // Clearing and filling the list can change its current row, which would call SetCurrentPage
    // and lose the page to be kept.
    const QSignalBlocker block(FThumbnails);
    FThumbnails->clear();
    const TRect page = PagePixels();
    const QSize iconSize = FThumbnails->iconSize();
    // The smaller ratio fits both sides. For upright A4, 131 / 794 is 0.165 and 131 / 1123 is
    // 0.117, so the height decides.
    const double scale = std::min(static_cast<double>(iconSize.width()) / page.Width(),
                                  static_cast<double>(iconSize.height()) / page.Height());
    for (std::size_t i = 0; i < FPages.size(); ++i) {
        QPixmap small(static_cast<int>(page.Width() * scale),
                      static_cast<int>(page.Height() * scale));
        small.fill(Qt::white);
        {
            // The inner block ends the painter before the pixmap is handed to the icon.
            QPainter painter(&small);
            PaintPage(painter, FPages[i], QSize(page.Width(), page.Height()), scale);
        }
        FThumbnails->addItem(new QListWidgetItem(QIcon(small), QString::number(i + 1)));
    }
    // A first recording goes from 0 to page 1; page 5 becomes 3 if only three pages remain. The
    // empty case is split off because std::clamp needs its lower bound not to exceed the upper.
    FCurrentPage = FPages.empty() ? 0 : std::clamp(FCurrentPage, 1, TotalPages());
    ShowCurrentPage();
}

void TPreviewForm::SetCurrentPage(std::int32_t page)
{
    if (FPages.empty()) {
        return;
    }
    FCurrentPage = std::clamp(page, 1, TotalPages());
    ShowCurrentPage();
}

void TPreviewForm::SetZoom(TPreviewZoom zoom)
{
    FZoom = zoom;
    ShowCurrentPage();
}

double TPreviewForm::ZoomFactor() const
{
    const TRect page = PagePixels();
    const QSize view = FPageArea->viewport()->size() - QSize(2 * PageGap, 2 * PageGap);
    // The gaps on both sides are taken off first, and at least 1 pixel is kept so that a tiny view
    // can't give a zero or negative scale. A 720 by 620 viewport with upright A4 gives 700 / 794 =
    // 0.88 by width and 600 / 1123 = 0.53 by height; fitting the whole page uses 0.53.
    const double byWidth = static_cast<double>(std::max(view.width(), 1)) / page.Width();
    const double byHeight = static_cast<double>(std::max(view.height(), 1)) / page.Height();
    switch (FZoom) {
    case TPreviewZoom::zsZoomToWidth:
        return byWidth;
    case TPreviewZoom::zsZoomToHeight:
        return byHeight;
    case TPreviewZoom::zsZoomToFit:
        break;
    }
    return std::min(byWidth, byHeight);
}

void TPreviewForm::SetOrientation(TPrinterOrientation value)
{
    if (value == FOrientation) {
        // Clicking a checkable action toggles it, so choosing the current orientation again would
        // leave it unchecked without this refresh.
        UpdateActions();
        return;
    }
    FOrientation = value;
    // The new orientation is in place before the event fires, so a handler that reads PagePixels
    // records at the new size.
    UpdateActions();
    if (OnOrientationChanged) {
        OnOrientationChanged(*this);
    }
}

void TPreviewForm::AssignOrientation(TPrinterOrientation value)
{
    // Doesn't repaint; the new shape shows once PagesDone has run.
    FOrientation = value;
    UpdateActions();
}

bool TPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FPageArea->viewport() && event->type() == QEvent::Resize) {
        ShowCurrentPage();
    }
    return QDialog::eventFilter(watched, event);
}

void TPreviewForm::ShowCurrentPage()
{
    const TRect page = PagePixels();
    const double scale = ZoomFactor();
    const QSize viewport = FPageArea->viewport()->size();
    // The view is at least as large as the viewport, so the grey fills it and the page can be
    // centred. A larger page makes it grow past the viewport and the scroll area offers scroll
    // bars.
    FPageView->resize(
        std::max(viewport.width(), static_cast<int>(page.Width() * scale) + 2 * PageGap),
        std::max(viewport.height(), static_cast<int>(page.Height() * scale) + 2 * PageGap));
    // Needed because a resize to the same size paints nothing, although the page shown may have
    // changed.
    FPageView->update();
    if (FCurrentPage > 0) {
        // Selecting the row would otherwise signal back into SetCurrentPage and from there into
        // this method.
        const QSignalBlocker block(FThumbnails);
        FThumbnails->setCurrentRow(FCurrentPage - 1);
    }
    UpdateActions();
}

void TPreviewForm::UpdateActions()
{
    FNaviActions[0]->SetEnabled(FCurrentPage > 1);
    FNaviActions[1]->SetEnabled(FCurrentPage > 1);
    // On page 1 of 3 only next and last are enabled, on page 3 only first and previous.
    FNaviActions[2]->SetEnabled(FCurrentPage < TotalPages());
    FNaviActions[3]->SetEnabled(FCurrentPage < TotalPages());
    for (std::size_t i = 0; i < FZoomActions.size(); ++i) {
        // Exactly the action whose index equals the enum value is checked, which makes each group
        // exclusive and undoes the toggle from a click on the active one.
        FZoomActions[i]->setChecked(static_cast<std::size_t>(FZoom) == i);
    }
    for (std::size_t i = 0; i < FOrientationActions.size(); ++i) {
        FOrientationActions[i]->setChecked(static_cast<std::size_t>(FOrientation) == i);
    }
}

} // namespace kelvara
