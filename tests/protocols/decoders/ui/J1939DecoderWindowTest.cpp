/*
 * Drives the J1939 decoder and its parameter picker without a user: a manual message loop moves
 * time on, and scripted dialogs answer whatever opens. A menu entry makes the decoder, a
 * definition file or the picker gives it parameters, and each parameter added shows up as an
 * output. In the picker, ticks in the grid reach the model as pairs of numbers once OK is clicked.
 * All tests share a fixture that fills the text tables and registers the decoder windows before
 * the test body starts.
 */
#include "app/registrations/ProgramCatalogueScope.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "files/ScriptedPrompts.h"
#include "foundation/TJxActionObject.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/decoders/TIOJ1939.h"
#include "protocols/decoders/ui/ProtocolDecoderWindows.h"
#include "protocols/decoders/ui/TJ1939SPNForm.h"
#include "protocols/decoders/ui/TJ1939SPNSelectFrame.h"
#include "support/CatalogueTexts.h"
#include "support/J1939TestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedModalWindows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

// The members are built before the constructor body runs and destroyed after the destructor body.
// The loop pointer handed out as current is therefore valid for as long as it is set.
class J1939DecoderWindowTest : public ::testing::Test
{
protected:
    J1939DecoderWindowTest()
    {
        test::FillTextTablesFromCatalogue();
        SetCurrentMessageLoop(&Loop);
        RegisterProtocolDecoderWindows();
    }
    ~J1939DecoderWindowTest() override
    {
        UnregisterProtocolDecoderWindows();
        SetCurrentMessageLoop(nullptr);
    }

    // Declared first, so it is destroyed last and outlives the sample database and the prompts.
    TManualMessageLoop Loop;
    testing::TJ1939TestDatabase Sample;
    disk_test::TScriptedPrompts Prompts;
};

// The J1939 decoder as the user meets it: offered under Velmor ▸ Analyzer, made by a click,
// connected to a CAN decoder, and given a parameter from a definition file.
TEST_F(J1939DecoderWindowTest, TheDecoderIsOfferedMadeAndTakesADefinitionFile)
{
    const test::TProgramCatalogueScope catalogue;
    const TGUID id = TIOJ1939::ClassGUID();
    const TRegisterLocalSignalInfo *row = test::TProgramCatalogueScope::Row(id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Tags, (std::vector<WideString>{u"Velmor", u"Analyzer"}));
    EXPECT_EQ(row->dwType, SignalTypeProcessing);
    EXPECT_EQ(row->nImageIndex, 50);
    TAvailableSignalsMenuModel model(GetAvailableSignals());
    const std::vector<TGUIDMenuEntry> entries = model.DropDownEntries(SignalTypeProcessing);
    const auto entry = std::find_if(
        entries.begin(), entries.end(), [&](const TGUIDMenuEntry &e) { return e.GUID == id; });
    // Must stop the test on failure, because the entry is dereferenced next.
    ASSERT_NE(entry, entries.end());
    EXPECT_EQ(entry->Caption, u"J1939 decoder");

    const TComPtr<ISignal> canMade = model.ItemClick(TIOCANDecoder::ClassGUID());
    const TComPtr<ISignal> made = model.ItemClick(id);
    // The cast pointer owns nothing; the made reference keeps the decoder alive through the test.
    auto *decoder = dynamic_cast<TIOJ1939 *>(made.Get());
    ASSERT_NE(decoder, nullptr);
    const TComPtr<IMIMO> can = Query<IMIMO>(canMade.Get());
    const TComPtr<IMIMO> block = Query<IMIMO>(made.Get());
    ASSERT_EQ(block->ConnectSource(can->GetOutput(0).Get()), 0);

    TJxInterfaceItemListObject &items = decoder->InterfaceItems();
    EXPECT_TRUE(items.InterfaceItemObjectOf("AddSPNs")->GetEnabled());
    auto *fromFile = dynamic_cast<TJxActionObject *>(items.InterfaceItemObjectOf("AddSPNsFromINI"));
    ASSERT_NE(fromFile, nullptr);
    ASSERT_TRUE(fromFile->GetEnabled());
    const auto file = Sample.Folder() / "engine.ini";
    // The section name joins the two numbers of a parameter, 61444 and 190, the same pair the
    // picker test expects for its last tick. One section must give exactly one output, named after
    // its Name entry.
    testing::TTemporaryFolder::WriteFile(
        file, "[61444.190]\nName=Engine Speed\nPosition=24\nSize=16\nGain=0.125\nUnit=rpm\n");
    testing::TScriptedDialogs dialogs;
    // The answer has to be in place before Execute, since the file prompt is answered during that
    // call.
    dialogs.ChosenFileName = Utf8ToWide(file.string());
    fromFile->Execute();
    ASSERT_EQ(dialogs.FilePrompts.size(), 1u);
    EXPECT_EQ(dialogs.FilePrompts[0].Filter, u"INI Files (*.ini)|*.ini");
    EXPECT_EQ(dialogs.FilePrompts[0].DefaultExt, u".ini");
    ASSERT_EQ(block->GetOutputCount(), 1);
    EXPECT_EQ(decoder->GetOutputObj(0)->GetName(0, {TNameFlag::nfNoPrefix}), u"Engine Speed");
    (void)block->DisconnectSources();
}

TEST_F(J1939DecoderWindowTest, ThePickerWindowShowsTheRowsAndReturnsTheTickedPairs)
{
    TJ1939SPNSelectModel model;
    model.FPreferredPGNs = {65262};
    TJ1939SPNForm form(model);
    TJ1939SPNSelectFrame &frame = form.J1939SPNSelectFrame1();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("J1939 parameters"));
    EXPECT_EQ(form.size(), QSize(837, 641));
    EXPECT_TRUE(form.OKButton().isDefault());
    EXPECT_EQ(frame.FilterLabel().text(), QStringLiteral("Filter:"));
    EXPECT_FALSE(frame.OnlyPreferredBox().isChecked());

    // Called by hand because the form is not shown here. The preferred box is clear before this
    // call and ticked after it.
    form.FormShow();
    EXPECT_TRUE(frame.OnlyPreferredBox().isChecked());
    QTableWidget &grid = frame.Grid();
    // One heading row spanning three columns, then the parameters 110 and 175 of PGN 65262.
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.item(0, 0)->text(), QStringLiteral("PGN 65262: Engine Temperature 1"));
    EXPECT_EQ(grid.columnSpan(0, 0), 3);
    EXPECT_TRUE(grid.item(0, 0)->font().bold());
    EXPECT_EQ(grid.item(1, 0)->text(), QStringLiteral("110"));
    EXPECT_EQ(grid.item(1, 2)->text(), QStringLiteral("°C"));
    grid.setCurrentCell(2, 1);
    EXPECT_EQ(frame.Description().toPlainText(),
              QStringLiteral("Temperature of the engine lubricant."));

    // Ticks, then the whole list typed into view: the ticks stay.
    grid.item(2, 0)->setCheckState(Qt::Checked);
    // A heading can be ticked as well; it comes back as a pair with 0 for the parameter, here
    // {65262, 0}.
    grid.item(0, 0)->setCheckState(Qt::Checked);
    frame.OnlyPreferredBox().setChecked(false);
    frame.FilterEdit().setText(QStringLiteral("engine"));
    // Clearing the preferred box takes effect at once and gives all 9 rows, while the typed filter
    // is still waiting.
    EXPECT_EQ(grid.rowCount(), 9) << "not refreshed before a second has passed";
    Loop.AdvanceTime(1000);
    ASSERT_EQ(grid.rowCount(), 7);
    // Row 6 did not exist when the tick was set on row 2 of the short list, so ticks must follow
    // the parameter and not the row number.
    EXPECT_EQ(grid.item(6, 0)->checkState(), Qt::Checked);
    grid.item(1, 0)->setCheckState(Qt::Checked);

    form.OKButton().click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The pairs come in the order of ticking, not in grid order: 175 first, then the heading, then
    // 190, which was ticked after filtering.
    EXPECT_EQ(model.FSelectedPairs, (TFieldIDDynArray{{65262, 175}, {65262, 0}, {61444, 190}}));
}

TEST_F(J1939DecoderWindowTest, TheDecoderPicksThroughThePickerWindow)
{
    TComPtr<IMIMO> ref;
    auto *decoder = CreateObject<TIOJ1939>();
    ref = TComPtr<IMIMO>(static_cast<IMIMO *>(decoder));
    testing::TScriptedModalWindows windows;
    // Runs inside AddSPNs, at the point where the modal window would wait for the user, so it must
    // be set before that call.
    windows.OnOtherWindow = [](QDialog &dialog) {
        auto &form = dynamic_cast<TJ1939SPNForm &>(dialog);
        TJ1939SPNSelectFrame &frame = form.J1939SPNSelectFrame1();
        EXPECT_TRUE(frame.OnlyPreferredBox().isChecked());
        EXPECT_EQ(frame.Grid().rowCount(), 0) << "no block seen yet";
        frame.OnlyPreferredBox().setChecked(false);
        // Row 8 is the last of the nine rows of the full list and holds the vehicle speed expected
        // as output below.
        frame.Grid().item(8, 0)->setCheckState(Qt::Checked);
        form.OKButton().click();
        return mrOk;
    };
    decoder->AddSPNs();
    EXPECT_EQ(windows.Shown, 1);
    ASSERT_EQ(decoder->GetOutputCount(), 1);
    EXPECT_EQ(decoder->GetOutputObj(0)->GetName(0, {TNameFlag::nfNoPrefix}),
              u"Wheel-Based Vehicle Speed");

    // Replaces the first script. Cancelling must leave the single output of the first round as it
    // was.
    windows.OnOtherWindow = [](QDialog &dialog) {
        dynamic_cast<TJ1939SPNForm &>(dialog).CancelButton().click();
        return mrCancel;
    };
    decoder->AddSPNs();
    EXPECT_EQ(decoder->GetOutputCount(), 1);
}

} // namespace
} // namespace kelvara
