#pragma once

#include "platform/gui/ShiftState.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TRect.h"

#include <cstdint>

class QObject;
class QVariant;
class QWidget;

namespace kelvara {


// The Ctrl key is down now.
bool IsCtrlDown();
// Shift, Alt and Ctrl as they are down now.
TShiftState GetAsyncShiftState();

// True when `container` is one of the parents of `control`, walking up to the first
// window (the window itself is not compared).
bool IsInsideControl(const QWidget *control, const QWidget *container) noexcept;
// Both corners converted between the control's coordinates and the screen's.
TRect ClientToScreenRect(const QWidget &control, const TRect &r);
TRect ScreenToClientRect(const QWidget &control, const TRect &r);

// Sets the property `propName` to `value` on `object` and on every object below it in the
// object tree (children, their children, ...), on those that have such a property: one
// declared by their class or one set on them before.
void AssignEventRecursive(QObject &object, const char *propName, const QVariant &value);

// Installs the rectangle of all screens together as the desktop of EnsureRectOnDesktop.
void InstallDesktopRectOfScreens() noexcept;

// A window's position and size from the keys "Left", "Top", "Width" and "Height" of the
// section (its present ones as defaults), brought onto the desktop.
void ReadFormBounds(const TMemIniFile &ini, std::u16string_view section, QWidget &form);
// Writes the window's normal position and size, also while it is maximised or minimised.
void WriteFormPlacement(TMemIniFile &ini, std::u16string_view section, const QWidget &form);

} // namespace kelvara
