/*
 * Drives the template browser form over a small tree of folders and files built in memory, without
 * touching the disk. Build turns a nested node description into index items that carry scripted
 * information objects, and the form gets the root item. The tests then click tiles, send keys and
 * read back the chosen path, the open columns and the buttons. Remembered selections outlive a
 * form, since a second form picks them up, so the fixture clears them before and after each test.
 */
#include "files/ui/TLoadMeasurementTemplateForm.h"

#include "chunkfiles/ui/IJXFileInfo.h"
#include "files/templates/TJXFileIndexItem.h"
#include "files/ui/TemplateBrowserRules.h"
#include "platform/com/TInterfacedObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace kelvara {
namespace {

// The information of a scripted index entry: a folder's or a template's.
template <class I>
class TFakeInfo final : public TInterfacedObject<I>
{
public:
    explicit TFakeInfo(WideString label, WideString description = {}, WideString url = {})
        : FLabel(std::move(label))
        , FDescription(std::move(description))
        , FURL(std::move(url))
    {}
    // Title and label give the same text, while the file name stays empty. The path of an entry is
    // therefore known only from the index item, not from this object.
    WideString Filename() override { return {}; }
    WideString Title() override { return FLabel; }
    WideString Description() override { return FDescription; }
    WideString Label_() override { return FLabel; }
    WideString URL() override { return FURL; }
    const QImage *Image() override { return nullptr; }

private:
    WideString FLabel, FDescription, FURL;
};

// Describes one entry of the tree by value. Label is set only through File; a folder's information
// takes its path as the label.
struct TNode
{
    std::string Name;
    std::vector<TNode> Children;
    bool Folder = true;
    WideString Label;
};

TNode File(const std::string &name, WideString label = u"")
{
    return {name, {}, false, std::move(label)};
}

TNode Folder(const std::string &name, std::vector<TNode> children)
{
    return {name, std::move(children), true, u""};
}

// Builds an entry and, by recursion, everything below it. Paths grow from the parameter and the
// children's names: "/t" with the child "Generator" gives "/t/Generator". The name of the topmost
// node is thus not used; its path is what the caller passes.
TComPtr<IJXFileIndexItem> Build(const WideString &path, const TNode &node)
{
    TComPtr<TJXFileIndexItem> item(new TJXFileIndexItem(path));
    if (node.Folder) {
        item->SetData(Variant(TComPtr<IInterface>(new TFakeInfo<IJXDirectoryInfo>(path))));
    } else {
        // The description contains markup on purpose, so that a test can see whether the form
        // escapes it.
        item->SetData(Variant(
            TComPtr<IInterface>(new TFakeInfo<IJXSetFileInfo>(node.Label, u"A <b>sine</b>", u"https://x.example"))));
    }
    for (const TNode &child : node.Children) {
        item->AddChild(Build(path + u"/" + Utf8ToWide(child.Name), child).Get());
    }
    return TComPtr<IJXFileIndexItem>(item.Get());
}

struct TLoadMeasurementTemplateFormTest : ::testing::Test
{
    // Opened down to a file, this tree fills four columns: the two top folders, 2Ch, the two
    // trigger folders and the files. The names below Oscilloscope match the default selections,
    // and the last file has an empty label to exercise the fallback title.
    TComPtr<IJXFileIndexItem> Root = Build(
        u"/t",
        Folder("t",
               {Folder("Generator", {File("gen.jxt", u"Generator set-up")}),
                Folder("Oscilloscope",
                       {Folder("2Ch",
                               {Folder("010PreTrigger", {File("a.jxt", u"A")}),
                                Folder("020PreTrigger",
                                       {File("2Ch_020PreTrigger_1usdiv.jxst", u"One"),
                                        File("2Ch_020PreTrigger_2usdiv.jxst", u"")})})})}));

    TLoadMeasurementTemplateFormTest() { ClearRememberedSelections(); }
    ~TLoadMeasurementTemplateFormTest() override { ClearRememberedSelections(); }

    // Delivers the key press straight to the widget and returns after it was handled, so the next
    // line can check the effect. Keyboard focus plays no part in it.
    static void Press(QWidget *target, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    // Gives the first selected tile of a column, or nullptr if nothing is chosen there.
    static TUserControl *SelectedTile(const TLoadMeasurementTemplateForm &form, std::int32_t column)
    {
        for (TUserControl *tile : form.Tiles(column)) {
            if (tile->Selected()) {
                return tile;
            }
        }
        return nullptr;
    }
};

TEST_F(TLoadMeasurementTemplateFormTest, FirstOpeningFollowsTheDefaultPathAndReopeningTheLastChoice)
{
    {
        TLoadMeasurementTemplateForm form;
        // No selection is remembered yet, so the form follows the built-in default path:
        // Oscilloscope, 2Ch, 020PreTrigger and the file for 2usdiv.
        form.SetRootItemAll(Root.Get());
        form.show();
        ASSERT_EQ(form.ColumnCount(), 4);
        TUserControl *chosen = SelectedTile(form, 3);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(form.Filename(), u"/t/Oscilloscope/2Ch/020PreTrigger/2Ch_020PreTrigger_2usdiv.jxst");
        EXPECT_EQ(chosen->Title(), u"2Ch_020PreTrigger_2usdiv.jxst") << "no label: the file name";
        EXPECT_EQ(form.focusWidget(), chosen);
        EXPECT_TRUE(form.btOK().isEnabled());
        EXPECT_FALSE(form.chkOnlyShowCompatible().isVisible()) << "no compatible root";
        EXPECT_EQ(form.lblTitle().text(), "/t/Oscilloscope/2Ch/020PreTrigger/2Ch_020PreTrigger_2usdiv.jxst");
        EXPECT_TRUE(form.lblDescription().text().contains("href=\"https://x.example\""));
        EXPECT_TRUE(form.lblDescription().text().contains("&lt;b&gt;")) << "texts are not markup";

        // Down on the last tile wraps to the first.
        Press(chosen, Qt::Key_Down);
        EXPECT_EQ(form.Filename(), u"/t/Oscilloscope/2Ch/020PreTrigger/2Ch_020PreTrigger_1usdiv.jxst");
        EXPECT_EQ(SelectedTile(form, 3)->Title(), u"One");

        // A folder of the first column closes the three to its right and opens as column 2.
        form.Tiles(0).front()->Click();
        EXPECT_EQ(form.ColumnCount(), 2);
        EXPECT_EQ(form.SelectedItems().size(), 1u) << "nothing chosen in the new column yet";
        // Right goes into the column that the folder opened and chooses its first tile, here the
        // only file of Generator.
        Press(SelectedTile(form, 0), Qt::Key_Right);
        EXPECT_EQ(form.Filename(), u"/t/Generator/gen.jxt");
        Press(SelectedTile(form, 1), Qt::Key_Left);
        EXPECT_EQ(SelectedTile(form, 0), form.Tiles(0).front());
        // Down moves from Generator to Oscilloscope, and selecting a folder opens it just as a
        // click does.
        Press(form.Tiles(0).front(), Qt::Key_Down);
        EXPECT_EQ(form.ColumnCount(), 4) << "the remembered path below Oscilloscope opens again";
        // A folder without a remembered entry: nothing chosen, OK off, Enter does nothing.
        form.Tiles(2).front()->Click();
        // The fourth column now lists the files of 010PreTrigger. The selection ends at a folder,
        // so there is no file name to give.
        EXPECT_EQ(form.ColumnCount(), 4);
        EXPECT_TRUE(form.Filename().empty());
        EXPECT_FALSE(form.btOK().isEnabled());
        Press(SelectedTile(form, 2), Qt::Key_Return);
        // Rejected is also the result a dialog has before it is closed, so this check alone would
        // not show that Enter was ignored. The visibility check after it does.
        EXPECT_EQ(form.result(), QDialog::Rejected);
        EXPECT_TRUE(form.isVisible());

        Press(SelectedTile(form, 2), Qt::Key_Right);
        EXPECT_EQ(form.Filename(), u"/t/Oscilloscope/2Ch/010PreTrigger/a.jxt");
        Press(SelectedTile(form, 3), Qt::Key_Return);
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // The first form is destroyed by now, so the path can only come from the selections remembered
    // outside it. They lead to 010PreTrigger, not to the default.
    TLoadMeasurementTemplateForm again;
    again.SetRootItemAll(Root.Get());
    again.show();
    ASSERT_EQ(again.ColumnCount(), 4);
    EXPECT_EQ(again.Filename(), u"/t/Oscilloscope/2Ch/010PreTrigger/a.jxt");
    EXPECT_EQ(again.focusWidget(), SelectedTile(again, 3));
}

TEST_F(TLoadMeasurementTemplateFormTest, TheCompatibleRootIsShownWhenAskedFor)
{
    // Has the same root path as the full tree but only one of its two folders, so the number of
    // tiles in the first column tells which root is shown.
    const TComPtr<IJXFileIndexItem> compatible =
        Build(u"/t", Folder("t", {Folder("Generator", {File("gen.jxt", u"Generator set-up")})}));
    TLoadMeasurementTemplateForm form;
    form.SetRootItemAll(Root.Get());
    form.SetRootItemCompatible(compatible.Get());
    form.SetOnlyShowCompatible(true);
    form.show();
    // A child widget counts as visible only when its window is shown, hence the check after show.
    EXPECT_TRUE(form.chkOnlyShowCompatible().isVisible());
    EXPECT_EQ(form.RootItem(), compatible.Get());
    EXPECT_EQ(form.Tiles(0).size(), 1u);
    form.SetOnlyShowCompatible(false);
    EXPECT_EQ(form.Tiles(0).size(), 2u);
    // Without a compatible root there is nothing to switch to, and the check box disappears again.
    form.SetRootItemCompatible(nullptr);
    EXPECT_FALSE(form.chkOnlyShowCompatible().isVisible());
}

} // namespace
} // namespace kelvara
