#pragma once

#include <utility>

class QBoxLayout;
class QLineEdit;
class QString;
class QToolButton;
class QWidget;

namespace kelvara {

// A row of a settings page: a line edit named `editName` taking the row's width, and at
// its right a "..." button (btSelectFolder) whose owner browses for the edit's text. The
// row goes into `layout`; `parent` owns the widgets. Main thread.
std::pair<QLineEdit *, QToolButton *>
AddBrowseRow(QBoxLayout &layout, QWidget &parent, const QString &editName);

} // namespace kelvara
