/*
 * Drives toolbar items, panels, combo boxes and menu items as real Qt widgets and checks what they
 * report back. Sizes are read through size hints or widget geometry, drawing through a rendered
 * image, and notifications through callbacks that count or record. Geometry is read only after the
 * toolbar is shown, and events are sent straight to the panel or label under test. The expected
 * sizes are built from the labels' own sizes, so they don't depend on the font.
 */
#include "ui/base/OwnToolbarItems.h"

#include "ui/base/TTBOwnMenuItem.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace kelvara {
namespace {

TEST(OwnToolbarItemsTest, NoShrinkButtonKeepsItsWidestWidth)
{
    TSpTBXItemViewerNoShrink button;
    button.setText("A rather long caption");
    const int wide = button.sizeHint().width();
    button.setText("Short");
    EXPECT_EQ(button.sizeHint().width(), wide);
    button.setText("An even longer caption than before");
    EXPECT_GT(button.sizeHint().width(), wide);
}

TEST(OwnToolbarItemsTest, LabelItemCentresItsCaptionAndKeepsItsWidth)
{
    TJxSpTBXLabelItem label;
    label.setText("Wide caption");
    const int wide = label.sizeHint().width();
    label.setText("ab");
    EXPECT_EQ(label.sizeHint().width(), wide);

    label.setAutoFillBackground(true);
    // This QPalette constructor takes the button and the window colour. The text colour follows
    // from the window: white gives black text, so the caption is the dark part that the scan below
    // looks for.
    label.setPalette(QPalette(Qt::black, Qt::white));
    label.resize(200, 30);
    QImage image(label.size(), QImage::Format_RGB32);
    label.render(&image);
    // Both bounds start outside the image, at 200 and -1. If no dark pixel is found, right stays
    // below left and the ASSERT_GE stops the test before the margins are compared.
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    ASSERT_GE(right, left) << "the caption is drawn";
    // The free columns on the right are width - 1 - right. A caption from column 90 to 109 in 200
    // columns leaves 90 on each side.
    EXPECT_NEAR(left, image.width() - 1 - right, 2) << "as much room left as right";
}

// A panel item with two labels, as the instrument toolbars make them.
class TTwoLabelItem : public TCustomPanelItem
{
public:
    TTwoLabelItem()
    {
        // The three label changes are held together, so they lead to one UpdateBounds() call. The
        // override below already runs here, because the object is a TTwoLabelItem once its
        // constructor body starts, and Updates has been set to 0 by then.
        BeginUpdate();
        SetLabelCount(2);
        SetLabelText(0, "Level");
        SetLabelText(1, "5 V and more");
        EndUpdate();
    }
    int Updates = 0;

protected:
    void UpdateBounds() override
    {
        ++Updates;
        TCustomPanelItem::UpdateBounds();
    }
};

TEST(OwnToolbarItemsTest, PanelItemStacksItsLabelsOnceItIsPlaced)
{
    TTwoLabelItem item;
    EXPECT_EQ(item.Updates, 1);
    QToolBar bar;
    bar.addAction(&item);
    bar.show();
    QLabel &first = item.Label(0);
    QLabel &second = item.Label(1);
    EXPECT_EQ(first.y(), 0);
    EXPECT_EQ(second.y(), first.height());
    // The width is that of the wider label plus 2 on each side; the height is the sum of both
    // labels plus 2.
    EXPECT_EQ(item.Panel().width(), std::max(first.width(), second.width()) + 2 + 2);
    EXPECT_EQ(item.Panel().height(), first.height() + second.height() + 2);

    std::vector<int> clicks;
    QPoint popupPos;
    item.OnLabelClick = [&](TCustomPanelItem &, int index) { clicks.push_back(index); };
    item.OnLabelContextPopup = [&](TCustomPanelItem &, int index, QPoint pos, bool &handled) {
        clicks.push_back(index);
        popupPos = pos;
        handled = true;
    };
    QMouseEvent release(QEvent::MouseButtonRelease,
                        QPointF(1, 1),
                        QPointF(1, 1),
                        Qt::LeftButton,
                        Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&item.Panel(), &release);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 3), QPoint(5, 3));
    QApplication::sendEvent(&second, &menu);
    // The release went to the panel itself, outside the labels' own widgets, and reports -1. The
    // context menu event went to the second label and reports its index 1.
    EXPECT_EQ(clicks, (std::vector<int>{-1, 1}));
    // The position arrives in panel coordinates: x is 5 plus the left inset of 2, y is 3 plus the
    // height of the label above.
    EXPECT_EQ(popupPos, QPoint(7, 3 + first.height()));
}

TEST(OwnToolbarItemsTest, DestroyedPanelFiresNothing)
{
    int events = 0;
    auto parent = std::make_unique<QWidget>();
    auto *panel = new TJxSpTBXPanel(parent.get());
    panel->OnParentChanged = [&](TJxSpTBXPanel &) { ++events; };
    panel->OnFontChanged = [&](TJxSpTBXPanel &) { ++events; };
    panel->setFont(QFont("Sans", 21));
    EXPECT_EQ(events, 1);
    // Deleting the parent deletes the panel as its child, so the raw pointer must not be used
    // after this. The count stays at 1 although the callbacks are still set.
    parent.reset();
    EXPECT_EQ(events, 1);
}

TEST(OwnToolbarItemsTest, ComboBoxIsReadyOnceAndRecreatedAfterANewParent)
{
    QWidget first;
    QWidget second;
    auto *combo = new TJxSpTBXComboBox(&first);
    int ready = 0;
    int created = 0;
    combo->OnReadyToBeFilled = [&](TJxSpTBXComboBox &) { ++ready; };
    combo->OnCreateWnd = [&](TJxSpTBXComboBox &) { ++created; };
    first.show();
    combo->hide();
    combo->show();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(created, 1);
    combo->setParent(&second);
    second.show();
    // Qt hides a widget when its parent changes, so showing the new parent is not enough and the
    // combo box needs its own show().
    combo->show();
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(created, 2);
}

TEST(OwnToolbarItemsTest, MenuItemIsASubMenuExactlyWhileItHasSubItems)
{
    TTBOwnMenuItem file;
    QAction open("Open");
    QAction recent("Recent");
    int opened = 0;
    QObject::connect(&open, &QAction::triggered, [&] { ++opened; });
    EXPECT_EQ(file.menu(), nullptr);
    TTBOwnMenuItem *openItem = file.AddSubAction(&open);
    TTBOwnMenuItem *recentItem = openItem->AddSubAction(&recent);
    ASSERT_NE(file.menu(), nullptr);
    EXPECT_NE(openItem->menu(), nullptr);
    EXPECT_EQ(openItem->text(), "Open");
    open.setEnabled(false);
    EXPECT_FALSE(openItem->isEnabled());
    open.setEnabled(true);
    openItem->trigger();
    EXPECT_EQ(opened, 1);

    // The inner item goes first: openItem stops being a submenu when it loses its last sub item,
    // and then the same is checked one level up.
    delete recentItem;
    EXPECT_EQ(openItem->menu(), nullptr);
    delete openItem;
    EXPECT_EQ(file.menu(), nullptr);
}

TEST(OwnToolbarItemsTest, DropdownComboSplitsTheToolbarButton)
{
    QToolBar bar;
    TTBOwnMenuItem item;
    QAction sub("Sub");
    item.AddSubAction(&sub);
    bar.addAction(&item);
    auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(&item));
    ASSERT_NE(button, nullptr);
    item.SetDropdownCombo(true);
    EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
    item.SetDropdownCombo(false);
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
}

} // namespace
} // namespace kelvara
