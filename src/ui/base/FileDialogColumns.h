#pragma once

#include <cstdint>

class QComboBox;
class QFileDialog;

namespace kelvara {

// Keeps the columns of `dialog`'s detail list whole (our own dialog, not the platform's): each
// column is as wide as its header and the rows of the folder shown need, the names take the
// room left over (FitFileListColumns). When the dialog is shown, when the user enters a folder
// or picks a file type, and whenever the list's rows change (a folder has loaded), a list too
// narrow for its columns, or a folder list too narrow for the folder's name, widens the dialog,
// within its screen; a list the user narrows only sets the columns again, with a scroll bar. The
// keeper is a child of the dialog. Main thread.
void KeepFileListColumnsWhole(QFileDialog &dialog);

// How much wider the field of `combo` has to grow to show its current text whole, after the
// current item's picture and the gap behind it; 0 or less when it shows it whole.
std::int32_t ComboBoxMissingWidth(const QComboBox &combo);

} // namespace kelvara
