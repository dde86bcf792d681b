/*
 * Checks that TActionImages builds each action's icon from the pictures at its ImageIndex, one
 * size per image list. Actions join singly through Add or by way of a watched toolbar; later index
 * changes reach the icon directly, while new list sizes are checked after Refresh. TColourList
 * supplies pictures whose colour tells which index was used.
 */
#include "ui/base/ActionImages.h"

#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"

#include <QIcon>
#include <QImage>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

// A list of `count` plain pictures in its size, each of its own colour.
class TColourList : public TJxImageList
{
public:
    explicit TColourList(std::int32_t count)
        : FCount(count)
    {
        // Called here because a virtual call from the base constructor would not reach this
        // override; FCount is already set.
        ReloadImages();
    }

protected:
    void ReloadImages() override
    {
        TJxImageList::ReloadImages();
        for (std::int32_t i = 0; i < FCount; ++i) {
            QImage picture(Width(), Height(), QImage::Format_ARGB32);
            // The red value identifies the picture: index 2 gives 20, index 3 gives 30.
            picture.fill(qRgb(10 * i, 0, 0));
            AddImage(picture);
        }
    }

private:
    std::int32_t FCount;
};

QList<QSize> SizesOf(const QAction &action)
{
    return action.icon().availableSizes();
}

TEST(ActionImagesTest, ActionsShowThePictureOfEveryListAndFollowIndexAndSize)
{
    TColourList tools(4);
    tools.SetSize(24, 24);
    TColourList menus(4);
    TActionImages images({&tools, &menus});
    TJXAction action;
    // The field is written directly, which is enough before Add; afterwards the test goes through
    // SetImageIndex.
    action.ImageIndex = 2;
    images.Add(action);
    EXPECT_EQ(SizesOf(action), (QList<QSize>{QSize(24, 24), QSize(16, 16)}));
    EXPECT_EQ(action.icon().pixmap(16, 16).toImage().pixel(3, 3), qRgb(20, 0, 0));

    // A new index shows at once; one outside the lists shows nothing.
    action.SetImageIndex(3);
    EXPECT_EQ(action.icon().pixmap(16, 16).toImage().pixel(3, 3), qRgb(30, 0, 0));
    // The lists hold indices 0 to 3, so 4 is the first one past the end.
    action.SetImageIndex(4);
    EXPECT_TRUE(action.icon().isNull());
    action.SetImageIndex(-1);
    EXPECT_TRUE(action.icon().isNull());

    // New sizes after Refresh.
    action.SetImageIndex(1);
    tools.SetSize(32, 32);
    images.Refresh();
    EXPECT_EQ(SizesOf(action), (QList<QSize>{QSize(32, 32), QSize(16, 16)}));
    // An action deleted while in the group is not touched again.
    auto gone = std::make_unique<TJXAction>();
    images.Add(*gone);
    gone.reset();
    images.Refresh();
}

TEST(ActionImagesTest, AWatchedToolbarsActionsAndButtonsShowTheirPictures)
{
    TColourList list(3);
    TActionImages images({&list});
    QToolBar bar;
    TJXAction before;
    before.ImageIndex = 0;
    bar.addAction(&before);
    auto *button = new QToolButton(&bar);
    // This action is not added to the bar itself and can be found only as the button's default
    // action.
    TJXAction holder;
    holder.ImageIndex = 1;
    button->setDefaultAction(&holder);
    bar.addWidget(button);
    QAction plain;
    bar.addAction(&plain);

    images.Watch(bar);
    // Added after Watch, so the watcher has to notice new actions as well as those already
    // present.
    TJXAction later;
    later.ImageIndex = 2;
    bar.addAction(&later);
    for (const TJXAction *action : {&before, &holder, &later}) {
        EXPECT_FALSE(action->icon().isNull()) << action->ImageIndex;
    }
    // An ordinary QAction has no image index and keeps its empty icon.
    EXPECT_TRUE(plain.icon().isNull());
}

} // namespace
} // namespace kelvara
