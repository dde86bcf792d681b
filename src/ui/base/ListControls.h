#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>

namespace kelvara {

// A choice box whose selection is readable at any time, also before it is shown (Qt keeps
// the index without a native window). The save-option frames use it for their choices.
class TShadowComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }
};

// A list with columns that never shows a horizontal scroll bar.
class TJXNoHScrollListView : public QTreeWidget
{
public:
    explicit TJXNoHScrollListView(QWidget *parent = nullptr);
};

// A list with columns that shows no scroll bar at all (its owner sizes it to its rows).
class TJXNoScrollListView : public TJXNoHScrollListView
{
public:
    explicit TJXNoScrollListView(QWidget *parent = nullptr);
};

// Appends the whole numbers `first` ... `last` to `box`, one item each, in rising order.
void AddNumberItems(QComboBox &box, int first, int last);

} // namespace kelvara
