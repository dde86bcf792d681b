#include "ui/settings/ui/TSettingsWindow.h"

#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/CatalogueTexts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kelvara {
namespace {

// What the test pages did, by class name and operation ("A.load", "B.apply", ...).
std::map<std::string, int> Calls;

// One template gives three distinct page classes, told apart by a letter that also starts their
// keys, as in "B.save".
template <char Name>
class TCountingPage : public TSettingsFrame
{
public:
    explicit TCountingPage(QWidget *owner)
        : TSettingsFrame(owner)
    {
        // Makes the help number differ per class: 'A' is 65, so page A reports 165.
        SetHelpContext(100 + Name);
    }
    static std::string Key(const char *what) { return std::string(1, Name) + "." + what; }
    void Apply() override
    {
        ++Calls[Key("apply")];
        TSettingsFrame::Apply();
    }
    // Only counts and does not call the base, so a cancel cannot add to the load or apply counts.
    void Cancel() override { ++Calls[Key("cancel")]; }

protected:
    void DoLoad(TMemIniFile *) override { ++Calls[Key("load")]; }
    void DoSave(TMemIniFile *) override { ++Calls[Key("save")]; }
};

class TSettingsWindowTest : public ::testing::Test
{
protected:
    TSettingsWindowTest()
    {
        UITexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(UITexts);
        Calls.clear();
        // The names given here are what TSettingsPage refers to, so registration has to come
        // before a page of that name is shown. The destructor registers null under the same names
        // to take the factories out again.
        RegisterSettingsFrameClass("A", &NewSettingsFrame<TCountingPage<'A'>>);
        RegisterSettingsFrameClass("B", &NewSettingsFrame<TCountingPage<'B'>>);
        RegisterSettingsFrameClass("C", &NewSettingsFrame<TCountingPage<'C'>>);
        Window.IniFile = &Ini;
    }
    ~TSettingsWindowTest() override
    {
        for (const char *name : {"A", "B", "C"}) {
            RegisterSettingsFrameClass(name, nullptr);
        }
        UITexts = TJXIDWideStrings();
    }

    // Root (no frame) with pages A and B, and a grouping page G of A, B and C.
    std::unique_ptr<TSettingsPage> TwoPagesAndGroup()
    {
        auto root = TSettingsPage::Create(u"Settings", "");
        root->Add(u"Page A", "A");
        root->Add(u"Page B", "B");
        TSettingsPage &group = root->Add(u"Group", "");
        group.Add(u"First", "A");
        group.Add(u"Second", "B");
        group.Add(u"Third", "C");
        return root;
    }

    // Changes the current tree item as a user would. In the tree from TwoPagesAndGroup, 0 is page
    // A, 1 is page B and 2 is the group.
    void Select(std::int32_t topLevel) { Window.Tree->setCurrentItem(Window.Tree->topLevelItem(topLevel)); }

    // Declared before Window, which holds a pointer to it: members are destroyed in reverse order,
    // so the ini outlives the window.
    TMemIniFile Ini;
    TSettingsWindow Window;
};

TEST_F(TSettingsWindowTest, RootWithoutSubPagesShowsItsFrameAlone)
{
    Window.SetRootPage(TSettingsPage::Create(u"Updates", "A"));
    Window.show();
    EXPECT_TRUE(Window.Tree->isHidden());
    // Handle 1 is the bar between the two panes; handle 0 of a QSplitter is hidden in any case and
    // would prove nothing.
    EXPECT_TRUE(Window.Splitter1->handle(1)->isHidden());
    ASSERT_NE(Window.ActiveFrame(), nullptr);
    EXPECT_EQ(Window.ActiveFrame()->objectName(), "A_root");
    EXPECT_EQ(Window.ActivePage(), Window.RootPage());
    EXPECT_EQ(Window.windowTitle(), "Updates");
    EXPECT_EQ(Window.HelpContext(), 100 + 'A');
    EXPECT_EQ(Calls["A.load"], 1);
    EXPECT_FALSE(Window.btApply->isEnabled());
    EXPECT_TRUE(Window.btOK->isEnabled());
}

TEST_F(TSettingsWindowTest, GroupingPageLinksSelectTheirSubPages)
{
    Window.SetRootPage(TwoPagesAndGroup());
    Window.show();
    EXPECT_FALSE(Window.Tree->isHidden());
    Select(2);
    auto *links = dynamic_cast<TLinkedSettingsFrame *>(Window.ActiveFrame());
    ASSERT_NE(links, nullptr);
    // A page without a frame class gets a frame of links to its sub-pages. The name is built from
    // class, level and index, which keeps apart two pages of the same class, such as A at the top
    // and A in the group.
    EXPECT_EQ(links->objectName(), "TLinkedSettingsFrame_Level0Index2");
    ASSERT_EQ(links->Labels().size(), 3U);
    const char *captions[] = {"First", "Second", "Third"};
    for (std::size_t i = 0; i < 3; ++i) {
        const QLabel *label = links->Labels()[i];
        EXPECT_EQ(label->text(), captions[i]);
        EXPECT_EQ(label->x(), 10);
        EXPECT_EQ(label->y(), LinkedLabelTop(static_cast<std::int32_t>(i), label->height()));
        EXPECT_TRUE(label->font().underline());
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
    QLabel *third = links->Labels()[2];
    // The link is driven by real mouse events at one point inside the label: a press followed by a
    // release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), third->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), third->mapToGlobal(QPointF(2, 2)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(third, &press);
    QApplication::sendEvent(third, &release);
    EXPECT_EQ(Window.ActivePage(), &Window.RootPage()->Items(2).Items(2));
    ASSERT_NE(Window.ActiveFrame(), nullptr);
    EXPECT_EQ(Window.ActiveFrame()->objectName(), "C_Level1Index2");
    EXPECT_EQ(Calls["C.load"], 1);
}

TEST_F(TSettingsWindowTest, OkAppliesAndSavesTheVisitedPagesOnly)
{
    std::vector<std::string> events;
    // Both callbacks write to one list, so it also records the order between applying and saving.
    Window.OnFrameApply = [&](TSettingsWindow &, TSettingsFrame &frame) {
        events.push_back("apply " + frame.objectName().toStdString());
    };
    Window.OnFrameSave = [&](TSettingsWindow &, TSettingsFrame &frame) {
        events.push_back("save " + frame.objectName().toStdString());
    };
    Window.SetRootPage(TwoPagesAndGroup());
    Window.show();
    ASSERT_NE(Window.ActiveFrame(), nullptr);
    // A page that can apply enables Apply.
    Window.ActiveFrame()->SetCanApply(true);
    EXPECT_TRUE(Window.btApply->isEnabled());
    Window.btOK->click();
    EXPECT_EQ(Window.result(), QDialog::Accepted);
    EXPECT_EQ(Calls["A.apply"], 1);
    EXPECT_EQ(Calls["A.save"], 1);
    // Page B was never selected, so it has no frame and not even a load is counted. Reading a
    // missing key from the map yields 0.
    EXPECT_EQ(Calls["B.load"] + Calls["B.apply"] + Calls["B.save"], 0);
    EXPECT_EQ(events, (std::vector<std::string>{"apply A_Level0Index0", "save A_Level0Index0"}));
}

TEST_F(TSettingsWindowTest, EscapeCancelsEveryMadePageTheCloseBoxNone)
{
    Window.SetRootPage(TwoPagesAndGroup());
    Window.show();
    Select(1);
    Window.ActiveFrame()->SetValid(false);
    EXPECT_FALSE(Window.btOK->isEnabled());
    Window.ActiveFrame()->SetValid(true);
    EXPECT_TRUE(Window.btOK->isEnabled());
    // Back to A: the frame made before is shown again, not made anew.
    Select(0);
    EXPECT_EQ(Calls["A.load"], 1);
    EXPECT_EQ(Window.Frames().size(), 2U);

    // Closing through the window's close box leaves the frames uncancelled, while Escape cancels
    // both, including B, which is not the one on view. The window is shown again in between
    // because closing hid it.
    Window.close();
    EXPECT_EQ(Calls["A.cancel"] + Calls["B.cancel"], 0);
    Window.show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&Window, &escape);
    EXPECT_EQ(Window.result(), QDialog::Rejected);
    EXPECT_EQ(Calls["A.cancel"], 1);
    EXPECT_EQ(Calls["B.cancel"], 1);
    EXPECT_EQ(Calls["A.apply"] + Calls["B.apply"], 0);
}

TEST_F(TSettingsWindowTest, ReplacingTheRootDropsEveryFrame)
{
    Window.SetRootPage(TwoPagesAndGroup());
    Window.show();
    Select(1);
    ASSERT_EQ(Window.Frames().size(), 2U);
    // The window hands back ownership of the old root, whose caption can still be read after its
    // frames are gone.
    std::unique_ptr<TSettingsPage> previous = Window.SetRootPage(TSettingsPage::Create(u"Other", "C"));
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->Caption(), u"Settings");
    // The window was showing: the new root's frame is there at once, and only it.
    ASSERT_EQ(Window.Frames().size(), 1U);
    EXPECT_EQ(Window.ActiveFrame()->objectName(), "C_root");
    Window.ApplyClick();
    // Reset loads the active frame again: one load came from showing it and this is the second.
    Window.ResetFrameClick();
    EXPECT_EQ(Calls["C.apply"], 1);
    EXPECT_EQ(Calls["A.apply"] + Calls["B.apply"], 0);
    EXPECT_EQ(Calls["C.load"], 2);
    // The same root again changes nothing.
    EXPECT_EQ(Window.SetRootPage(std::unique_ptr<TSettingsPage>(Window.RootPage())), nullptr);
    EXPECT_EQ(Window.Frames().size(), 1U);
}

TEST_F(TSettingsWindowTest, ActivePageChosenBeforeShowIsSelectedOnShow)
{
    Window.SetRootPage(TwoPagesAndGroup());
    // Before the window is shown, choosing a page just notes it and makes no frame. On show that
    // page is loaded directly, without first making A, which would otherwise be the starting page.
    Window.SetActivePage(&Window.RootPage()->Items(2).Items(1));
    EXPECT_EQ(Window.ActiveFrame(), nullptr);
    Window.show();
    EXPECT_EQ(Window.ActivePage(), &Window.RootPage()->Items(2).Items(1));
    EXPECT_EQ(Calls["A.load"], 0);
    EXPECT_EQ(Calls["B.load"], 1);
}

} // namespace
} // namespace kelvara
