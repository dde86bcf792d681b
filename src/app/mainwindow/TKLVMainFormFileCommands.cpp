/*
 * Carries out the file commands of the main window: loading, saving, mailing and closing a
 * desktop, saving a graph as a picture, the recent files menu, and loading, saving and export
 * checks for single objects. A load or save command asks a dialog for the file and passes the
 * choice to a loader or writer according to the kind of file. Those that can meet protected data
 * first clear the record of failed protection kinds and show a notice at the end, so the notice
 * covers that one command. The chosen dialog filters are kept in the form for the next time.
 */
#include "app/desktop/DesktopDevices.h"
#include "app/desktop/DesktopFile.h"
#include "app/desktop/FileCommandRules.h"
#include "app/desktop/FileLoadRules.h"
#include "app/desktop/MainWindowRoutines.h"
#include "app/desktop/ObjectsFileSave.h"
#include "app/mainwindow/GraphImageSave.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TKLVMainForm_p.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/logic/TObjectCommands.h"
#include "app/mainwindow/logic/TRecentFiles.h"
#include "app/mainwindow/logic/TRecentFilesCheck.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFTreeRules.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/ProtectedSamples.h"
#include "chunkfiles/ui/IFFFileDialogs.h"
#include "common/RunStatus.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXView.h"
#include "files/TDataFileFormats.h"
#include "files/objects/ObjectFiles.h"
#include "foundation/ISignal.h"
#include "generator/model/IFunctionGenerator.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/rtl/Exception.h"
#include "signals/IMIMO.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "ui/base/AppStatus.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/QtTexts.h"
#include "ui/base/SendMail.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TTBOwnMenuItem.h"
#include "ui/base/UserCommands.h"
#include "ui/settings/ui/TGraphImageSaveDialog.h"

#include <QMenu>

#include <algorithm>
#include <string>

namespace kelvara {

namespace {

using main_form::SettingsExtensionTextID;

constexpr std::uint32_t ObjectExtensionTextID = 0x100251;
constexpr TFourChars DesktopForm = TFourChars::FromText("DESK");

QStringList NameFilters(const WideString &filter)
{
    // Qt separates the filters of a list with two semicolons, while setNameFilters wants them one
    // by one.
    return ToQString(FileFilterToQtForm(filter)).split(QStringLiteral(";;"));
}

// Sets the dialog's filters and selects the one at the one-based index (0: the first).
void SetFilters(QFileDialog &dialog, const WideString &filter, std::int32_t index)
{
    dialog.setNameFilters(NameFilters(filter));
    // The list is read back from the dialog so that the index and the text to select refer to the
    // dialog's own entries. An index outside the list changes nothing.
    const QStringList filters = dialog.nameFilters();
    if (index >= 1 && index <= filters.size()) {
        dialog.selectNameFilter(filters.at(index - 1));
    }
}

std::int32_t ChosenFilterIndex(const QFileDialog &dialog)
{
    // The first filter gives 1. When the selected filter is not in the list, indexOf returns -1
    // and the result is 0, which SetFilters takes as no choice.
    return static_cast<std::int32_t>(dialog.nameFilters().indexOf(dialog.selectedNameFilter())) + 1;
}

void SetUpTree(TIFFTree &tree, const TChunkIDArray &selectable)
{
    tree.SetTextSource(&TIFFInfo::TreeGetText);
    tree.Rules().AddSelectionFilters(selectable);
    tree.Rules().AddShowFilters(FileDialogShownEntries());
}

void SetUpSaveDialog(TCheckSaveDialog &dialog,
                     const WideString &description,
                     const WideString &filter,
                     std::uint32_t extensionTextID)
{
    // With this option off, Qt asks before an existing file is overwritten.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.SetCheckText(UITexts.GetItem(NoMeasuredDataCheckTextID));
    dialog.ShowDescription = true;
    dialog.SetDescription(description);
    dialog.SetDescriptionHint(UITexts.GetItem(DefaultDescriptionTextID));
    dialog.setNameFilters(NameFilters(filter));
    // Qt adds this suffix when the user types a name without one.
    dialog.setDefaultSuffix(ToQString(UITexts.GetItem(extensionTextID)));
    dialog.SetChecked(false);
}

bool HoldsProtectedData(ISource *source)
{
    // Any kind other than 0 counts as protected, and an absent source counts as unprotected.
    return source != nullptr && source->GetDataProtectionKind() != 0;
}

// Works for any interface with GetOutputCount and GetOutput. An object that does not offer the
// interface has no such outputs and gives false, so callers can try several interfaces on one
// object.
template <class Container>
bool AnyOutputProtected(IInterface *object)
{
    const TComPtr<Container> container = Query<Container>(object);
    if (!container) {
        return false;
    }
    for (std::int32_t i = 0; i < container->GetOutputCount(); ++i) {
        if (HoldsProtectedData(container->GetOutput(i).Get())) {
            return true;
        }
    }
    return false;
}

} // namespace

void TKLVMainForm::CreateFileActions()
{
    FActions->Create("FAcLoad", -1, [this](TJXAction &) { LoadExecute(); });
    // Three commands share one handler, which tells them apart by the sender's Tag and its row in
    // the action table.
    for (const char *name : {"FAcSaveDesktop", "FAcSaveDesktopAs", "FAcEmail"}) {
        FActions->Create(name, -1, [this](TJXAction &sender) { SaveDesktopExecute(sender); });
    }
    FActions->Create("FAcReload", -1, [this](TJXAction &) { ReloadExecute(); });
    FActions->Create("FAcCloseFile", -1, [this](TJXAction &) { CloseFileExecute(); });
    FActions->Create("FAcSaveGraphImage", -1, [this](TJXAction &) { SaveGraphImageExecute(); });
}

void TKLVMainForm::SaveGraphImageExecute()
{
    GlobalUsageStatistics().Trace(u"MainMenu.File.SaveImage");
    if (FView == nullptr || FView->GraphCount() == 0) {
        return;
    }
    TGraphImageSaveDialog dialog(this);
    for (const TGraphImageKindRow &row : GraphImageKinds) {
        dialog.AddFileType(static_cast<std::int32_t>(row.Kind), row.Filter);
    }
    // Stays 0, the first graph, when the selected graph is not among the graphs of the view.
    std::int32_t selected = 0;
    for (std::int32_t i = 0; i < FView->GraphCount(); ++i) {
        if (FView->GetGraph(i) == FView->SelectedGraph()) {
            selected = i;
        }
    }
    dialog.SetViewAndGraph(FView, selected);
    if (!dialog.Execute()) {
        return;
    }
    const std::int32_t kind = dialog.SelectedGraphicClass();
    TDXGraph *graph = dialog.PreviewGraph();
    // A negative kind means no file type was chosen. Other values are the ones given to
    // AddFileType above, which is what makes the cast back to TGraphImageKind valid.
    if (kind < 0 || graph == nullptr) {
        return;
    }
    try {
        SaveGraphImage(*graph,
                       dialog.SelectedLooks(),
                       dialog.FileName(),
                       static_cast<TGraphImageKind>(kind),
                       dialog.SelectedImageWidth(),
                       dialog.SelectedImageHeight(),
                       /*xorWhilePainting=*/true);
    } catch (const EAbort &) {
        // The program is ending: the save stopped without a new file, nothing to tell.
        if (!EndSignalled()) {
            // An abort at any other time is not this command's to swallow and goes on to the
            // caller.
            throw;
        }
    }
}
// Every size the dialog lets the user choose is one the program makes.
static_assert(IsGraphImageSizeAllowed(ImageSideMax, ImageSideMax));

void TKLVMainForm::SetReloadEnabled(bool enabled)
{
    // FActions is tested first, so a call made before the actions exist does nothing.
    if (TJXAction *reload = FActions ? FActions->Find("FAcReload") : nullptr) {
        reload->SetEnabled(enabled, "no file was loaded");
    }
}

// The dialog's file type picks the route. User files go to the Dorvik import or to LoadFile, and
// for a chunk file the one chosen node is loaded here, unless it is locked.
void TKLVMainForm::LoadExecute()
{
    GlobalUsageStatistics().Trace(u"MainMenu.File.Load");
    TIFFOpenDialog dialog(this);
    // The filter index comes from the last accepted load and is stored again only after this
    // dialog is accepted.
    SetFilters(dialog, LoadDialogFilter(), FOpenDialogFilterIndex);
    dialog.setDefaultSuffix(ToQString(UITexts.GetItem(SettingsExtensionTextID)));
    SetUpTree(dialog.IFFTree(), LoadDialogSelectableForms());
    dialog.IFFTree().Rules().OnGetSelectable = &CanSelectChunk;
    // A file cut short shows no tree, nor does one that cannot be read: each is accepted so
    // that the dispatcher names it.
    dialog.OnApproveFile = [](const WideString &fileName, bool &ok) {
        ok = ApproveNonIFFFile(fileName) || IsDamagedChunkFile(fileName)
             || !UnreadableFileMessage(fileName).empty();
    };
    if (!dialog.Execute()) {
        return;
    }
    // From here on the present state is changed. A cancelled dialog has returned above and leaves
    // the template view and the protection record as they were.
    FDesktopFileInfoEx->bAskLoadIDX = false;
    RestoreTemplateView();
    ClearFailedDataProtectionKinds();
    {
        // The inner block ends this status object before the notice for protected data is shown.
        const TLoadingStatusScope status;
        FOpenDialogFilterIndex = ChosenFilterIndex(dialog);
        const WideString fileName = dialog.FileName();
        switch (dialog.FileType()) {
        case TFileType::ftUser:
            // Dorvik files are imported; the dispatcher opens series indexes and names
            // damaged files.
            if (IsDorvikSettingsFile(fileName)) {
                LoadDorvikFile(fileName, u"l");
            } else {
                (void)LoadFile(fileName, u"l", 0);
            }
            break;
        case TFileType::ftIFF:
            if (dialog.ChosenNodes.size() == 1 && IsLockedForm(dialog.ChosenNodes.front()->Chunk)) {
                // The preview does not ask for passwords: the dispatcher asks, as for a
                // desktop the command line names, and loads what the file holds.
                (void)LoadFile(fileName, u"l", 0);
            } else if (dialog.ChosenNodes.size() == 1) {
                const TIFFTreeNode &node = *dialog.ChosenNodes.front();
                // Mismatch and damage each end in a message and leave the caption and the recent
                // files alone. Any other result counts as loaded and goes on to the tests after
                // them.
                const std::int32_t result =
                    LoadFormChunk(node.IFF, node.Chunk, LoadOptionsForFile(fileName), u"l");
                if (result == FormLoadMismatch) {
                    ShowErrorMessage(UITexts.GetItem(LoadedFileDoesNotFitTextID) + fileName);
                } else if (result == FormLoadDamaged) {
                    ShowErrorMessage(DamagedFileMessage(fileName));
                } else if (node.Chunk->sTypeID == DesktopForm) {
                    // The caption and the template view come from the desktop's own fields.
                    // Without a template text the view stays as RestoreTemplateView left it.
                    const TDesktopFields fields = ReadDesktopFields(node.IFF, node.Chunk);
                    UpdateDesktopCaption(fileName, fields.Description, fields.SaveOptions, false);
                    if (!fields.TemplateIni.empty()) {
                        ApplyTemplateView(fields.TemplateIni);
                    }
                    ReadDesktopFileInfo(node.IFF, node.Chunk, *FDesktopFileInfoEx);
                } else if (node.Chunk == node.IFF->Root()->pDeeper) {
                    // Reached only when the chosen chunk is the first one directly below the root.
                    // A chunk picked from deeper in the file does not put the file on the recent
                    // list.
                    AddRecentFile(fileName);
                }
                // Tested apart from the chain above, so a form that was loaded with something left
                // out gets its caption or recent entry as well as the message.
                if (IsLeftOutAnswer(result)) {
                    ShowErrorMessage(LeftOutMessage(result, fileName));
                }
            }
            break;
        case TFileType::ftOldJXS:
            break;
        }
    }
    ShowProtectedDataNotice(/*afterSave=*/false);
}

// Tries to save without asking: DesktopSaveFileName gives an empty name when the user has to
// choose one, and only then does the dialog appear. Its answers then replace the name, the
// description and the options together.
void TKLVMainForm::SaveDesktopExecute(const TJXAction &sender)
{
    if (const TMainActionRow *row = FActions->RowOf(sender)) {
        GlobalUsageStatistics().Trace(row->Trace);
    }
    const std::int32_t tag = sender.Tag;
    WideString description = FDesktopFileInfo.wsDescription;
    // The check starts cleared, so a save that needs no dialog runs with it cleared whatever the
    // stored options say.
    std::uint32_t options = SaveOptionsWithCheck(FDesktopFileInfo.dwSaveOptions, false);
    // This is a reference into the form's own record, not a copy. It is read only before
    // SaveDesktopFile runs, and code added after that call should not count on the old name.
    const WideString &current = FDesktopFileInfo.wsFileName;
    const bool hidden = FDesktopFileInfo.bIsHiddenFile;
    WideString fileName = DesktopSaveFileName(tag, current, hidden, IsReadOnlyFile(current));
    if (fileName.empty()) {
        TCheckSaveDialog dialog(this);
        SetUpSaveDialog(dialog, description, FileFilterA, SettingsExtensionTextID);
        // An empty proposal leaves the name field of the dialog untouched.
        if (const WideString start = DesktopSaveDialogFileName(current, hidden); !start.empty()) {
            dialog.selectFile(ToQString(start));
        }
        if (!dialog.Execute()) {
            return;
        }
        fileName = dialog.FileName();
        description = DescriptionFromMemo(dialog.Description());
        options = SaveOptionsWithCheck(options, dialog.Checked());
    }
    ClearFailedDataProtectionKinds();
    SaveDesktopFile(fileName, description, options, /*isHiddenFile=*/false);
    ShowProtectedDataNotice(/*afterSave=*/true);
    // Mailing comes last because the message names the file, which must be on disk by then.
    if (tag == 2) {
        // The mail program takes 8-bit text.
        SendMail(WideString(),
                 AnsiToWide(WideToAnsi(SavedFileMailNote(description))),
                 fileName,
                 {},
                 {},
                 {},
                 {});
    }
}

void TKLVMainForm::ReloadExecute()
{
    ReloadDesktop();
}

// Follows the order of a load: the template view is restored first, then the desktop is emptied.
// The empty caption and the cleared file information come after that.
void TKLVMainForm::CloseFileExecute()
{
    GlobalUsageStatistics().Trace(u"MainMenu.File.Close");
    RestoreTemplateView();
    ClearDesktop();
    UpdateDesktopCaption(WideString(), WideString(), 0, false);
    ClearDesktopFileInfoEx();
}

void TKLVMainForm::OpenRecentFile(const WideString &fileName)
{
    GlobalUsageStatistics().Trace(u"MainMenu.File.OpenRecent");
    // Clears the record first, as LoadExecute does, so the notice below speaks of this file only.
    ClearFailedDataProtectionKinds();
    (void)LoadFile(fileName, u"l", 0);
    ShowProtectedDataNotice(/*afterSave=*/false);
}

void TKLVMainForm::CreateRecentFilesMenu()
{
    // The check works on the list in FRecentFiles, which must therefore exist before this method
    // is called.
    FRecentFilesCheck = std::make_unique<TRecentFilesCheck>(*FRecentFiles);
    FRecentFilesCheck->OnChecked = [this](const WideString &fileName, bool enabled) {
        // The entries are looked up on each answer instead of being captured, because
        // UpdateRecentFilesMenu deletes and remakes them. The name stored as the entry's data
        // finds the right one.
        for (QAction *entry : RecentFileEntries()) {
            if (FromQString(entry->data().toString()) == fileName) {
                entry->setEnabled(enabled);
            }
        }
    };
    UpdateRecentFilesMenu();
}

// Gives an empty list while the main menu or its group is missing. The pointers hold only until
// UpdateRecentFilesMenu next rebuilds the entries.
std::vector<QAction *> TKLVMainForm::RecentFileEntries() const
{
    const TTBOwnMenuItem *group =
        FMainMenu != nullptr ? FMainMenu->Item("tbiRecentFiles") : nullptr;
    if (group == nullptr) {
        return {};
    }
    const QList<QAction *> actions = group->SubItems()->actions();
    return {actions.begin(), actions.end()};
}

void TKLVMainForm::UpdateRecentFilesMenu()
{
    TTBOwnMenuItem *group = FMainMenu != nullptr ? FMainMenu->Item("tbiRecentFiles") : nullptr;
    if (group == nullptr || FRecentFilesCheck == nullptr) {
        return;
    }
    QMenu *menu = group->SubItems();
    // A copy of the list is taken before the deletion, since each deleted action also removes
    // itself from the menu.
    const QList<QAction *> old = menu->actions();
    qDeleteAll(old);
    std::int32_t number = 0;
    for (const WideString &fileName : FRecentFiles->Items()) {
        ++number;
        auto *entry = new QAction(menu);
        // The second file gets the text "&2" and its name, so the digit works as its key in the
        // menu. The name is put in last, so a "%1" within it is not mistaken for a place marker.
        entry->setText(QStringLiteral("&%1 %2").arg(number).arg(ToQString(fileName)));
        // The bare name is kept beside the text, as the text also holds the number and the
        // ampersand and could not be compared with a file name.
        entry->setData(ToQString(fileName));
        // Disabled until the existence check has found the file.
        entry->setEnabled(FRecentFilesCheck->Enabled(fileName));
        // The name is captured as a copy, because the list it comes from can change before the
        // entry is clicked.
        connect(entry, &QAction::triggered, this, [this, fileName] {
            RunUserCommand([this, &fileName] { OpenRecentFile(fileName); });
        });
        menu->addAction(entry);
    }
    FMainMenu->UpdateVisibility();
}

void TKLVMainForm::FileMenuPopup()
{
    // The answers reach the entries through the OnChecked handler set in CreateRecentFilesMenu,
    // not through a return value.
    if (FRecentFilesCheck != nullptr) {
        (void)FRecentFilesCheck->CheckFilesExist();
    }
}

// The first object decides for the whole selection: its kind and interfaces set up the dialog, and
// the chosen file or chunk is then loaded into each object in turn. A kind below 0, also used for
// an empty selection, ends the command.
void TKLVMainForm::LoadObjectsExecute(TObject *sender)
{
    ClearFailedDataProtectionKinds();
    const std::vector<TComPtr<IInterface>> objects = ObjectsOfSender(sender);
    const std::int32_t kind = objects.empty() ? -1 : LoadObjectsKind(objects.front().Get());
    if (kind < 0) {
        return;
    }
    // A borrowed pointer; the vector above holds the reference that keeps the object alive while
    // the dialog is open.
    IInterface *first = objects.front().Get();
    const TLoadObjectsDialogSetup setup = LoadObjectsDialogSetup(
        kind, Supports<ISource>(first), Supports<IMIMO>(first), Supports<ISink>(first));
    TIFFOpenDialog dialog(this);
    // Each kind remembers its own filter, so the kind serves as an index into this array and must
    // lie within it.
    SetFilters(
        dialog, setup.Filter, FLoadObjectsOpenDialogFilterIndex[static_cast<std::size_t>(kind)]);
    dialog.setDefaultSuffix(ToQString(UITexts.GetItem(SettingsExtensionTextID)));
    SetUpTree(dialog.IFFTree(), setup.SelectableForms);
    if (setup.CheckClass) {
        // CheckClass presumes that the first object is an ISignal, as the query result is used
        // directly. The class is kept in the form, where the tree's filter reads it for every
        // chunk it judges.
        FLoadObjectsObjGUID = Query<ISignal>(first)->GetClassGUID();
        dialog.IFFTree().Rules().OnGetSelectable =
            [this](TIFFStream *iff, PChunkItem chunk, bool &allowed) {
                CanSelectObjectChunk(iff, chunk, FLoadObjectsObjGUID, allowed);
            };
    }
    if (setup.ApproveNonIFF) {
        dialog.OnApproveFile = [](const WideString &fileName, bool &ok) {
            ok = ApproveNonIFFFile(fileName);
        };
    }
    if (dialog.Execute()) {
        const TLoadingStatusScope status;
        FLoadObjectsOpenDialogFilterIndex[static_cast<std::size_t>(kind)] =
            ChosenFilterIndex(dialog);
        if (dialog.FileType() == TFileType::ftUser) {
            const std::vector<TComPtr<IInstrument>> scopes = GetOpenOscilloscopes();
            for (const TComPtr<IInterface> &object : objects) {
                const auto found = std::find_if(scopes.begin(), scopes.end(), [&](const auto &s) {
                    return static_cast<IInterface *>(s.Get()) == object.Get();
                });
                // The target is named by the object's place among the open oscilloscopes, counted
                // from 0: the third one gives "s2". With several objects the file is read once for
                // each.
                LoadDorvikFile(dialog.FileName(),
                               u"s" + Utf8ToWide(std::to_string(found - scopes.begin())));
            }
        } else if (dialog.FileType() == TFileType::ftIFF && dialog.ChosenNodes.size() == 1) {
            const TIFFTreeNode &node = *dialog.ChosenNodes.front();
            for (const TComPtr<IInterface> &object : objects) {
                // Objects that cannot load from a chunk are passed over, and the others still get
                // the data.
                if (const TComPtr<IIFFLoadSave> loader = Query<IIFFLoadSave>(object.Get())) {
                    (void)loader->LoadFromIFFStream(node.IFF, node.Chunk, 0);
                }
            }
        }
    }
    ShowProtectedDataNotice(/*afterSave=*/false);
}

void TKLVMainForm::SaveObjectsExecute(TObject *sender)
{
    const std::vector<TComPtr<IInterface>> objects = ObjectsOfSender(sender);
    if (objects.empty()) {
        return;
    }
    // The first object again stands for all: signals get the object filter and extension, anything
    // else gets those for settings.
    const bool signalObjects = Supports<ISignal>(objects.front().Get());
    TCheckSaveDialog dialog(this);
    SetUpSaveDialog(dialog,
                    WideString(),
                    signalObjects ? FileFilterB : FileFilterA,
                    signalObjects ? ObjectExtensionTextID : SettingsExtensionTextID);
    if (!dialog.Execute()) {
        return;
    }
    const WideString fileName = dialog.FileName();
    // The check box is the only source of options here; unlike a desktop, the objects bring no
    // stored ones along.
    const std::uint32_t options = dialog.Checked() ? SaveOptionNoMeasuredData : 0;
    ClearFailedDataProtectionKinds();
    // A failed save ends here, without a recent entry and without the notice.
    if (!SaveObjectsFile(fileName, objects, DescriptionFromMemo(dialog.Description()), options)) {
        return;
    }
    AddRecentFile(fileName);
    ShowProtectedDataNotice(/*afterSave=*/true);
}

// Export needs a file format that can take the whole selection and no protected data anywhere in
// it. One protected object among ten refuses all ten.
bool TKLVMainForm::CanExportObjectsData(const std::vector<TComPtr<IInterface>> &objects) const
{
    if (!DataFileFormats().CanSaveObjectData(objects)) {
        return false;
    }
    return std::none_of(objects.begin(), objects.end(), [](const TComPtr<IInterface> &object) {
        // Data can sit in the object itself or in the outputs of either container interface, so
        // all three are asked. Query gives null for an interface the object lacks, and that counts
        // as unprotected.
        return HoldsProtectedData(Query<ISource>(object.Get()).Get())
               || AnyOutputProtected<ISourceContainer>(object.Get())
               || AnyOutputProtected<IMIMO>(object.Get());
    });
}

} // namespace kelvara
