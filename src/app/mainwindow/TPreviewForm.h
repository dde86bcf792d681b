#pragma once

#include "app/mainwindow/logic/TPageSetup.h"

#include <QDialog>
#include <QPicture>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QListWidget;
class QPushButton;
class QScrollArea;
class QToolBar;

namespace kelvara {

class TActionImages;
class TJXAction;
class TPNGImageList;
class TPreviewPageView;
struct TImageListInfo;

// The print preview's tool pictures: "ImgPrintPreviewPNG" in 16, 24, 32 and 96, 9 pictures.
extern const TImageListInfo ImgPrintPreviewPNG;

// How the preview fits the current page into its view.
enum class TPreviewZoom : std::uint8_t { zsZoomToFit, zsZoomToWidth, zsZoomToHeight };

// The print preview window: the current page filling the window, a column of every page
// small at the left (a click shows that page), and a top row of three fixed toolbars: print
// (filled by the opener), navigation (first, previous, next, last page) and layout (whole
// page, page width, page height, then portrait and landscape). Escape closes it through an
// invisible Cancel button.
//
// The pages are vector pictures the opener records: ClearPages, then one AddPage per page in
// the page's pixels (PagePixels, at PreviewDpi), then PagesDone. Changing the orientation
// here fires OnOrientationChanged, after which the opener records the pages again. Owned by
// its opener; main thread.
class TPreviewForm : public QDialog
{
public:
    static constexpr std::int32_t PreviewDpi = 96;
    static constexpr std::int32_t ThumbnailWidth = 161;

    explicit TPreviewForm(QWidget *owner);
    ~TPreviewForm() override;
    TPreviewForm(const TPreviewForm &) = delete;
    TPreviewForm &operator=(const TPreviewForm &) = delete;

    // The paper in hundredths of a millimetre, portrait (width < height).
    void SetPaperHiMetric(std::int32_t width, std::int32_t height);
    // The page in hundredths of a millimetre and in pixels at PreviewDpi, in the orientation.
    TRect PageHiMetric() const;
    TRect PagePixels() const;

    void ClearPages();
    void AddPage(QPicture page);
    // Shows the recorded pages: the thumbnails anew and the current page kept where it can be.
    void PagesDone();
    std::int32_t TotalPages() const noexcept { return static_cast<std::int32_t>(FPages.size()); }
    // The recorded page `page` (1 … TotalPages).
    const QPicture &Page(std::int32_t page) const
    {
        return FPages.at(static_cast<std::size_t>(page - 1));
    }
    // 1-based; 0 without pages.
    std::int32_t CurrentPage() const noexcept { return FCurrentPage; }
    // Clamped to 1 … TotalPages.
    void SetCurrentPage(std::int32_t page);

    TPreviewZoom Zoom() const noexcept { return FZoom; }
    void SetZoom(TPreviewZoom zoom);
    // The scale the current page is shown at (view pixels per page pixel).
    double ZoomFactor() const;

    TPrinterOrientation Orientation() const noexcept { return FOrientation; }
    // Acts only on a change: takes the orientation and fires OnOrientationChanged.
    void SetOrientation(TPrinterOrientation value);
    std::function<void(TPreviewForm &)> OnOrientationChanged;
    // Takes the orientation of the pages about to be recorded, without firing the event.
    void AssignOrientation(TPrinterOrientation value);

    QToolBar &PrintToolbar() const noexcept { return *FPrintToolbar; }
    QToolBar &NaviToolbar() const noexcept { return *FNaviToolbar; }
    QToolBar &LayoutToolbar() const noexcept { return *FLayoutToolbar; }
    QListWidget &Thumbnails() const noexcept { return *FThumbnails; }
    TJXAction &NaviAction(std::size_t index) const { return *FNaviActions.at(index); }
    TJXAction &ZoomAction(std::size_t index) const { return *FZoomActions.at(index); }
    TJXAction &OrientationAction(std::size_t index) const { return *FOrientationActions.at(index); }

protected:
    // Fits the page anew whenever the page's view changes size: laid out, resized, or
    // narrowed by a scroll bar.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TPreviewPageView;
    void ShowCurrentPage();
    void UpdateActions();

    QScrollArea *FPageArea = nullptr;
    TPreviewPageView *FPageView = nullptr;
    QListWidget *FThumbnails = nullptr;
    QPushButton *btCancel = nullptr;
    QToolBar *FPrintToolbar = nullptr;
    QToolBar *FNaviToolbar = nullptr;
    QToolBar *FLayoutToolbar = nullptr;
    TPNGImageList *FToolImages = nullptr;
    TActionImages *FActionImages = nullptr;
    std::array<TJXAction *, 4> FNaviActions{};
    std::array<TJXAction *, 3> FZoomActions{};
    std::array<TJXAction *, 2> FOrientationActions{};

    std::vector<QPicture> FPages;
    std::int32_t FCurrentPage = 0;
    TPreviewZoom FZoom = TPreviewZoom::zsZoomToFit;
    TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
    // A4 until the opener tells the paper.
    std::int32_t FPaperWidth = 21000;
    std::int32_t FPaperHeight = 29700;
};

} // namespace kelvara
