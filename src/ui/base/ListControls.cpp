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

} // namespace kelvara
