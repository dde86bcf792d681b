#include "ui/settings/ui/TSchemesFrame.h"

#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TextFormat.h"
#include "platform/rtl/Variant.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TEditForm.h"
#include "ui/base/UserCommands.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>

namespace kelvara {

namespace {

constexpr std::uint32_t SchemeTextID = 0x1001E0;
constexpr std::uint32_t SaveAsTextID = 0x1001E3;
constexpr std::uint32_t DeleteTextID = 0x1000D2;
constexpr std::uint32_t NameRefusedTextID = 0x10028D;
constexpr std::uint32_t SchemeExistsTextID = 0x100162;
constexpr std::uint32_t ReplaceSchemeTextID = 0x1002F0;

} // namespace

TSchemesFrame::TSchemesFrame(QWidget *owner, const ISchemeKind &kind)
    : TSettingsFrame(owner)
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
    lblScheme = new QLabel(ToQString(UITexts.GetItem(SchemeTextID) + u":"), pnlBottom);
    lblScheme->setObjectName(QStringLiteral("lblScheme"));
    cbSchemes = new QComboBox(pnlBottom);
    cbSchemes->setObjectName(QStringLiteral("cbSchemes"));
    lblScheme->setBuddy(cbSchemes);
    btDelete = new QPushButton(ToQString(UITexts.GetItem(DeleteTextID)), pnlBottom);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btSaveAs = new QPushButton(ToQString(UITexts.GetItem(SaveAsTextID) + u"..."), pnlBottom);
    btSaveAs->setObjectName(QStringLiteral("btSaveAs"));
    FBottomGrid->addWidget(lblScheme, 0, 0);
    FBottomGrid->addWidget(cbSchemes, 0, 1);
    FBottomGrid->addWidget(btDelete, 0, 2);
    FBottomGrid->addWidget(btSaveAs, 0, 3);
    FBottomGrid->setColumnStretch(1, 1);

    QObject::connect(cbSchemes, &QComboBox::currentIndexChanged, page, [this] {
        RunUserCommand([this] { cbSchemesChange(); });
    });
    QObject::connect(btSaveAs, &QPushButton::clicked, page, [this] {
        RunUserCommand([this] { btSaveAsClick(); });
    });
    QObject::connect(btDelete, &QPushButton::clicked, page, [this] {
        RunUserCommand([this] { btDeleteClick(); });
    });
}

TSchemesFrame::~TSchemesFrame() = default;

void TSchemesFrame::showEvent(QShowEvent *event)
{
    FHasBeenShown = true;
    TSettingsFrame::showEvent(event);
}

void TSchemesFrame::ShowSchemes()
{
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
        return UITexts.GetItem(NameRefusedTextID);
    case TSchemeList::TNameCheck::ncAccepted:
        return {};
    case TSchemeList::TNameCheck::ncExistingScheme:
        break;
    }
    const std::array<std::uint32_t, 2> ids{SchemeExistsTextID, ReplaceSchemeTextID};
    const std::array<Variant, 1> args{Variant(name)};
    if (MessageDlgRemembered(ids,
                             TMsgDlgType::mtConfirmation,
                             {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo},
                             0,
                             args,
                             /*permanent=*/true,
                             /*temporary=*/false,
                             u"\r\n")
        == mrYes) {
        return {};
    }
    return WideFormat(UITexts.GetItem(SchemeExistsTextID), {Variant(name)});
}

bool TSchemesFrame::EditSchemeName(WideString &name)
{
    TEditForm form;
    form.Caption = UITexts.GetItem(SaveAsTextID);
    form.EditText = name;
    form.OnValidate = TValidateEvent(this, &TSchemesFrame::ValidateSchemeName);
    if (form.ShowModal() != mrOk) {
        return false;
    }
    name = form.EditText;
    return true;
}

void TSchemesFrame::btSaveAsClick()
{
    if (FSchemes.ItemIndex() < 0) {
        return;
    }
    WideString name =
        FSchemes.IsWorkingCopy(FSchemes.ItemIndex()) ? WideString() : FSchemes.SelectedName();
    if (!EditSchemeName(name)) {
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
    cbSchemesChange();
    if (!hasIni) {
        SetModified(true);
    }
}

} // namespace kelvara
