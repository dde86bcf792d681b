/*
 * Operates the disk writer's window without a user: the form runner is replaced by a function that
 * lets the current test act on the widgets and then returns the form's result. One fixture uses
 * format doubles with known abilities, the other the program's own formats, so that the CSV
 * options page is the real one. Tests check both what the window shows and what reaches the
 * writer, since some controls change it at once and the file name only with OK.
 */
#include "files/ui/TDiskWriterForm.h"

#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "files/FilesRegistration.h"
#include "files/ScriptedPrompts.h"
#include "files/StreamFormatDoubles.h"
#include "files/TCSVStreamFormat.h"
#include "files/TDataFileFormats.h"
#include "files/TSinkDiskWriter.h"
#include "files/ui/TFormatOptionPanels.h"
#include "files/ui/TSaveDataDialog.h"
#include "foundation/IJxAction.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceItemNames.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <functional>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using disk_test::TRegisteredFormatDoubles;
using disk_test::TScriptedPrompts;

// What the test does with the open window; the window then ends with Cancel unless the
// test accepted it.
std::function<void(TDiskWriterForm &)> gOnOpen;
// Shows whether a window was opened at all, and how often; both fixtures reset it.
int gOpened = 0;
// Returns as soon as the handler does, so the result is whatever its clicks left: 0 if nothing
// closed the form. With no handler set, the form just opens and ends.
int RunForm(TDiskWriterForm &form)
{
    ++gOpened;
    if (gOnOpen) {
        gOnOpen(form);
    }
    return form.result();
}

class TDiskWriterFormTest : public ::testing::Test
{
protected:
    TDiskWriterFormTest()
    {
        test::FillTextTablesFromCatalogue();
        SetDiskWriterFormRunner(&RunForm);
        gOpened = 0;
        Writer = CreateObject<TSinkDiskWriter>();
        // Holds the reference for the writer; the plain pointer beside it is only for calls to the
        // class itself.
        WriterRef = TComPtr<ISink>(static_cast<ISink *>(Writer));
        Writer->SetFormatIndex(2); // the CSV double
    }
    ~TDiskWriterFormTest() override
    {
        WriterRef = nullptr;
        // The handlers capture the fixture or locals of a test, so none may stay behind in the
        // global.
        gOnOpen = nullptr;
        SetDiskWriterFormRunner(nullptr);
    }
    QString Run(const std::string &name) const { return QString::fromStdString((Folder / name).string()); }

    // Members are constructed before the constructor's body runs, so the doubles are already
    // registered when the writer is created there.
    TRegisteredFormatDoubles Formats;
    TScriptedPrompts Prompts;
    testing::TTemporaryFolder Folder;
    TSinkDiskWriter *Writer = nullptr;
    TComPtr<ISink> WriterRef;
};

TEST_F(TDiskWriterFormTest, ExamplesFollowTheEditAndOkTakesTheNameWithoutExtension)
{
    gOnOpen = [this](TDiskWriterForm &form) {
        EXPECT_EQ(form.cbFormat->count(), 3);
        EXPECT_EQ(form.cbFormat->currentText(), "CSV");
        form.edtFileName->setText("run");
        // The first number is the source, the second the serial number of the file, which starts
        // at 000.
        EXPECT_EQ(form.lblExample->text(), "Signal source1: run_01_000.csv, run_01_001.csv ...");
        EXPECT_EQ(form.lblExample2->text(), "Signal source2: run_02_000.csv, run_02_001.csv ...");
        // The examples show neither the folder nor a second ".csv", so the text stays the same as
        // for the bare name.
        form.edtFileName->setText(Run("run.csv"));
        EXPECT_EQ(form.lblExample->text(), "Signal source1: run_01_000.csv, run_01_001.csv ...");
        // One chunk per file: the all-chunks box is off; binding toggled nothing.
        EXPECT_FALSE(form.chkAllStreams->isEnabled());
        EXPECT_TRUE(form.chkAllSources->isEnabled());
        EXPECT_TRUE(form.chkSerialNumber->isChecked());
        EXPECT_FALSE(form.chkDateTime->isChecked());
        form.btOK->click();
    };
    EXPECT_TRUE(ShowDiskWriterForm(*Writer));
    EXPECT_EQ(gOpened, 1);
    // The folder is kept and only the extension goes, because the writer adds its own part and
    // extension to the name.
    EXPECT_EQ(WideToUtf8(Writer->GetBaseFileName()), (Folder / "run").string());
    EXPECT_TRUE(Prompts.Texts.empty());
    // The window's change handler must not remain on the writer once the form is gone.
    EXPECT_FALSE(Writer->FOnChange);
}

TEST_F(TDiskWriterFormTest, AnEmptyNameKeepsTheWindowOpenAndBoxesChangeTheWriterAtOnce)
{
    gOnOpen = [this](TDiskWriterForm &form) {
        form.edtFileName->setText("");
        form.btOK->click();
        // Still 0: the click was refused with a prompt and the form was not accepted.
        EXPECT_EQ(form.result(), 0);
        // A failing ASSERT leaves only this lambda, not the test around it.
        ASSERT_EQ(Prompts.Texts.size(), 1u);
        EXPECT_EQ(Prompts.Texts[0], UITexts.GetItem(0x100222));
        form.chkDateTime->click();
        EXPECT_TRUE(Writer->GetFileNameOptions().Contains(TFileNameOption::fnoDateTime));
        form.chkAllSources->click();
        EXPECT_TRUE(Writer->GetAllSourcesInOne());
        // With all sources in one file there is no second file to give an example of.
        EXPECT_EQ(form.lblExample2->text(), "");
        form.cbFormat->setCurrentIndex(0);
        // Qt emits activated only for a choice by the user, so setting the index in code has to be
        // followed by the signal.
        form.cbFormat->activated(0);
        EXPECT_EQ(Writer->GetFormatIndex(), 0);
        EXPECT_TRUE(form.chkAllStreams->isEnabled());
    };
    // The window ends without OK and reports false, yet the changes checked above have already
    // been made to the writer.
    EXPECT_FALSE(ShowDiskWriterForm(*Writer));
    EXPECT_FALSE(Writer->BaseFileNameValid());
}

TEST_F(TDiskWriterFormTest, TheAddObjectMenuOffersTheDiskWriterAndItsItemOpensTheWindow)
{
    RegisterDiskWriterForm();
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    RegisterAvailableSignals();
    {
        TAvailableSignalsMenuModel model(GetAvailableSignals());
        const std::vector<TGUIDMenuEntry> sinks = model.DropDownEntries(SignalTypeSink);
        // Found by class id, so the test does not depend on the entry's place in the menu.
        const auto found = std::find_if(sinks.begin(), sinks.end(), [](const TGUIDMenuEntry &entry) {
            return entry.GUID == TSinkDiskWriter::ClassGUID();
        });
        ASSERT_NE(found, sinks.end());
        EXPECT_EQ(WideToUtf8(found->Caption), "Disk writer");
        EXPECT_EQ(found->ImageIndex, 90);
        const TComPtr<ISignal> signal = model.ItemClick(found->GUID);
        ASSERT_TRUE(signal);
        const TComPtr<IJxInterfaceItemList> items = Query<IJxInterfaceItemList>(signal.Get());
        const TComPtr<IJxAction> action = Query<IJxAction>(FindInterfaceItem(items.Get(), "ShowControlWindow").Get());
        ASSERT_TRUE(action);
        action->Execute();
        // No handler is set here; the count alone shows that the action reached the window.
        EXPECT_EQ(gOpened, 1);
    }
    FreeActiveSignals();
    FreeAvailableSignals();
    SetDiskWriterControlWindow(nullptr);
}

// The writer with the program's own formats, whose CSV page is the options panel.
class TDiskWriterFormPanelTest : public ::testing::Test
{
protected:
    TDiskWriterFormPanelTest()
    {
        test::FillTextTablesFromCatalogue();
        // Both registries are emptied before and after each test, so the format list holds just
        // what is registered here.
        ResetDataFileFormats();
        FreeStreamFormatClasses();
        RegisterFilesLibrary();
        RegisterSaveDataDialog();
        SetDiskWriterFormRunner(&RunForm);
        gOpened = 0;
        Writer = CreateObject<TSinkDiskWriter>();
        WriterRef = TComPtr<ISink>(static_cast<ISink *>(Writer));
        // The index of CSV depends on the registrations, so it is looked up by name. If it were
        // missing, the writer would keep its format and CsvOptions() would report the failure.
        for (std::size_t i = 0; i < Writer->StreamFormats().size(); ++i) {
            if (Writer->StreamFormats()[i].Format() == u"CSV") {
                Writer->SetFormatIndex(static_cast<std::int32_t>(i));
            }
        }
    }
    ~TDiskWriterFormPanelTest() override
    {
        // The writer is released before the formats it uses are unregistered.
        WriterRef = nullptr;
        gOnOpen = nullptr;
        SetDiskWriterFormRunner(nullptr);
        UnregisterSaveDataDialog();
        ResetDataFileFormats();
        FreeStreamFormatClasses();
    }
    static QCheckBox *SampleNumberBox(TDiskWriterForm &form)
    {
        // Searches by object name below the options tab and gives null if the current page has no
        // such box.
        return form.tsExtra->findChild<QCheckBox *>("SampleNumberCheck");
    }
    const TCSVOptions &CsvOptions() const
    {
        const auto *csv = dynamic_cast<const TCSVStreamFormat *>(Writer->StreamFormat());
        EXPECT_NE(csv, nullptr);
        // Returned when the format is not CSV, so the failed expectation above is reported without
        // a null pointer being followed.
        static const TCSVOptions none;
        return csv != nullptr ? csv->Options() : none;
    }

    TScriptedPrompts Prompts;
    testing::TTemporaryFolder Folder;
    TSinkDiskWriter *Writer = nullptr;
    TComPtr<ISink> WriterRef;
};

// A choice on the options page outlives whatever changes the writer before OK takes it: the
// name OK hands over, a box of the first page.
TEST_F(TDiskWriterFormPanelTest, AChoiceOnTheOptionsPageComesBackAfterOk)
{
    struct TCase
    {
        const char *What;
        std::function<void(TDiskWriterForm &)> AfterTicking;
    };
    const std::vector<TCase> cases{
        {"OK takes a new name", [](TDiskWriterForm &) {}},
        {"a box of the first page changes the writer",
         [](TDiskWriterForm &form) { form.chkDateTime->click(); }},
    };
    int run = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        // All cases share one writer, so each has to start with the option off again.
        ASSERT_FALSE(CsvOptions().SampleNumber);
        // Each run gets a name of its own, run0 and then run1, so OK really changes the writer's
        // name every time.
        const std::string name = (Folder / ("run" + std::to_string(run++))).string();
        gOnOpen = [&](TDiskWriterForm &form) {
            QCheckBox *box = SampleNumberBox(form);
            ASSERT_NE(box, nullptr);
            EXPECT_FALSE(box->isChecked());
            form.pcOptions->setCurrentWidget(form.tsExtra);
            box->click();
            // Runs between the tick and OK, which is where a change to the writer could lose the
            // choice.
            c.AfterTicking(form);
            form.edtFileName->setText(QString::fromStdString(name));
            form.btOK->click();
        };
        EXPECT_TRUE(ShowDiskWriterForm(*Writer));
        EXPECT_TRUE(CsvOptions().SampleNumber);
        // Starts false, so the check also fails if the window never opens the second time.
        bool shown = false;
        gOnOpen = [&shown](TDiskWriterForm &form) {
            QCheckBox *box = SampleNumberBox(form);
            shown = box != nullptr && box->isChecked();
            // Unticked again for the next case.
            if (box != nullptr) {
                box->click();
            }
            // Ended with OK so that the unticked box reaches the writer, as the check at the top
            // of the next round requires.
            form.btOK->click();
        };
        EXPECT_TRUE(ShowDiskWriterForm(*Writer));
        EXPECT_TRUE(shown) << "the window shows the box unticked";
    }
    EXPECT_TRUE(Prompts.Texts.empty());
}

} // namespace
} // namespace kelvara
