/*
 * Holds one opener callback and one owner window for the whole process, which callers reach only
 * through the functions below.
 */
#include "ui/base/TriggerWindowHook.h"

#include <QPointer>
#include <QWidget>

namespace kelvara {

namespace {

TTriggerWindowOpener gOpener = nullptr;

QPointer<QWidget> &Owner()
{
    // QPointer becomes null when the widget is destroyed, so TriggerWindowOwner returns null
    // afterwards, not a dangling pointer.
    static QPointer<QWidget> owner;
    return owner;
}

} // namespace

void SetTriggerWindowOpener(TTriggerWindowOpener opener) noexcept
{
    gOpener = opener;
}

bool HasTriggerWindowOpener() noexcept
{
    return gOpener != nullptr;
}

void OpenTriggerWindow(IInterface *subject)
{
    if (gOpener != nullptr) {
        gOpener(subject);
    }
}

QWidget *TriggerWindowOwner() noexcept
{
    return Owner().data();
}

void SetTriggerWindowOwner(QWidget *owner) noexcept
{
    Owner() = owner;
}

} // namespace kelvara
