#include "ui/base/TOwnForm.h"

#include "common/FieldReplace.h"
#include "common/TextTable.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/IHelpServices.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"

#include <QEvent>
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
}

void TOwnForm::ApplyWindowFlags()
{
    Qt::WindowFlags flags = windowFlags() & ~(Qt::WindowType_Mask | Qt::WindowStaysOnTopHint);
    flags |= FShowOnTaskBar ? Qt::Window : Qt::Tool;
    if (FAlwaysOnTop) {
        flags |= Qt::WindowStaysOnTopHint;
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
    // Qt makes the owner's window the transient parent of a window made with an owner,
    // which keeps it above that window. Only a form on top may stay above its owner.
    QWindow *owner = nullptr;
    if (FAlwaysOnTop && parentWidget() != nullptr) {
        owner = parentWidget()->window()->windowHandle();
    }
    if (handle->transientParent() != owner) {
        handle->setTransientParent(owner);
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

void TOwnForm::Help()
{
    if (IHelpServices *services = GetHelpServices()) {
        services->ShowHelp(GetHelpContext());
    }
}

bool TOwnForm::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Show) {
        // The window is made (again) before it is shown, with Qt's transient parent.
        ApplyOwnerWindow();
    }
    return QWidget::event(event);
}

} // namespace kelvara
