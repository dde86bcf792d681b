/*
 * Tests the window for editing a longer text: how it opens, where its buttons stand, and when the
 * edited text gets back into the request. The request is held by reference, so the tests read the
 * result from their own variable.
 */
#include "UiBaseFixture.h"
#include "common/RectRoutines.h"
#include "ui/base/DialogViews.h"
#include "ui/base/QtTexts.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

namespace kelvara {
namespace {

using TextEditViewTest = test::TUiBaseTest;

TEST_F(TextEditViewTest, TheTextOpensSelectedAndOKWritesItBack)
{
    TTextEditRequest request{u"Comment", u"first line\nsecond", 30, 40};
    TTextEditView view(request);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Comment"));
    EXPECT_EQ(view.pos(), QPoint(30, 40));
    view.show();
    // All of it: 10 characters, one line break and 6 more make 17.
    EXPECT_EQ(view.Memo()->textCursor().selectedText().size(), 17);
    EXPECT_TRUE(view.OKButton()->isDefault());
    const QWidget *panel = view.OKButton()->parentWidget();
    EXPECT_EQ(panel->height(), 40);
    // QRect::right() is the last pixel inside, hence the + 1. The buttons leave 4 pixels between
    // them, 2 on each side of the panel's middle.
    EXPECT_EQ(view.OKButton()->geometry().right() + 1, panel->width() / 2 - 2);
    EXPECT_EQ(view.CancelButton()->x(), panel->width() / 2 + 2);

    view.Memo()->setPlainText(QStringLiteral("edited"));
    view.CancelButton()->click();
    EXPECT_EQ(request.Text, u"first line\nsecond");
    // Cancel left the request alone; only WriteBack copies the memo's text into it.
    view.WriteBack();
    EXPECT_EQ(request.Text, u"edited");
}

TEST_F(TextEditViewTest, AnEditorOffTheDesktopIsMovedOntoIt)
{
    SetDesktopRectFunction([] { return TRect{0, 0, 800, 600}; });
    TTextEditRequest request{u"Comment", u"x", 5000, -3000};
    TTextEditView view(request);
    // Taken away before the check, so the position must have been corrected in the constructor.
    SetDesktopRectFunction(nullptr);
    EXPECT_TRUE(QRect(0, 0, 800, 600).contains(view.geometry()));
}

} // namespace
} // namespace kelvara
