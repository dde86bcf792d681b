/*
 * Runs the page of remembered answers alone in a settings window and works it through its tree and
 * buttons as a user would. The tests load the same three ini entries, tick rows and press Remove,
 * which takes rows out of the tree at once. The ini follows only when the window's OK is pressed,
 * so its text or keys are compared after Cancel and after OK.
 */
#include "ui/settings/ui/TAnswersFrame.h"

#include "ui/settings/ui/SettingsPageFixture.h"

#include <QHeaderView>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace kelvara {
namespace {

using TAnswersFrameTest = testing::TSettingsPageTest;
constexpr const char *AnswersPage = "TAnswersFrame";
// Keys are decimal text identifiers: 1048604 is 0x10001C, and 1048930,1049328 is the pair 0x100162
// and 0x1002F0 sharing one answer. The last key is no number, yet it must still get a row.
constexpr const char16_t *ThreeAnswers = u"[Answers]\n1048604=6\n1048930,1049328=7\nabc=1\n";

std::vector<Qt::CheckState> Checks(const TAnswersFrame &page)
{
    std::vector<Qt::CheckState> states;
    for (int i = 0; i < page.AnswerTree->topLevelItemCount(); ++i) {
        states.push_back(page.AnswerTree->topLevelItem(i)->checkState(0));
    }
    return states;
}

TEST_F(TAnswersFrameTest, RowsShowQuestionsOnTheirLinesAndTheHeaderTicksAll)
{
    TAnswersFrame &page = Show<TAnswersFrame>(AnswersPage, ThreeAnswers);
    EXPECT_EQ(page.GetHelpContext(), 787);
    QTreeWidget &tree = *page.AnswerTree;
    ASSERT_EQ(tree.topLevelItemCount(), 3);
    EXPECT_EQ(tree.topLevelItem(0)->text(1), ToQString(UITexts.GetItem(0x10001C)));
    EXPECT_EQ(tree.topLevelItem(0)->text(2), ToQString(UITexts.GetItem(0x100282)));
    // A key with two identifiers puts two questions in one cell, hence one line break and a row of
    // double height.
    EXPECT_EQ(tree.topLevelItem(1)->text(1).count(QLatin1Char('\n')), 1);
    EXPECT_EQ(tree.topLevelItem(2)->text(1), ToQString(UITexts.GetItem(0x100182)));
    EXPECT_EQ(tree.topLevelItem(2)->text(2), ToQString(UITexts.GetItem(0x10001C)));
    const int oneLine = tree.visualItemRect(tree.topLevelItem(0)).height();
    EXPECT_EQ(oneLine, page.DefaultRowHeight());
    EXPECT_EQ(tree.visualItemRect(tree.topLevelItem(1)).height(), 2 * oneLine);

    using enum Qt::CheckState;
    page.AnswerTreeHeaderClick(1);
    EXPECT_EQ(Checks(page), (std::vector{Unchecked, Unchecked, Unchecked})) << "another column";
    // Sent through the header's own signal, so a missing connection to the page fails here too.
    emit tree.header()->sectionClicked(0);
    EXPECT_EQ(Checks(page), (std::vector{Checked, Checked, Checked}));
    tree.topLevelItem(0)->setCheckState(0, Unchecked);
    tree.topLevelItem(1)->setCheckState(0, Unchecked);
    // Only row 2 is still ticked. A single tick is enough for the click to clear all rows instead
    // of ticking the rest.
    page.AnswerTreeHeaderClick(0);
    EXPECT_EQ(Checks(page), (std::vector{Unchecked, Unchecked, Unchecked})) << "one was ticked";
    EXPECT_FALSE(page.GetModified());
    EXPECT_FALSE(page.GetCanApply());
}

TEST_F(TAnswersFrameTest, RemoveThenCancelKeepsTheIni)
{
    TAnswersFrame &page = Show<TAnswersFrame>(AnswersPage, ThreeAnswers);
    const WideString before = Ini.GetText();
    page.AnswerTree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    page.btRemove->click();
    EXPECT_EQ(page.AnswerTree->topLevelItemCount(), 2);
    Window.btCancel->click();
    EXPECT_EQ(Ini.GetText(), before);
}

TEST_F(TAnswersFrameTest, RemoveThenOkDeletesOnlyTheRemovedKeys)
{
    TAnswersFrame &page = Show<TAnswersFrame>(AnswersPage, ThreeAnswers);
    page.AnswerTree->topLevelItem(0)->setCheckState(0, Qt::Checked);
    page.AnswerTree->topLevelItem(2)->setCheckState(0, Qt::Checked);
    page.btRemove->click();
    ASSERT_EQ(page.AnswerTree->topLevelItemCount(), 1);
    EXPECT_EQ(page.AnswerTree->topLevelItem(0)->text(2), ToQString(UITexts.GetItem(0x100283)));
    // An answer remembered while the window is open (as another page may ask one).
    Ini.WriteInteger(u"Answers", u"1049000", 2);
    Window.btOK->click();
    // The entry written after loading must survive, so OK has to delete the removed keys singly
    // and not rewrite the section from the rows.
    EXPECT_EQ(Ini.ReadSection(u"Answers"),
              (std::vector<WideString>{u"1048930,1049328", u"1049000"}));
    EXPECT_EQ(Ini.ReadInteger(u"Answers", u"1048930,1049328", 0), 7);
}

} // namespace
} // namespace kelvara
