/*
 * Checks a check-list dialog built from a request: its height, the placing of its buttons, and the
 * copy of the boxes back into the request. The fixture builds the request, and the test keeps it
 * beside the view because WriteBack stores into that same object.
 */
#include "UiBaseFixture.h"
#include "ui/base/DialogViews.h"
#include "ui/base/ListControls.h"
#include "ui/base/QtTexts.h"

#include <QPushButton>

namespace kelvara {
namespace {

class CheckListViewTest : public test::TUiBaseTest
{
protected:
    TCheckListRequest Request(std::size_t entries, bool sizeable)
    {
        TCheckListRequest request;
        request.Caption = u"Choose";
        request.ColumnCaption = u"Entry";
        request.Sizeable = sizeable;
        for (std::size_t i = 0; i < entries; ++i) {
            // Captions run ea, eb and so on, repeating after ez; the entry at index 1 alone starts
            // checked.
            request.Entries.push_back({u"e" + WideString(1, u'a' + i % 26), -1, i == 1});
        }
        return request;
    }
};

TEST_F(CheckListViewTest, TheDialogIs280HighAndGrowsWithItsEntriesWhenSizeable)
{
    // Twenty entries raise the height to 420 in a sizeable dialog and leave it at 280 in a fixed
    // one.
    for (const auto &[entries, sizeable, height] :
         {std::tuple{3u, false, 280}, {3u, true, 280}, {20u, false, 280}, {20u, true, 420}}) {
        SCOPED_TRACE(std::to_string(entries) + (sizeable ? " sizeable" : ""));
        TCheckListRequest request = Request(entries, sizeable);
        TCheckListView view(request);
        EXPECT_EQ(view.height(), height);
        EXPECT_EQ(view.List()->topLevelItemCount(), static_cast<int>(entries));
    }
}

TEST_F(CheckListViewTest, ButtonsSitAroundThePanelCentreAndOKWritesTheBoxesBack)
{
    TCheckListRequest request = Request(3, false);
    TCheckListView view(request);
    view.show();
    const QWidget *panel = view.OKButton()->parentWidget();
    EXPECT_EQ(panel->height(), 40);
    // QRect::right() is x + width - 1, hence the 1 added; the gap between the buttons is 4 + 4 =
    // 8.
    EXPECT_EQ(view.OKButton()->geometry().right() + 1, panel->width() / 2 - 4);
    EXPECT_EQ(view.CancelButton()->x(), panel->width() / 2 + 4);
    EXPECT_EQ(view.List()->headerItem()->text(0), QStringLiteral("Entry"));
    EXPECT_EQ(view.List()->topLevelItem(1)->checkState(0), Qt::Checked);
    view.List()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    view.List()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    view.WriteBack();
    EXPECT_TRUE(request.Entries[0].Checked);
    EXPECT_FALSE(request.Entries[1].Checked);
    EXPECT_FALSE(request.Entries[2].Checked);
}

} // namespace
} // namespace kelvara
