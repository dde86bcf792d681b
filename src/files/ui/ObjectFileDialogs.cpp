/*
 * Loads one object from a file or saves it to one, using the object's file record first where that
 * is allowed. Loading then asks with the open dialog and follows one of three paths: the chunk
 * picked in the tree, a locked form that first needs its password, or the file as a whole. Saving
 * takes file name, chunk position, options and description from the record, lets the dialog
 * replace them when no usable name is there, and ends in one save call. A return of 0 means that
 * nothing was chosen; other results come from the load or save call or are ObjectNotLoaded.
 */
#include "files/ui/ObjectFileDialogs.h"

#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFTreeRules.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/ui/IFFFileDialogs.h"
#include "common/TextTable.h"
#include "files/objects/ObjectFiles.h"
#include "files/objects/TApplicationFiles.h"
#include "files/objects/TObjectFileInfo.h"
#include "ui/base/DialogTypes.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/SendMail.h"
#include "ui/settings/FileDialogEntries.h"

#include <memory>

namespace kelvara {

namespace {

// One bit of the save options. The check box of the save dialog sets or clears it and leaves the
// other bits as the record has them.
constexpr std::uint32_t NoMeasuredData = 0x1000;
constexpr std::uint32_t NoDataCheckTextID = 0x1001A0;
constexpr std::uint32_t DescriptionTextID = 0x1001A3;

QStringList NameFilters(const WideString &filter)
{
    // Qt keeps all filters in one string with ";;" between them. The split keeps their order, on
    // which the stored filter index depends.
    return ToQString(FileFilterToQtForm(filter)).split(QStringLiteral(";;"));
}

// The root forms of the files an object loads from: the forms it may pick (every second
// entry of its (group, type) pairs) and the desktops and object groups that hold them.
TChunkIDArray ObjectRootForms(const TChunkIDArray &selectionFilters)
{
    TChunkIDArray forms{TFourChars::FromText("DESK"), TFourChars::FromText("OBGP")};
    // Starts at 1 and steps by 2 to take the second of each pair: {g0, t0, g1, t1} adds t0 and t1.
    // A last entry without a partner is passed over.
    for (std::size_t i = 1; i < selectionFilters.size(); i += 2) {
        forms.push_back(selectionFilters[i]);
    }
    return forms;
}

} // namespace

std::uint32_t ExecuteLoadObjectDialog(IInterface *aObject, bool bReloadAllowed)
{
    TObjectFileInfo *info = nullptr;
    // The order of the tests matters: info is null until TryGetFor has found a record, and only
    // then may CanLoad be asked.
    if (bReloadAllowed && TCustomObjectAttachment::TryGetFor(aObject, info) && info->CanLoad()) {
        return LoadObjectFromFile(aObject, info->FileName(), info->ChunkPos(), 0);
    }
    const TComPtr<IIFFLoadSave> loader = Query<IIFFLoadSave>(aObject);
    if (!loader) {
        return ObjectNotLoaded;
    }
    TApplicationFiles &files = ApplicationFiles();
    files.SetCurrentType(TObjectType::otFunctionGenerator);
    auto dialog = std::make_unique<TIFFOpenDialog>();
    dialog->setNameFilters(NameFilters(files.OpenDialogFilter()));
    // As the dialog keeps them.
    const QStringList filters = dialog->nameFilters();
    const std::int32_t index = files.OpenDialogFilterIndex();
    // The stored index counts from 1 and the list from 0, so 1 selects filters.at(0). An index
    // outside the list leaves the dialog's own selection.
    if (index >= 1 && index <= filters.size()) {
        dialog->selectNameFilter(filters.at(index - 1));
    }
    dialog->setDefaultSuffix(ToQString(UITexts.GetItem(GeneratorFileExtensionTextID)));
    // A file cut short shows no tree: it is accepted so that it can be named as damaged.
    const TChunkIDArray rootForms = ObjectRootForms(files.IFFSelectionFilters());
    dialog->OnApproveFile = [&files, &rootForms](const WideString &fileName, bool &ok) {
        files.ApproveFile(fileName, ok);
        ok = ok || IsDamagedIFFFile(fileName, rootForms);
    };
    TIFFTree &tree = dialog->IFFTree();
    tree.SetTextSource(&TIFFInfo::TreeGetText);
    // A locked file shows its opaque form alone: picking it asks for its password on Open.
    TChunkIDArray selectionFilters = files.IFFSelectionFilters();
    selectionFilters.push_back(TFourChars::FromText("RIFF"));
    selectionFilters.push_back(TFourChars::FromText("ENCR"));
    tree.Rules().AddSelectionFilters(selectionFilters);
    tree.Rules().AddShowFilters(FileDialogShownEntries());
    tree.Rules().OnGetSelectable = [&files](TIFFStream *iff, PChunkItem chunk, bool &selectable) {
        files.GetChunkSelectable(iff, chunk, selectable);
    };
    if (!dialog->Execute()) {
        return 0;
    }
    // Stored counting from 1 again. A filter that is not found gives -1 + 1 = 0, which the range
    // test above skips at the next opening.
    files.SetOpenDialogFilterIndex(
        static_cast<std::int32_t>(filters.indexOf(dialog->selectedNameFilter())) + 1);
    const WideString fileName = dialog->FileName();
    if (dialog->FileType() == TFileType::ftIFF) {
        // No chunk or several chunks picked count as nothing chosen, with the same result as a
        // cancel.
        if (dialog->ChosenNodes.size() != 1) {
            return 0;
        }
        const TIFFTreeNode &node = *dialog->ChosenNodes.front();
        if (!IsLockedForm(node.Chunk)) {
            // The node and its stream are reached through the dialog, so the chunk is loaded while
            // the dialog still exists.
            return LoadObjectFromChunk(loader.Get(), node.IFF, node.Chunk, 0);
        }
        // The preview does not ask for passwords: the password is asked now, and the file
        // then loads as from its name. Without it the user is told that nothing loaded.
        dialog.reset();
        // The dialog is gone here, so node must no longer be used; fileName is a copy and stays
        // valid.
        if (!UnlockChunkFile(fileName)) {
            (void)MessageDlgW(
                LockedFileMessage(fileName), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            return ObjectNotLoaded;
        }
        return LoadObjectFromFile(aObject, fileName, 0, 0);
    }
    dialog.reset();
    // OnApproveFile let cut-short files through, so the same test with the same root forms has to
    // stop them here, before the load.
    if (IsDamagedIFFFile(fileName, rootForms)) {
        (void)MessageDlgW(
            DamagedFileMessage(fileName), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        return ObjectNotLoaded;
    }
    return LoadObjectFromFile(aObject, fileName, 0, 0);
}

std::uint32_t ExecuteSaveObjectDialog(IInterface *aObject, bool bSaveAs, bool bMail)
{
    const TComPtr<IIFFLoadSave> saver = Query<IIFFLoadSave>(aObject);
    if (!saver) {
        return ObjectNotLoaded;
    }
    const TObjectFileInfo &info = *TCustomObjectAttachment::GetFor<TObjectFileInfo>(aObject);
    WideString description = info.Description();
    std::uint32_t saveOptions = info.SaveOptions();
    WideString fileName;
    std::uint32_t chunkPos = 0;
    // A name taken here skips the dialog. The recorded chunk position goes only with the recorded
    // file; a file chosen in the dialog is saved with position 0.
    if (!bSaveAs && info.CanSave()) {
        fileName = info.FileName();
        chunkPos = info.ChunkPos();
    }
    if (fileName.empty()) {
        const WideString descriptionHint = UITexts.GetItem(DescriptionTextID);
        TCheckSaveDialog dialog;
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        dialog.SetCheckText(UITexts.GetItem(NoDataCheckTextID));
        dialog.SetChecked((saveOptions & NoMeasuredData) != 0);
        dialog.ShowDescription = true;
        dialog.SetDescription(description);
        dialog.SetDescriptionHint(descriptionHint);
        dialog.setNameFilters(NameFilters(FileFilterA));
        dialog.setDefaultSuffix(ToQString(UITexts.GetItem(GeneratorFileExtensionTextID)));
        if (!info.FileName().empty()) {
            dialog.selectFile(ToQString(info.FileName()));
        }
        if (dialog.Execute()) {
            fileName = dialog.FileName();
            description = dialog.Description();
            // The hint coming back as the text means that no description was entered, so the hint
            // itself is not saved as one.
            if (description == descriptionHint) {
                description.clear();
            }
            // From options 0x1003, a cleared box gives 0x0003; ticking it again gives 0x1003.
            saveOptions =
                dialog.Checked() ? (saveOptions | NoMeasuredData) : (saveOptions & ~NoMeasuredData);
        }
    }
    // Still no name means that the dialog was cancelled. The return comes before both the save and
    // the mail.
    if (fileName.empty()) {
        return 0;
    }
    const std::uint32_t result =
        SaveObjectToFile(saver.Get(), fileName, chunkPos, saveOptions, description);
    if (bMail) {
        // The mail program takes 8-bit text.
        SendMail(WideString(),
                 AnsiToWide(WideToAnsi(SavedFileMailNote(description))),
                 fileName,
                 {},
                 {},
                 {},
                 {});
    }
    return result;
}

} // namespace kelvara
