/*
 * Tests choosing a row from a table of strings, first on the model alone, then through the dialog
 * function with a hook in place of the user, and last in the real window. Two numberings meet
 * here: entries count the rows shown, while preselection and result use table rows, where row 0 is
 * the header. Empty rows and sorting make the two differ, so the tests check the conversion in
 * both directions.
 */
#include "ui/base/TWideStringSelect.h"

#include "UiBaseFixture.h"
#include "ui/base/DialogViews.h"
#include "ui/base/ListControls.h"

#include <QPushButton>
#include <QScreen>

namespace kelvara {
namespace {

using test::TUiBaseTest;

class WideStringSelectTest : public TUiBaseTest
{
protected:
    // Columns Name and Kind; row 2 has no kind, row 3 no elements at all.
    const TWideStringTable Table{{u"Name", u"Kind"},
                                 {u"Scope", u"Instrument", u"extra"},
                                 {u"Graph"},
                                 {},
                                 {u"Meter", u"Sink"}};
};

TEST_F(WideStringSelectTest, RowsFillTheAvailableColumnsAndSkipEmptyRows)
{
    const TWideStringSelect select(u"Pick", Table, "", -1, false, 300, 200);
    ASSERT_EQ(select.Entries().size(), 3u);
    EXPECT_EQ(select.Entries()[0].Texts, std::vector<WideString>{u"Instrument"});
    EXPECT_TRUE(select.Entries()[1].Texts.empty());
    // Table row 3 is empty and gets no entry, so the third entry stands for row 4.
    EXPECT_EQ(select.Entries()[2].Index, 4);
    EXPECT_EQ(select.Selected(), -1);
    EXPECT_TRUE(select.OKEnabled());
    EXPECT_EQ(select.Result(mrOk), -1); // nothing selected
}

TEST_F(WideStringSelectTest, PreselectedRowNeedsAnotherChoice)
{
    // Table row 2, "Graph", is entry 1. While it stays selected there is nothing new to confirm,
    // so OK and the double click are off.
    TWideStringSelect select(u"Pick", Table, "", 2, false, 300, 200);
    EXPECT_EQ(select.Selected(), 1);
    EXPECT_TRUE(select.IsPreselected(1));
    EXPECT_FALSE(select.OKEnabled());
    EXPECT_FALSE(select.DoubleClickCloses());
    select.Select(2);
    EXPECT_TRUE(select.OKEnabled());
    EXPECT_TRUE(select.DoubleClickCloses());
    EXPECT_EQ(select.Result(mrOk), 4);
    EXPECT_EQ(select.Result(mrCancel), -1);
}

TEST_F(WideStringSelectTest, SortedListAnswersTableRows)
{
    Dialogs.OnStringSelect = [](TWideStringSelect &select) {
        EXPECT_EQ(select.Entries()[0].Caption, u"Graph");
        select.Select(2); // "Scope", the last after sorting
        return mrOk;
    };
    // Sorted, the entries are Graph, Meter, Scope. Entry 2 is therefore "Scope", and the answer is
    // its table row, 1.
    EXPECT_EQ(ShowWideStringSelect(u"Pick", Table, "", -1, true, 300, 200), 1);
}

TEST_F(WideStringSelectTest, WindowFollowsTheModel)
{
    TWideStringSelect select(u"Pick", Table, "", 1, false, 300, 200);
    // A small parent in the screen's corner, so that centring on it would land far from the
    // screen's centre and fail the check below.
    QWidget corner;
    corner.setGeometry(0, 0, 200, 120);
    corner.show();
    TWideStringSelectView view(select, &corner);
    EXPECT_EQ(view.List()->topLevelItemCount(), 3);
    EXPECT_EQ(view.List()->columnCount(), 2);
    EXPECT_FALSE(view.OKButton()->isEnabled());
    view.show();
    const QPoint offset = view.geometry().center() - view.screen()->availableGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 6) << "centred on the screen, not on its parent";
    // The signal is emitted directly, which tests the view's handler without depending on mouse
    // positions.
    emit view.List()->itemDoubleClicked(view.List()->topLevelItem(0), 0); // the preselected row
    EXPECT_TRUE(view.isVisible());
    view.List()->setCurrentItem(view.List()->topLevelItem(2));
    EXPECT_EQ(select.Selected(), 2);
    EXPECT_TRUE(view.OKButton()->isEnabled());
    emit view.List()->itemDoubleClicked(view.List()->topLevelItem(2), 0);
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(select.Result(view.result() == QDialog::Accepted ? mrOk : mrCancel), 4);
}

} // namespace
} // namespace kelvara
