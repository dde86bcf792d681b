/*
 * Keeps a combo box and a list of named schemes in step, and turns the user's choice, save and
 * delete into operations on that list. The list is the master: after it changes, the combo box is
 * rebuilt silently from it, and where the selection has moved the selection handler is called by
 * hand. Subclasses hook in behind that handler and after a load.
 */
#include "ui/settings/ui/TSchemesFrame.h"

#include "platform/rtl/TMemIniFile.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TEditForm.h"
#include "ui/settings/ui/SchemeControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kelvara {

TSchemesFrame::TSchemesFrame(QWidget *owner,
                             const QString &name,
                             std::int32_t helpContext,
                             const ISchemeKind &kind)
    : TSettingsFrame(owner, name, helpContext)
    , FSchemes(kind)
{
    QWidget *page = Page();
    auto *layout = new QVBoxLayout(page);
    FContent = new QVBoxLayout();
    layout->addLayout(FContent, 1);
    pnlBottom = new QWidget(page);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    layout->addWidget(pnlBottom);
    FBottomGrid = new QGridLayout(pnlBottom);
    FBottomGrid->setContentsMargins(0, 0, 0, 0);
    const TSchemeControls controls = MakeSchemeControls(pnlBottom);
    lblScheme = controls.Label;
    cbSchemes = controls.Schemes;
    btDelete = controls.Delete;
    btSaveAs = controls.SaveAs;
    FBottomGrid->addWidget(lblScheme, 0, 0);
    FBottomGrid->addWidget(cbSchemes, 0, 1);
    FBottomGrid->addWidget(btDelete, 0, 2);
    FBottomGrid->addWidget(btSaveAs, 0, 3);
    FBottomGrid->setColumnStretch(1, 1);
    ConnectSchemeControls(controls, page, *this);
}

TSchemesFrame::~TSchemesFrame() = default;

void TSchemesFrame::showEvent(QShowEvent *event)
{
    FHasBeenShown = true;
    TSettingsFrame::showEvent(event);
}

void TSchemesFrame::ShowSchemes()
{
    // clear() and the first addItem() change the current index by themselves. Unblocked, those
    // signals could put a half-filled combo box's index into the list before the real selection is
    // restored.
    const QSignalBlocker blocker(cbSchemes);
    cbSchemes->clear();
    for (const WideString &name : FSchemes.Names()) {
        cbSchemes->addItem(ToQString(name));
    }
    cbSchemes->setCurrentIndex(FSchemes.ItemIndex());
    btDelete->setEnabled(FSchemes.CanDelete());
}

void TSchemesFrame::cbSchemesChange()
{
    FSchemes.SetItemIndex(cbSchemes->currentIndex());
    btDelete->setEnabled(FSchemes.CanDelete());
    SchemeSelected();
}

// Without an ini the list loads from an empty one. The selection handler is called explicitly
// because ShowSchemes is silent. The flags come after it, so that whatever a subclass does on
// selection cannot leave them wrong; SchemesLoaded comes last and may still change them. A reset
// leaves the page modified and ready to apply, a plain load neither.
void TSchemesFrame::DoLoad(TMemIniFile *ini)
{
    const TMemIniFile empty;
    FSchemes.Load(ini != nullptr ? *ini : empty);
    ShowSchemes();
    cbSchemesChange();
    SetCanApply(IsResetting());
    SetModified(IsResetting());
    SetValid(true);
    SchemesLoaded();
}

void TSchemesFrame::DoSave(TMemIniFile *ini)
{
    if (ini != nullptr) {
        FSchemes.Save(*ini, FHasBeenShown);
    }
    SetCanApply(false);
    SetModified(false);
}

WideString TSchemesFrame::ValidateSchemeName(const WideString &name)
{
    switch (FSchemes.CheckSchemeName(name)) {
    case TSchemeList::TNameCheck::ncRefused:
        return SchemeNameRefused();
    case TSchemeList::TNameCheck::ncAccepted:
        return {};
    // An existing name is neither refused nor accepted here; the user's answer below decides.
    case TSchemeList::TNameCheck::ncExistingScheme:
        break;
    }
    return ConfirmSchemeReplace(name);
}

void TSchemesFrame::btSaveAsClick()
{
    if (FSchemes.ItemIndex() < 0) {
        return;
    }
    // A working copy has no name of its own to offer, so the edit starts empty; otherwise the
    // selected name is suggested.
    WideString name =
        FSchemes.IsWorkingCopy(FSchemes.ItemIndex()) ? WideString() : FSchemes.SelectedName();
    if (!EditStringValue(SchemeSaveAsCaption(),
                         name,
                         TValidateEvent(this, &TSchemesFrame::ValidateSchemeName))) {
        return;
    }
    if (!FSchemes.SaveAs(name, IniFile)) {
        SetModified(true);
    }
    ShowSchemes();
}

void TSchemesFrame::btDeleteClick()
{
    const bool hasIni = IniFile != nullptr;
    if (!FSchemes.DeleteSelected(IniFile)) {
        return;
    }
    ShowSchemes();
    // Deleting moves the selection, and the page must show the newly selected scheme. Marking the
    // page modified follows, so that the handler cannot undo it.
    cbSchemesChange();
    if (!hasIni) {
        SetModified(true);
    }
}

} // namespace kelvara
