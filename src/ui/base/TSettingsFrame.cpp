/*
 * Builds a scrolling settings page and keeps a registry from names to page factories. The page
 * reports a minimum size that joins its layout's needs with a least size, so a smaller frame
 * scrolls instead of squeezing it. Wheel turns go through PageWheelScroll, which picks the bar and
 * the line count, and are replayed as single steps on that bar. The registry belongs to no frame,
 * and a class must be registered before a lookup can find it.
 */
#include "ui/base/TSettingsFrame.h"

#include "common/TextTable.h"
#include "ui/base/QtUITexts.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <map>
#include <string>

namespace kelvara {

namespace {

// The page of a frame: at least its least size, and never smaller than its layout needs.
class TFramePage final : public QWidget
{
public:
    void SetLeastSize(QSize size)
    {
        FLeastSize = size;
        updateGeometry();
    }

    QSize minimumSizeHint() const override
    {
        // The larger value counts for each side: a layout needing 500 x 200 with a least size of
        // 384 x 373 gives 500 x 373.
        return QWidget::minimumSizeHint().expandedTo(FLeastSize);
    }

private:
    QSize FLeastSize{384, 373};
};

} // namespace

TSettingsFrame::TSettingsFrame(QWidget *owner)
    : QScrollArea(owner)
{
    SetUIFontFamily(*this, UIFontName);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    auto *page = new TFramePage;
    setWidget(page);
    resize(page->minimumSizeHint());
}

void TSettingsFrame::SetPageLeastSize(QSize size)
{
    // The cast holds because the constructor installed a TFramePage; calling setWidget with
    // another kind of widget would break it.
    static_cast<TFramePage *>(Page())->SetLeastSize(size);
}

TSettingsFrame::TSettingsFrame(QWidget *owner, const QString &name, std::int32_t helpContext)
    : TSettingsFrame(owner)
{
    setObjectName(name);
    SetHelpContext(helpContext);
}

void TSettingsFrame::SetHelpContext(std::int32_t context)
{
    FHelpContext = context;
    setProperty("helpContext", context);
}

namespace {

std::map<std::string, TSettingsFrameClass, std::less<>> &FrameClasses()
{
    // Made on the first call, so a registration during static initialization already finds the
    // map.
    static std::map<std::string, TSettingsFrameClass, std::less<>> classes;
    return classes;
}

} // namespace

void RegisterSettingsFrameClass(std::string_view name, TSettingsFrameClass frameClass)
{
    if (frameClass) {
        FrameClasses()[std::string(name)] = frameClass;
    } else if (const auto found = FrameClasses().find(name); found != FrameClasses().end()) {
        FrameClasses().erase(found);
    }
}

TSettingsFrameClass FindSettingsFrameClass(std::string_view name)
{
    const auto found = FrameClasses().find(name);
    return found == FrameClasses().end() ? nullptr : found->second;
}

void TSettingsFrame::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    // A purely sideways turn still counts when there is no vertical part.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    const TPageWheelScroll scroll = PageWheelScroll((event->modifiers() & Qt::ShiftModifier) != 0,
                                                    delta,
                                                    horizontalScrollBar()->isVisible(),
                                                    verticalScrollBar()->isVisible(),
                                                    QApplication::wheelScrollLines());
    if (!scroll.Handled) {
        QScrollArea::wheelEvent(event);
        return;
    }
    event->accept();
    QScrollBar *bar = scroll.Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const QAbstractSlider::SliderAction step = scroll.Lines < 0
                                                   ? QAbstractSlider::SliderSingleStepSub
                                                   : QAbstractSlider::SliderSingleStepAdd;
    // Lines of -3 makes three single steps back; the bar stops by itself at its ends.
    for (int i = 0; i < std::abs(scroll.Lines); ++i) {
        bar->triggerAction(step);
    }
}

} // namespace kelvara
