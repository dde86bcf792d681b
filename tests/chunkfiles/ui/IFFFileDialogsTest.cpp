/*
 * Drives the open and save dialogs without a user: a script installed in FDialogs runs when a
 * dialog executes, and works its controls. Opening goes through a preview, which loads the file
 * into a tree and shows its description, and then through CanClose, which decides on the file type
 * and the chosen nodes. Files that are not chunk files can still pass, as an old settings file or
 * by approval of a callback. The key texts for encrypted files are shared by all tests and are
 * cleared after each.
 */
#include "chunkfiles/ui/IFFFileDialogs.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/TDataCipher.h"
#include "chunkfiles/TIFFStream.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::ID;
using chunk_test::LE;
using chunk_test::List;
using chunk_test::SettingFile;
using chunk_test::Riff;
using chunk_test::Utf16;

class IFFFileDialogsTest : public ::testing::Test
{
protected:
    ~IFFFileDialogsTest() override { SetIFFFileKeyTexts({}); }

    WideString Write(const std::string &name, const std::string &bytes)
    {
        testing::TTemporaryFolder::WriteFile(FFolder / name, bytes);
        return Utf8ToWide((FFolder / name).string());
    }
    // Opens `file` in the dialog as the user does: moves to it, clears the preview's
    // selection unless asked to keep it, and presses Open.
    bool Open(TIFFOpenDialog &dialog, const WideString &file, bool keepSelection = false)
    {
        // Execute calls this handler while the captured arguments are still alive, and the
        // handler's return value decides whether the dialog counts as accepted.
        FDialogs.OnIFFOpenDialog = [&](TIFFOpenDialogRequest &request) {
            EXPECT_EQ(&request.Dialog, &dialog);
            request.Dialog.Preview(file);
            if (!keepSelection) {
                // Previewing selects the first pickable node by itself. Without clearing that,
                // CanClose would find a selection and its own choice of node would go untested.
                request.Dialog.IFFTree().SelectNode(nullptr);
            }
            return request.Dialog.CanClose(file);
        };
        return dialog.Execute();
    }

    testing::TTemporaryFolder FFolder;
    testing::TScriptedDialogs FDialogs;
};

TEST_F(IFFFileDialogsTest, PreviewOpensAFileOnceAndShowsItsPlainDescription)
{
    const WideString first = Write("a.jxs", Riff("DESK", Chunk("DESC", Utf16("one"))));
    // The inner id is 1033, or 0x0409, with the low byte first. The length of 4 is given because
    // the text would otherwise stop at the first zero byte.
    const WideString second =
        Write("b.jxs", Riff("DESK", Riff("DESC", Chunk(std::string("\x09\x04\0\0", 4), Utf16("x")))));
    TIFFOpenDialog dialog;
    dialog.Preview(first);
    EXPECT_EQ(dialog.DescriptionLabel().text(), "one");
    TIFFStream *previewed = dialog.IFFTree().GetIFF(0);

    // The file changes on disk under the same name, so the old label and the same stream prove
    // that the second preview did not read it again.
    Write("a.jxs", Riff("DESK", Chunk("DESC", Utf16("two"))));
    dialog.Preview(first);
    EXPECT_EQ(dialog.IFFTree().GetIFF(0), previewed) << "the same name is not opened again";
    EXPECT_EQ(dialog.DescriptionLabel().text(), "one");

    dialog.Preview(second);
    EXPECT_EQ(dialog.IFFTree().IFFCount(), 1);
    EXPECT_EQ(dialog.DescriptionLabel().text(), "") << "a description per language is not shown";
    // Previewing another file in between ends the reuse, so the changed content is read now.
    dialog.Preview(first);
    EXPECT_EQ(dialog.DescriptionLabel().text(), "two");

    // A file that cannot be read as chunks empties the tree and the label instead of leaving the
    // previous file on show.
    dialog.Preview(Write("c.txt", "no chunk file"));
    EXPECT_EQ(dialog.IFFTree().IFFCount(), 0);
    EXPECT_EQ(dialog.DescriptionLabel().text(), "");
}

TEST_F(IFFFileDialogsTest, OpenChoosesTheOnlyPickableNodeOrStaysOpen)
{
    // The pickable node lies at depth 4: DESK is 1, the two GRP lists are 2 and 3, and INST is 4.
    const WideString deep =
        Write("deep.jxs", Riff("DESK", List("GRP ", List("GRP ", Riff("INST", Chunk("NAME", ""))))));
    const WideString two = Write("two.jxs", Riff("DESK", Riff("INST", "") + Riff("INST", "")));
    // Two nodes are pickable here as well, but one contains the other, and the outer one is chosen
    // rather than the request being refused.
    const WideString top = Write("top.jxs", Riff("INST", Riff("INST", "")));
    TIFFOpenDialog dialog;
    dialog.IFFTree().Rules().AddSelectionFilter(ID("RIFF"), ID("INST"));

    // With two candidates side by side there is no single choice, so the dialog stays open and
    // reports no nodes.
    EXPECT_FALSE(Open(dialog, two)) << "two pickable nodes and none selected";
    EXPECT_TRUE(dialog.ChosenNodes.empty());

    ASSERT_TRUE(Open(dialog, deep));
    EXPECT_EQ(dialog.FileType(), TFileType::ftIFF);
    EXPECT_EQ(dialog.FileName(), deep);
    ASSERT_EQ(dialog.ChosenNodes.size(), 1u);
    EXPECT_EQ(dialog.ChosenNodes.front()->Chunk->sTypeID, ID("INST"));
    EXPECT_EQ(dialog.ChosenNodes.front()->Chunk->nDepth, 4);

    ASSERT_TRUE(Open(dialog, top));
    ASSERT_EQ(dialog.ChosenNodes.size(), 1u);
    EXPECT_EQ(dialog.ChosenNodes.front()->Chunk->nDepth, 1) << "the pickable top node wins";

    ASSERT_TRUE(Open(dialog, two, true)) << "the preview selected the first pickable node";
    EXPECT_EQ(dialog.ChosenNodes.front()->Chunk->nDepth, 2);
    // The suffix turns the name into that of a file that does not exist.
    EXPECT_FALSE(Open(dialog, Write("gone.jxs", "x") + u"-missing"));
}

TEST_F(IFFFileDialogsTest, FilesThatAreNoChunkFiles)
{
    const WideString valid = Write("old.jxs", SettingFile(std::string(600, 'x')));
    std::string damagedBytes = SettingFile(std::string(600, 'x'));
    // One altered byte is enough for the file no longer to be accepted as an old settings file.
    damagedBytes[700] = 'y';
    const WideString damaged = Write("damaged.jxs", damagedBytes);
    const WideString chunkFile = Write("new.jxs", Riff("DESK", ""));

    struct TCase
    {
        WideString File;
        bool AllowOld;
        bool Approve;
        bool Expected;
        TFileType Type;
        int Asked;
    };
    // An intact old file is accepted without a question if AllowOldJXS is set. In the other cases
    // the callback is asked once, and a file it approves is typed ftUser, even the intact old one.
    const std::vector<TCase> cases = {
        {valid, true, false, true, TFileType::ftOldJXS, 0},
        {valid, false, true, true, TFileType::ftUser, 1},
        {damaged, true, false, false, TFileType::ftUser, 1},
        {damaged, true, true, true, TFileType::ftUser, 1},
    };
    for (const TCase &c : cases) {
        TIFFOpenDialog dialog;
        dialog.AllowOldJXS = c.AllowOld;
        int asked = 0;
        dialog.OnApproveFile = [&](const WideString &fileName, bool &ok) {
            EXPECT_EQ(fileName, c.File);
            // The answer comes in as false, so a callback that leaves it alone refuses the file.
            EXPECT_FALSE(ok);
            ++asked;
            ok = c.Approve;
        };
        EXPECT_EQ(Open(dialog, c.File), c.Expected) << WideToUtf8(c.File);
        EXPECT_EQ(asked, c.Asked);
        if (c.Expected) {
            EXPECT_EQ(dialog.FileType(), c.Type);
        }
        // A refused file does not stand in the way of a chunk file afterwards.
        EXPECT_TRUE(Open(dialog, chunkFile));
        EXPECT_EQ(dialog.FileType(), TFileType::ftIFF);
    }

    // With no callback to approve it, a file of unknown form is refused.
    TIFFOpenDialog withoutApproval;
    EXPECT_FALSE(Open(withoutApproval, damaged));
}

TEST_F(IFFFileDialogsTest, EncryptedFileUnderUnknownKeyIsShownOpaque)
{
    std::string data = Riff("DESK", Chunk("DESC", Utf16("secret")));
    // The whole inner file is enciphered in place and then becomes the data of an ENCR wrapper.
    TDataCipher("key", TDataCipher::TDirection::Encipher).Process(data.data(), data.size());
    const WideString file = Write("locked.jxs", Riff("ENCR", Chunk("DATA", data)));
    SetIFFFileKeyTexts({"other"});
    TIFFOpenDialog dialog;
    dialog.Preview(file);
    ASSERT_EQ(dialog.IFFTree().IFFCount(), 1);
    // Without the right key the file still opens, but the tree shows the wrapper instead of DESK,
    // so no description is found.
    EXPECT_EQ(dialog.IFFTree().GetIFF(0)->Root()->pDeeper->sTypeID, ID("ENCR"));
    EXPECT_EQ(dialog.DescriptionLabel().text(), "");
    EXPECT_TRUE(FDialogs.Messages.empty()) << "no password was asked for";

    SetIFFFileKeyTexts({"key"});
    // A new dialog is needed because the first one would not open the same name again.
    TIFFOpenDialog known;
    known.Preview(file);
    EXPECT_EQ(known.DescriptionLabel().text(), "secret");
}

TEST_F(IFFFileDialogsTest, SaveDialogGivesTheLastInputAndEscapeInTheMemoCancels)
{
    TCheckSaveDialog dialog;
    dialog.SetCheckText(u"Save the data too");
    dialog.SetDescription(u"old");
    EXPECT_EQ(dialog.CheckText(), u"Save the data too");
    FDialogs.OnCheckSaveDialog = [](TCheckSaveDialogRequest &request) {
        // Three clicks in all take the box from unchecked to checked, back, and to checked again,
        // so a dialog that kept the first or second state would be caught or leave the wrong text.
        request.Dialog.CheckBox().click();
        request.Dialog.DescriptionMemo().setPlainText("first");
        request.Dialog.CheckBox().click();
        request.Dialog.CheckBox().click();
        request.Dialog.DescriptionMemo().setPlainText("Measured on\nMonday");
        return true;
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(dialog.Checked());
    EXPECT_EQ(dialog.Description(), u"Measured on\nMonday");

    FDialogs.OnCheckSaveDialog = [](TCheckSaveDialogRequest &request) {
        // A new QDialog has the result Rejected anyway. Presetting Accepted means that the key
        // press has to change it for the test to pass.
        request.Window.setResult(QDialog::Accepted);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers before it returns, so the result can be read straight away. The key
        // goes to the memo, not the window, as it does when the user is typing there.
        QCoreApplication::sendEvent(&request.Dialog.DescriptionMemo(), &escape);
        return request.Window.result() == QDialog::Accepted;
    };
    EXPECT_FALSE(dialog.Execute());
}

} // namespace
} // namespace kelvara
