/*
 * Configures tree widgets as flat column lists without scroll bars, and fills choice boxes with
 * runs of numbers.
 */
#include "ui/base/ListControls.h"

namespace kelvara {

TJXNoHScrollListView::TJXNoHScrollListView(QWidget *parent)
    : QTreeWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRootIsDecorated(false);
}

TJXNoScrollListView::TJXNoScrollListView(QWidget *parent)
    : TJXNoHScrollListView(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void AddNumberItems(QComboBox &box, int first, int last)
{
    // Adds nothing when `first` is greater than `last`.
    for (int number = first; number <= last; ++number) {
        box.addItem(QString::number(number));
    }
}

} // namespace kelvara
