/*
 * Links Qt widgets, screens and keyboard state to the program's own rectangle, shift-state and ini
 * types. ReadFormBounds and WriteFormPlacement form a pair over one ini section. The remaining
 * functions answer questions about keys and parents, convert coordinates, or set a property across
 * an object tree.
 */
#include "common/ui/ControlRoutines.h"

#include "common/IniRoutines.h"
#include "common/RectRoutines.h"
#include "platform/gui/QtRects.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace kelvara {

namespace {

TRect DesktopOfScreens()
{
    // A null rectangle adds nothing to a union, so the first screen sets the start. Screens of
    // 1920x1080 at (0, 0) and 1280x1024 at (1920, 0) give 3200x1080, including the strip below the
    // lower one that no screen shows.
    QRect desktop;
    for (const QScreen *screen : QGuiApplication::screens()) {
        desktop = desktop.united(screen->geometry());
    }
    return RectOfQRect(desktop);
}

void AssignProperty(QObject &object, const char *propName, const QVariant &value)
{
    // Without this test setProperty would add a new dynamic property to objects that do not have
    // the name.
    if (object.metaObject()->indexOfProperty(propName) >= 0
        || object.dynamicPropertyNames().contains(propName)) {
        object.setProperty(propName, value);
    }
}

} // namespace

bool IsCtrlDown()
{
    // This asks the system for the keys held now; keyboardModifiers would give the state as of the
    // last events Qt handled.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier) != 0;
}

TShiftState GetAsyncShiftState()
{
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    TShiftState state;
    if ((modifiers & Qt::ShiftModifier) != 0) {
        state.Include(TShiftStateItem::ssShift);
    }
    if ((modifiers & Qt::AltModifier) != 0) {
        state.Include(TShiftStateItem::ssAlt);
    }
    if ((modifiers & Qt::ControlModifier) != 0) {
        state.Include(TShiftStateItem::ssCtrl);
    }
    return state;
}

bool IsInsideControl(const QWidget *control, const QWidget *container) noexcept
{
    if (control == nullptr || container == nullptr) {
        return false;
    }
    // The walk starts at the parent, so a control does not count as inside itself.
    for (const QWidget *parent = control->parentWidget(); parent != nullptr && !parent->isWindow();
         parent = parent->parentWidget()) {
        if (parent == container) {
            return true;
        }
    }
    return false;
}

TRect ClientToScreenRect(const QWidget &control, const TRect &r)
{
    // The corners are mapped as plain points, because a QRect would bring in its own right edge,
    // which is left + width - 1.
    const QPoint topLeft = control.mapToGlobal(QPoint(r.Left, r.Top));
    const QPoint bottomRight = control.mapToGlobal(QPoint(r.Right, r.Bottom));
    return {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

TRect ScreenToClientRect(const QWidget &control, const TRect &r)
{
    const QPoint topLeft = control.mapFromGlobal(QPoint(r.Left, r.Top));
    const QPoint bottomRight = control.mapFromGlobal(QPoint(r.Right, r.Bottom));
    return {topLeft.x(), topLeft.y(), bottomRight.x(), bottomRight.y()};
}

void AssignEventRecursive(QObject &object, const char *propName, const QVariant &value)
{
    AssignProperty(object, propName, value);
    // findChildren searches the whole subtree by default but leaves out the object itself, hence
    // the separate call above.
    for (QObject *child : object.findChildren<QObject *>()) {
        AssignProperty(*child, propName, value);
    }
}

void InstallDesktopRectOfScreens() noexcept
{
    SetDesktopRectFunction(DesktopOfScreens);
}

void ReadFormBounds(const TMemIniFile &ini, std::u16string_view section, QWidget &form)
{
    const TRect r = ReadIniRect(ini, section, RectOfQRect(form.geometry()));
    // Both setGeometry and the geometry written by WriteFormPlacement exclude the window frame, so
    // saving and loading does not shift the window by its title bar.
    form.setGeometry(r.Left, r.Top, r.Width(), r.Height());
}

void WriteFormPlacement(TMemIniFile &ini, std::u16string_view section, const QWidget &form)
{
    // Qt keeps a normal geometry only for top-level widgets; an embedded form, or one without a
    // valid one, falls back to its current geometry.
    const QRect normal = form.isWindow() && form.normalGeometry().isValid() ? form.normalGeometry()
                                                                            : form.geometry();
    ini.WriteInteger(section, u"Left", normal.left());
    ini.WriteInteger(section, u"Top", normal.top());
    ini.WriteInteger(section, u"Width", normal.width());
    ini.WriteInteger(section, u"Height", normal.height());
}

} // namespace kelvara
