/*
 * Puts a data grid's view into a top-level window and ties that window's life to its sink's. The
 * installed factory wraps each window in an adapter through which the sink moves, titles and
 * raises it, while property changes and the window's destruction come back as callbacks. Either
 * side may end first, so the adapter watches the window through a pointer that clears itself, and
 * the window's own sink pointer can be cleared. Drags are judged by the sink, and drops are handed
 * to it.
 */
#include "protocols/elements/ui/TDataGridWindow.h"

#include "platform/rtl/Exception.h"
#include "protocols/elements/TSinkDataGrid.h"
#include "protocols/elements/ui/TDataGridView.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TObjectDragObject.h"
#include "ui/base/VectorPictures.h"

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

namespace kelvara {
namespace {

constexpr std::int32_t PictureAlwaysOnTop = 0;
constexpr std::int32_t PictureHelp = 11;
constexpr std::int32_t HelpContext = 653;
constexpr std::int32_t DesignedWidth = 499;
constexpr std::int32_t DesignedHeight = 400;
constexpr std::int32_t ShownWidth = 500;

// The sink's hold on its window: the window is freed when the user closes it (which ends the
// sink) or when the sink lets go of it.
class TDataGridSinkWindowView final : public TDataGridSinkWindow
{
public:
    explicit TDataGridSinkWindowView(TSinkDataGrid &sink)
        : FForm(new TDataGridWindow(sink, *sink.Frame()))
    {
        FForm->OnPropertyChanged = TNotifyString(this, &TDataGridSinkWindowView::Changed);
        FSink = &sink;
        TSinkDataGrid *owner = &sink;
        // The window's destructor has freed the view, so the sink may free the grid.
        FDestroyed = QObject::connect(FForm, &QObject::destroyed, [this, owner] {
            FForm = nullptr;
            owner->WindowDestroyed();
        });
        FForm->show();
        // The form is already visible, so going from 499 to 500 pixels is a real resize of a shown
        // window; the height stays.
        FForm->resize(ShownWidth, FForm->height());
    }

    ~TDataGridSinkWindowView() override
    {
        // Must come first: deleteLater destroys the window after this adapter is gone, and the
        // handler would then use a dangling this.
        QObject::disconnect(FDestroyed);
        if (FForm) {
            FForm->OnPropertyChanged = {};
            // The view refers to the grid, so it goes at once instead of waiting for the deferred
            // deletion of the window.
            FForm->ReleaseView();
            FForm->ForgetSink();
            FForm->hide();
            FForm->deleteLater();
        }
    }

    TRect GetBounds() const override
    {
        if (!FForm) {
            return {};
        }
        const QRect r = FForm->geometry();
        // Right and bottom are exclusive: left 10 and width 500 give 510, where QRect::right()
        // would give 509.
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    void SetBounds(const TRect &r) override
    {
        if (FForm) {
            FForm->setGeometry(r.Left, r.Top, r.Width(), r.Height());
        }
    }
    bool GetAlwaysOnTop() const override { return FForm && FForm->AlwaysOnTop(); }
    void SetAlwaysOnTop(bool value) override
    {
        if (FForm) {
            FForm->SetAlwaysOnTop(value);
        }
    }
    void SetCaption(const WideString &caption) override
    {
        if (FForm) {
            FForm->setWindowTitle(QString::fromStdU16String(caption));
        }
    }
    void BringToFront() override
    {
        if (FForm) {
            FForm->FormToFront();
        }
    }
    TObject *ItemTarget() override { return FForm; }
    void ReleaseFrame() override
    {
        if (FForm) {
            FForm->ReleaseView();
        }
    }

private:
    void Changed(TObject * /*sender*/, std::string_view name)
    {
        if (FSink) {
            FSink->WindowItemChanged(name);
        }
    }

    QPointer<TDataGridWindow> FForm;
    TSinkDataGrid *FSink = nullptr;
    QMetaObject::Connection FDestroyed;
};

} // namespace

TDataGridWindow::TDataGridWindow(TSinkDataGrid &sink, TDataGridFrame &frame)
    : TOwnForm(nullptr)
    , FSink(&sink)
    , FView(new TDataGridView(frame, this))
{
    resize(DesignedWidth, DesignedHeight);
    // The qualified name reaches the constant above; the plain one is the form's member.
    HelpContext = ::kelvara::HelpContext;
    try {
        setWindowIcon(QIcon(QPixmap::fromImage(LoadVectorPicture("snkDataGrid"))));
    } catch (const Exception &) {
        // A build without the picture keeps the program's icon.
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FView);
    AlwaysOnTopAction().SetImageIndex(PictureAlwaysOnTop);
    HelpAction().SetImageIndex(PictureHelp);
    FView->AddToolBarAction(AlwaysOnTopAction());
    FView->AddToolBarAction(HelpAction());
}

TDataGridWindow::~TDataGridWindow()
{
    // Runs before the base destructors emit destroyed, whose handler reports to the sink.
    ReleaseView();
}

TDataGridView *TDataGridWindow::View() const noexcept
{
    return FView;
}

void TDataGridWindow::ReleaseView() noexcept
{
    // FView is nil before the deletion starts, so View() never returns a dying view and a repeated
    // call deletes nothing. Several paths rely on that: ReleaseFrame, the adapter's destructor and
    // the window's own.
    delete std::exchange(FView, nullptr);
}

TPoint TDataGridWindow::ScreenToClient(TPoint screen) const
{
    const QPoint at = mapFromGlobal(QPoint(screen.X, screen.Y));
    return {at.x(), at.y()};
}

bool TDataGridWindow::DragOver(TDragClient & /*source*/,
                               TDragObject *object,
                               TPoint /*pos*/,
                               TDragState state)
{
    // The sink is asked only when the drag enters; later states of the same drag repeat the stored
    // answer.
    if (state == TDragState::dsDragEnter) {
        const TObjectDrag *drag = ObjectDragOf(object);
        FLastDragAccept = FSink != nullptr && drag != nullptr && FSink->AcceptsDrag(*drag);
    }
    return FLastDragAccept;
}

void TDataGridWindow::DragDrop(TDragClient & /*source*/, TDragObject *object, TPoint /*pos*/)
{
    // Checks the object and the sink anew, not the stored answer, as the sink may have been
    // forgotten since.
    if (const TObjectDrag *drag = ObjectDragOf(object); drag && FSink) {
        FSink->DropSources(*drag);
    }
}

void RegisterDataGridWindows()
{
    SetDataGridWindowFactory([](TSinkDataGrid &sink) -> std::unique_ptr<TDataGridSinkWindow> {
        // The adapter's constructor dereferences Frame(), so a sink without a grid gets no window.
        if (sink.Frame() == nullptr) {
            return nullptr;
        }
        return std::make_unique<TDataGridSinkWindowView>(sink);
    });
}

void UnregisterDataGridWindows() noexcept
{
    SetDataGridWindowFactory(nullptr);
}

} // namespace kelvara
