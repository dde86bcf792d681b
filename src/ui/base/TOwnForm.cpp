#include "ui/base/TOwnForm.h"

#include "common/FieldReplace.h"
#include "common/TextTable.h"
#include "platform/gui/QtRects.h"
#include "platform/gui/TaskBarButton.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/IHelpServices.h"
#include "ui/base/AppStatus.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/ToolWindowPlacement.h"
#include "ui/base/ToolWindowStacking.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_AlwaysOnTop = 0x1001B6;
constexpr std::uint32_t JXID_Help = 0x1000BD;

constexpr TPublishedProperty OwnFormProperties[] = {
    PublishedProperty<&TOwnForm::AlwaysOnTop, &TOwnForm::SetAlwaysOnTop>("AlwaysOnTop",
                                                                         TypeInfoBoolean),
    PublishedProperty<&TOwnForm::ShowOnTaskBar, &TOwnForm::SetShowOnTaskBar>("ShowOnTaskBar",
                                                                             TypeInfoBoolean),
};
constexpr TPublishedMethod OwnFormMethods[] = {
    PublishedMethod<&TOwnForm::FormToFront>("FormToFront"),
    PublishedMethod<&TOwnForm::Help>("Help"),
};

int QuietToolWindowScopes = 0;

// The title bar of an owned window: the buttons a free window has by default, which an owned
// window would otherwise lose.
constexpr Qt::WindowFlags OwnedWindowHints = Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                             | Qt::WindowMinMaxButtonsHint
                                             | Qt::WindowCloseButtonHint;

} // namespace

constinit const TPublishedClass TOwnForm::Published{
    &TObject::Published, OwnFormProperties, OwnFormMethods};

TOwnForm::TOwnForm(QWidget *owner)
    : QWidget(owner, Qt::Window)
    , FAcAlwaysOnTop(new TJXAction(this))
    , FAcHelp(new TJXAction(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("OwnForm"));

    FAcAlwaysOnTop->setObjectName(QStringLiteral("TActionAlwaysOnTop"));
    FAcAlwaysOnTop->setText(ToQString(UITexts.GetItem(JXID_AlwaysOnTop)));
    FAcAlwaysOnTop->setCheckable(true);
    FAcAlwaysOnTop->OnExecute = [this](TJXAction &) { SetAlwaysOnTop(!FAlwaysOnTop); };

    FAcHelp->setObjectName(QStringLiteral("TActionHelp"));
    FAcHelp->setText(ToQString(UITexts.GetItem(JXID_Help)));
    // Decided once: help services installed later do not enable it.
    FAcHelp->setEnabled(GetHelpServices() != nullptr);
    FAcHelp->OnExecute = [this](TJXAction &) { Help(); };

    ApplyWindowFlags();
}

TOwnForm::~TOwnForm() = default;

TQuietToolWindows::TQuietToolWindows() noexcept
{
    ++QuietToolWindowScopes;
}

TQuietToolWindows::~TQuietToolWindows()
{
    --QuietToolWindowScopes;
}

bool TQuietToolWindows::Active() noexcept
{
    return QuietToolWindowScopes > 0 || AppStatusStack().Status() == TApplicationStatus::asLoading;
}

void TOwnForm::SetAlwaysOnTop(bool value)
{
    if (!Replace(FAlwaysOnTop, value)) {
        return;
    }
    FAcAlwaysOnTop->setChecked(value);
    ApplyWindowFlags();
    if (OnPropertyChanged) {
        OnPropertyChanged(this, "AlwaysOnTop");
    }
}

void TOwnForm::SetShowOnTaskBar(bool value)
{
    if (!Replace(FShowOnTaskBar, value)) {
        return;
    }
    ApplyWindowFlags();
    if (isVisible()) {
        ApplyTaskBarButton();
    }
}

QWidget *TOwnForm::MainWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(widget) != nullptr && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

void TOwnForm::ApplyWindowFlags()
{
    Qt::WindowFlags flags =
        windowFlags() & ~(Qt::WindowType_Mask | Qt::WindowStaysOnTopHint | OwnedWindowHints);
    switch (ToolWindowKind(FAlwaysOnTop, FShowOnTaskBar)) {
    case TToolWindowKind::Free:
    case TToolWindowKind::FreeWithoutButton:
        flags |= Qt::Window;
        break;
    case TToolWindowKind::OwnedWithButton:
        // The window system keeps a dialog above the window it is transient for.
        flags |= Qt::Dialog | OwnedWindowHints;
        break;
    case TToolWindowKind::OwnedTool:
        flags |= Qt::Tool | OwnedWindowHints;
        break;
    }
    if (flags != windowFlags()) {
        // New flags hide a shown window; it is shown again with them at once.
        const bool shown = isVisible();
        setWindowFlags(flags);
        if (shown) {
            show();
        }
    }
    ApplyOwnerWindow();
}

void TOwnForm::ApplyOwnerWindow()
{
    QWindow *handle = windowHandle();
    if (handle == nullptr) {
        return;
    }
    // Qt makes the owner's window the transient parent of a window made with an owner. Only
    // a form on top is kept above a window: its owner's, else the program's main window.
    QWindow *owner = nullptr;
    if (FAlwaysOnTop) {
        const QWidget *ownerWindow =
            parentWidget() != nullptr ? parentWidget()->window() : MainWindow();
        if (ownerWindow != nullptr && ownerWindow != this) {
            owner = ownerWindow->windowHandle();
        }
    }
    if (handle->transientParent() != owner) {
        handle->setTransientParent(owner);
    }
}

void TOwnForm::ApplyTaskBarButton()
{
    if (QWindow *handle = windowHandle()) {
        SetTaskBarButton(*handle, FShowOnTaskBar);
    }
}

void TOwnForm::FormToFront()
{
    if (!testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    if (isMinimized()) {
        // Back to the state it had before: a maximised window comes back maximised.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    } else if (isVisible()) {
        raise();
        activateWindow();
    }
}

TFrameMargins TOwnForm::FrameMargins() const
{
    if (const QWindow *handle = windowHandle(); handle != nullptr && isVisible()) {
        const QMargins margins = handle->frameMargins();
        if (!margins.isNull()) {
            return {margins.left(), margins.top(), margins.right(), margins.bottom()};
        }
    }
    // A window not framed yet: the main window's frame stands in for its own.
    const QWidget *main = MainWindow();
    if (main == nullptr) {
        return {};
    }
    const QRect frame = main->frameGeometry();
    const QRect client = main->geometry();
    return {client.left() - frame.left(),
            client.top() - frame.top(),
            frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

void TOwnForm::PlaceNewWindow()
{
    if (testAttribute(Qt::WA_Moved)) {
        return;
    }
    const QWidget *main = MainWindow();
    if (main != nullptr && main->isMinimized()) {
        main = nullptr;
    }
    const QScreen *screen = main != nullptr ? main->screen() : this->screen();
    if (screen == nullptr) {
        return;
    }
    TToolWindowPlaceInput input;
    input.Screen = RectOfQRect(screen->availableGeometry());
    if (main != nullptr) {
        input.MainFrame = RectOfQRect(main->frameGeometry());
        input.Margins = FrameMargins();
        if (const auto *bar = main->findChild<QMenuBar *>(); bar != nullptr && bar->isVisible()) {
            input.MenuBar = RectOfQRect(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()));
        }
    }
    input.WantedSize = {width(), height()};
    input.MinimumSize = {minimumWidth(), minimumHeight()};
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget != this && widget->isVisible() && dynamic_cast<const TOwnForm *>(widget)) {
            input.Taken.push_back(RectOfQRect(widget->frameGeometry()));
        }
    }
    const TRect client = ClientRectOfFrame(PlaceToolWindow(input), input.Margins);
    setGeometry(client.Left, client.Top, client.Width(), client.Height());
}

void TOwnForm::FitOnScreen()
{
    const QRect client = geometry();
    const QScreen *screen = QGuiApplication::screenAt(client.center());
    if (screen == nullptr) {
        screen = this->screen();
    }
    if (screen == nullptr) {
        return;
    }
    const TFrameMargins m = FrameMargins();
    const TRect frame{client.left() - m.Left,
                      client.top() - m.Top,
                      client.right() + 1 + m.Right,
                      client.bottom() + 1 + m.Bottom};
    const TPoint minimum{minimumWidth() + m.Left + m.Right, minimumHeight() + m.Top + m.Bottom};
    const TRect fitted =
        FitWindowOnScreen(frame, minimum, RectOfQRect(screen->availableGeometry()));
    if (fitted != frame) {
        const TRect inside = ClientRectOfFrame(fitted, m);
        setGeometry(inside.Left, inside.Top, inside.Width(), inside.Height());
    }
}

void TOwnForm::setVisible(bool visible)
{
    const bool wasVisible = isVisible();
    const bool first = visible && !FShown && isWindow();
    const bool quiet = first && TQuietToolWindows::Active();
    if (quiet) {
        // Tells the window system, which may otherwise give a new window the keyboard; for
        // this first showing only.
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    QWidget::setVisible(visible);
    if (quiet) {
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    // The window system's window, where there is one: a hidden window keeps it.
    if (QWindow *handle = windowHandle();
        isWindow() && handle != nullptr && handle->handle() != nullptr) {
        if (wasVisible && !isVisible()) {
            FWithdrawals.Hidden(handle->winId());
        } else if (!wasVisible && isVisible()) {
            FWithdrawals.Shown(handle->winId(), WindowSystemSerial(*handle));
        }
    }
    if (first && isVisible()) {
        FShown = true;
        if (!quiet) {
            // The window manager may leave the keyboard with the window the user clicked in.
            raise();
            activateWindow();
        }
    }
}

void TOwnForm::SetMinimumSizeOnScreen(const QSize &minimum)
{
    const QRect oldFrame = frameGeometry();
    const QSize oldSize = size();
    setMinimumSize(minimum);
    const QSize grown = oldSize.expandedTo(minimum);
    if (size() != grown) {
        resize(grown);
    }
    const QScreen *screen = this->screen();
    if (!isVisible() || grown == oldSize || screen == nullptr) {
        return;
    }
    const QSize frameSize = oldFrame.size() + (grown - oldSize);
    const TRect frame = GrownToolWindow(RectOfQRect(oldFrame),
                                        {frameSize.width(), frameSize.height()},
                                        RectOfQRect(screen->availableGeometry()));
    if (frame.Left != oldFrame.left() || frame.Top != oldFrame.top()) {
        move(frame.Left, frame.Top);
    }
}

void TOwnForm::Help()
{
    if (IHelpServices *services = GetHelpServices()) {
        services->ShowHelp(GetHelpContext());
    }
}

bool TOwnForm::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    QWindow *handle = windowHandle();
    const std::optional<TWindowStateNotice> notice =
        handle != nullptr ? WindowStateNotice(*handle, eventType, message) : std::nullopt;
    if (notice) {
        const bool heldShown = isVisible() && handle->isVisible() && !isMinimized();
        switch (FWithdrawals.Notice(*notice, heldShown)) {
        case TWindowStateAnswer::MapAgain:
            // A hide that reached the manager after the next show: Qt holds the window for
            // shown, the manager has let it go and nothing would show it again.
            MapWindowAgain(*handle);
            break;
        case TWindowStateAnswer::Managed:
            ApplyTaskBarButton();
            break;
        case TWindowStateAnswer::Nothing:
            break;
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

bool TOwnForm::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Show) {
        // Placed before the window system shows it, once; a window given a place, and one
        // shown again, opens inside the screen.
        if (!FShown && isWindow()) {
            PlaceNewWindow();
        }
        if (isWindow()) {
            FitOnScreen();
        }
        // The window is made (again) before it is shown, with Qt's transient parent.
        ApplyOwnerWindow();
        ApplyTaskBarButton();
    }
    return QWidget::event(event);
}

} // namespace kelvara
