#pragma once

#include <cstdint>

class QComboBox;
class QWidget;

namespace kelvara {

// The icon-size box of the settings pages: an editable combo box listing the sizes 16, 24,
// 32, 48, 64, 80 and 96, in which another number may be typed. Main thread.
QComboBox *NewIconSizeBox(QWidget *parent);
// Shows the size: its entry selected when the list holds it, else the number as typed text.
void ShowIconSize(QComboBox &box, std::int32_t size);

} // namespace kelvara
