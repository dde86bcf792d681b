#include "ui/base/ListControls.h"

namespace kelvara {

TJXNoHScrollListView::TJXNoHScrollListView(QWidget *parent)
    : QTreeWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRootIsDecorated(false);
}

TJXNoScrollListView::TJXNoScrollListView(QWidget *parent)
    : QListWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

} // namespace kelvara
