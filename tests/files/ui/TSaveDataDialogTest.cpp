/*
 * Runs the save dialog for real: objects go into the registry's save call, which opens a modal
 * file dialog, and a timer callback operates that dialog from inside its event loop. The tests
 * cover the offered filters, the options panel that follows the filter, the extension of the
 * written file and the width of the file list. The last one checks that the program's
 * registrations lead from the signal menu to a disk writer with MAT as its first stream format.
 * The fixture sets up the global registries and two small sources to save.
 */
#include "files/ui/TSaveDataDialog.h"

#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "files/FilesRegistration.h"
#include "files/TSinkDiskWriter.h"
#include "signals/SignalTestSupport.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"
#include "support/FileListFit.h"
#include "support/TemporaryFolder.h"
#include "support/TextFit.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::Make;
using signal_test::TBufferSource;

// A format without panel sorted before MAT, so that the first filter is not MAT's.
class TAlphaFormat : public TCustomDataFileFormat
{
public:
    TAlphaFormat()
        : TCustomDataFileFormat(u"Alpha files", u"alp", 0)
    {}
};

class TSaveDataDialogTest : public ::testing::Test
{
protected:
    TSaveDataDialogTest()
    {
        test::FillTextTablesFromCatalogue();
        ResetDataFileFormats();
        RegisterFilesLibrary();
        // Added after the library's own formats, yet expected first among the filters, so the
        // position comes from sorting and not from the order of registration.
        DataFileFormats().Add(std::make_unique<TAlphaFormat>());
        RegisterSaveDataDialog();
        for (int i = 0; i < 2; ++i) {
            TBufferSource *source = nullptr;
            // The list keeps the source alive once the temporary from Make is gone, so the raw
            // pointer can still be used for the settings below.
            Objects.emplace_back(Make<TBufferSource, ISource>(source).Get());
            source->SetDataTypeSI(0x40000);
            source->SetDataSize(4);
        }
    }
    ~TSaveDataDialogTest() override
    {
        UnregisterSaveDataDialog();
        ResetDataFileFormats();
        FreeStreamFormatClasses();
    }

    // Saves the objects through the dialog, which `onOpen` handles once it shows.
    bool Save(std::function<void(QFileDialog &)> onOpen)
    {
        bool opened = false;
        // Has to be queued before the save call, which does not return until the dialog is closed.
        // A timer of zero length fires as soon as the dialog's event loop runs, when the dialog is
        // the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            opened = true;
            onOpen(*dialog);
            // A handler may leave the dialog open, as the file list test does. It is then
            // cancelled here, since otherwise the save call would wait for ever.
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        const bool saved = DataFileFormats().SaveObjectData(Objects, u"", 0, u"");
        // Catches the case that no dialog came up, where the handler would not have run and its
        // checks would be missing unnoticed.
        EXPECT_TRUE(opened);
        return saved;
    }
    // An empty text means that the options area or a group box in it was not found.
    static QString OptionsCaption(QFileDialog &dialog)
    {
        auto *area = dialog.findChild<QWidget *>("OptionsArea");
        auto *box = area != nullptr ? area->findChild<QGroupBox *>() : nullptr;
        return box != nullptr ? box->title() : QString();
    }
    // Setting the index from code does not emit the activated signals, which Qt sends only for a
    // choice by the user. They are emitted by hand so that the dialog reacts as to a real choice.
    // The combo is found by the object name it has in Qt's own dialog, so this does not work with
    // a native one.
    static void ChooseFilter(QFileDialog &dialog, int index)
    {
        auto *combo = dialog.findChild<QComboBox *>("fileTypeCombo");
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        emit combo->textActivated(combo->itemText(index));
    }

    testing::TTemporaryFolder Folder;
    std::vector<TComPtr<IInterface>> Objects;
};

TEST_F(TSaveDataDialogTest, OffersTheAcceptingFormatsAndSavesWithTheChosenFormatsExtension)
{
    EXPECT_EQ(DataFileFormats().GetFormatFromID(1)->Filter(), u"Matlab files (*.mat)|*.mat");
    const bool saved = Save([&](QFileDialog &dialog) {
        EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog.nameFilters(),
                  (QStringList{"Alpha files (*.alp)", "Binary files (*.bin)", "CSV files (*.csv)",
                               "Matlab files (*.mat)", "WAVE audio files (*.wav)"}));
        EXPECT_EQ(dialog.selectedNameFilter(), "Alpha files (*.alp)");
        // The Alpha format has no panel of its own, and the area still shows a box with the
        // general caption.
        EXPECT_EQ(OptionsCaption(dialog), "Options");
        EXPECT_EQ(dialog.findChild<QWidget *>("OptionsArea")->width(), 200);
        ChooseFilter(dialog, 1);
        EXPECT_NE(dialog.findChild<QWidget *>("BINSaveOptionsFrame"), nullptr);
        ChooseFilter(dialog, 3);
        // Choosing MAT must take the binary panel out of the dialog, not merely put another one
        // beside it.
        EXPECT_EQ(dialog.findChild<QWidget *>("BINSaveOptionsFrame"), nullptr);
        EXPECT_EQ(OptionsCaption(dialog), "Options");
        dialog.selectFile(QString::fromStdString((Folder / "data.txt").string()));
        // QFileDialog declares accept as protected, while it is public in QDialog. The call
        // through the base class still reaches the file dialog's override, as the function is
        // virtual.
        static_cast<QDialog &>(dialog).accept();
    });
    EXPECT_TRUE(saved);
    // The name was entered as data.txt, but the chosen format decides: its extension replaces the
    // typed one.
    EXPECT_TRUE(std::filesystem::exists(Folder / "data.mat"));
    EXPECT_FALSE(std::filesystem::exists(Folder / "data.txt"));
    EXPECT_EQ(DataFileFormats().LastSavedFormatID(), 1u);
    // The bare panel lives on with the registry, outside the closed dialog.
    TCustomSaveOptionsFrame *panel = DataFileFormats().GetEmptySaveOptionsFrame();
    ASSERT_NE(panel, nullptr);
    // A parent would delete the panel together with the dialog and leave the registry with a
    // dangling pointer.
    EXPECT_EQ(static_cast<TSaveOptionsPanel *>(panel)->Widget()->parent(), nullptr);

    // The next dialog preselects MAT; cancelling writes nothing.
    std::filesystem::remove(Folder / "data.mat");
    const bool again = Save([&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.selectedNameFilter(), "Matlab files (*.mat)");
        dialog.selectFile(QString::fromStdString((Folder / "data.txt").string()));
        dialog.reject();
    });
    EXPECT_FALSE(again);
    EXPECT_FALSE(std::filesystem::exists(Folder / "data.mat"));
}

// The dialog shows its folder and the columns of the folder's files whole, and the folder
// still when the user goes on into an empty folder of a longer name.
TEST_F(TSaveDataDialogTest, TheFileListShowsItsColumnsWhole)
{
    testing::TTemporaryFolder folder;
    const std::filesystem::path runs = folder / "bench";
    const std::filesystem::path empty = runs / "second week, motor";
    std::filesystem::create_directories(empty);
    // The files end in .alp because a fresh dialog starts with the Alpha filter, which would hide
    // other extensions. The first one is large so that the size column has a longer text to show.
    testing::TTemporaryFolder::WriteFile(runs / "run 1.alp", std::string(24060, 'x'));
    testing::TTemporaryFolder::WriteFile(runs / "run 2.alp", "Probe 10:1\n");
    (void)Save([&](QFileDialog &dialog) {
        // Only the detail view has columns for size, type and date; the list view shows names
        // alone.
        dialog.setViewMode(QFileDialog::Detail);
        dialog.setDirectory(QString::fromStdString(runs.string()));
        std::vector<std::string> cut = testing::CutFileListTexts(dialog, 2);
        EXPECT_TRUE(cut.empty()) << testing::TTextFit::Report(cut);
        dialog.setDirectory(QString::fromStdString(empty.string()));
        cut = testing::CutFileListTexts(dialog, 0);
        EXPECT_TRUE(cut.empty()) << testing::TTextFit::Report(cut);
    });
}

TEST_F(TSaveDataDialogTest, TheProgramsRegistrationMakesSavingAndTheMatStreamFormatReachable)
{
    EXPECT_TRUE(DataFileFormats().CanSaveObjectData(Objects[0].Get()));
    RegisterObjectCatalogue(ProgramObjectCatalogueBindings());
    RegisterAvailableSignals();
    {
        TAvailableSignalsMenuModel model(GetAvailableSignals());
        const std::vector<TGUIDMenuEntry> sinks = model.DropDownEntries(SignalTypeSink);
        const auto found =
            std::find_if(sinks.begin(), sinks.end(), [](const TGUIDMenuEntry &entry) {
                return entry.GUID == TSinkDiskWriter::ClassGUID();
            });
        ASSERT_NE(found, sinks.end());
        const TComPtr<ISignal> signal = model.ItemClick(found->GUID);
        // The interface pointer is first taken to the common signal base, and the dynamic_cast
        // then checks that the menu entry really produced a disk writer.
        auto *writer = dynamic_cast<TSinkDiskWriter *>(static_cast<TCustomSignal *>(signal.Get()));
        ASSERT_NE(writer, nullptr);
        // Stops the test on an empty list, as the next line reads its first element.
        ASSERT_FALSE(writer->StreamFormats().empty());
        EXPECT_EQ(writer->StreamFormats()[0].Format(), u"Matlab .MAT");
    }
    FreeActiveSignals();
    FreeAvailableSignals();
}

} // namespace
} // namespace kelvara
