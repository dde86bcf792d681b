#pragma once

#include "platform/rtl/WideString.h"
#include "ui/base/TSettingsFrame.h"
#include "ui/settings/TSchemeList.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kelvara {

// The base of the settings pages that edit named schemes: the scheme selector with Delete
// and Save as at the bottom (pnlBottom), over a list of the kind's schemes (Schemes(),
// whose names, presets and sections the page sets in its constructor). The combo box shows
// the list's names in its order and its selection. Save as and Delete change the page's
// ini at once (Cancel does not undo them); without an ini they mark the page modified.
// Subclasses put their controls into Content() and react to a new selection in
// SchemeSelected. Main thread.
class TSchemesFrame : public TSettingsFrame
{
public:
    // `kind` is borrowed and must outlive the page.
    TSchemesFrame(QWidget *owner,
                  const QString &name,
                  std::int32_t helpContext,
                  const ISchemeKind &kind);
    ~TSchemesFrame() override;

    TSchemeList &Schemes() noexcept { return FSchemes; }
    const TSchemeList &Schemes() const noexcept { return FSchemes; }

    // The error text for a Save as name, empty when it may be used: a refused name gives
    // text 0x10028D; the name of an existing user scheme asks whether to replace it (the
    // answer may be kept in [Answers]) and gives text 0x100162 unless the user agrees.
    virtual WideString ValidateSchemeName(const WideString &name);

    // The control handlers.
    void cbSchemesChange();
    void btSaveAsClick();
    void btDeleteClick();

    QWidget *pnlBottom = nullptr;
    QLabel *lblScheme = nullptr;
    QComboBox *cbSchemes = nullptr;
    QPushButton *btDelete = nullptr;
    QPushButton *btSaveAs = nullptr;

protected:
    // The area above pnlBottom for the page's own controls.
    QVBoxLayout &Content() const noexcept { return *FContent; }
    QGridLayout &BottomGrid() const noexcept { return *FBottomGrid; }
    // True once the page has been shown: saving then writes every scheme of the list,
    // before only the selected one.
    bool HasBeenShown() const noexcept { return FHasBeenShown; }

    void DoLoad(TMemIniFile *ini) override;
    void DoSave(TMemIniFile *ini) override;
    void showEvent(QShowEvent *event) override;

    // The subclass's part of the selection handler.
    virtual void SchemeSelected() {}
    // After a load, with the list loaded and the selection handler run.
    virtual void SchemesLoaded() {}
    // The combo box again from the list, without running the selection handler.
    void ShowSchemes();

private:
    TSchemeList FSchemes;
    QVBoxLayout *FContent = nullptr;
    QGridLayout *FBottomGrid = nullptr;
    bool FHasBeenShown = false;
};

} // namespace kelvara
