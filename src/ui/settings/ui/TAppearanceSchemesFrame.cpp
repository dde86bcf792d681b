/*
 * Edits schemes made of many separate properties, one property at a time, using the row chosen in
 * the item box as the key. A selected scheme goes through SchemeSelected into the preview object
 * and then into the colour button or check box. A user's choice goes back through EditItem, which
 * obtains an editable scheme before the subclass's setter runs. The item table, the rows of the
 * box and the subclass's getters and setters must therefore agree on one order. SchemesLoaded
 * keeps a copy of the loaded scheme, which Cancel writes back and applies.
 */
#include "ui/settings/ui/TAppearanceSchemesFrame.h"

#include "common/TextTable.h"
#include "ui/base/QtColors.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/UserCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>

namespace kelvara {

namespace {

constexpr std::uint32_t ItemTextID = 0x1001E1;
constexpr std::uint32_t MoreColorsTextID = 0x1001E5;
constexpr int VisibleItemRows = 15;

} // namespace

TAppearanceSchemesFrame::TAppearanceSchemesFrame(QWidget *owner,
                                                 const QString &name,
                                                 std::int32_t helpContext,
                                                 std::span<const TSchemeItem> items,
                                                 TSchemeClass schemeClass)
    // The scheme list only keeps a reference to the kind, which is made next; the list first
    // uses it when the page loads.
    : TSchemesFrame(owner, name, helpContext, FKind)
    , FKind([schemeClass] { return schemeClass(); },
            [this](TAssignableComponent &scheme, std::u16string_view name) {
                // A virtual call, so it reaches the subclass's presets only once the subclass is
                // constructed; a preset loaded earlier would get the empty base version.
                LoadPreset(scheme, name);
            })
    , FSchemeClass(schemeClass)
    , FSchemeItems(items.begin(), items.end())
{
    lblItem = new QLabel(ToQString(UITexts.GetItem(ItemTextID) + u":"), pnlBottom);
    lblItem->setObjectName(QStringLiteral("lblItem"));
    cbItems = new QComboBox(pnlBottom);
    cbItems->setObjectName(QStringLiteral("cbItems"));
    cbItems->setMaxVisibleItems(VisibleItemRows);
    lblItem->setBuddy(cbItems);
    FColorBtn = new QPushButton(pnlBottom);
    FColorBtn->setObjectName(QStringLiteral("FColorBtn"));
    FColorBtn->setToolTip(ToQString(UITexts.GetItem(MoreColorsTextID)));
    FCheckBox = new QCheckBox(pnlBottom);
    FCheckBox->setObjectName(QStringLiteral("FCheckBox"));
    FCheckBox->hide();
    // Must name the control that is really shown: the button and the check box share one grid
    // cell, and cbItemsChange compares against this pointer to decide whether to swap them.
    FVisibleModifyControl = FColorBtn;
    // The item row below the scheme row; the button stands where Save as stands.
    BottomGrid().addWidget(lblItem, 1, 0);
    BottomGrid().addWidget(cbItems, 1, 1, 1, 2);
    BottomGrid().addWidget(FColorBtn, 1, 3);
    BottomGrid().addWidget(FCheckBox, 1, 3);
    // One row per table entry, in table order, so the current index of the box indexes
    // FSchemeItems directly.
    for (const TSchemeItem &item : FSchemeItems) {
        cbItems->addItem(ToQString(UITexts.GetItem(item.dwJXID)));
    }
    // Done before the signal is connected; otherwise the handler could run inside this
    // constructor, where GetItemColor and GetItemBool still resolve to the base versions.
    cbItems->setCurrentIndex(FSchemeItems.empty() ? -1 : 0);

    QObject::connect(cbItems, &QComboBox::currentIndexChanged, Page(), [this] {
        RunUserCommand([this] { cbItemsChange(); });
    });
    QObject::connect(FColorBtn, &QPushButton::clicked, Page(), [this] {
        RunUserCommand([this] {
            TColor color = FShownColor;
            if (Dialogs().SelectColor(color)) {
                ItemColorPicked(color);
            }
        });
    });
    // Uses clicked rather than toggled, because setChecked in cbItemsChange must not count as an
    // edit by the user.
    QObject::connect(FCheckBox, &QCheckBox::clicked, Page(), [this](bool checked) {
        RunUserCommand([this, checked] { ItemBoolClicked(checked); });
    });
}

TAppearanceSchemesFrame::~TAppearanceSchemesFrame() = default;

TAssignableComponent *TAppearanceSchemesFrame::CurrentScheme() const
{
    TSchemeObject *scheme = Schemes().CurrentScheme();
    return scheme != nullptr ? &SchemeComponent(*scheme) : nullptr;
}

void TAppearanceSchemesFrame::LoadPreset(TAssignableComponent &, std::u16string_view) {}

void TAppearanceSchemesFrame::SchemeChanged(TAssignableComponent &scheme)
{
    if (FComponentSettings != nullptr) {
        FComponentSettings->Assign(scheme);
    }
    SetModified(true);
}

TColor TAppearanceSchemesFrame::GetItemColor(std::int32_t)
{
    return 0;
}

void TAppearanceSchemesFrame::SetItemColor(std::int32_t, TColor) {}

bool TAppearanceSchemesFrame::GetItemBool(std::int32_t)
{
    return false;
}

void TAppearanceSchemesFrame::SetItemBool(std::int32_t, bool) {}

void TAppearanceSchemesFrame::SchemeSelected()
{
    // The preview is updated before the item control; with no scheme selected, both steps leave
    // things as they are.
    if (TAssignableComponent *scheme = CurrentScheme()) {
        SchemeChanged(*scheme);
    }
    cbItemsChange();
}

void TAppearanceSchemesFrame::ShowItemColor(TColor color)
{
    // Remembered because the colour dialog starts from this value at the next click.
    FShownColor = color;
    QPixmap swatch(24, 12);
    swatch.fill(ToQColor(color));
    FColorBtn->setIcon(QIcon(swatch));
    FColorBtn->setIconSize(swatch.size());
}

void TAppearanceSchemesFrame::cbItemsChange()
{
    const std::int32_t item = cbItems->currentIndex();
    if (item < 0 || item >= static_cast<std::int32_t>(FSchemeItems.size())
        || CurrentScheme() == nullptr) {
        return;
    }
    // Both blockers last to the end of the method, so showing a value cannot be taken for a change
    // of it.
    const QSignalBlocker colorBlocker(FColorBtn);
    const QSignalBlocker checkBlocker(FCheckBox);
    QWidget *show = FVisibleModifyControl;
    switch (FSchemeItems[static_cast<std::size_t>(item)].ItemType) {
    case TItemType::itColor:
        ShowItemColor(GetItemColor(item));
        show = FColorBtn;
        break;
    case TItemType::itBoolean:
        FCheckBox->setChecked(GetItemBool(item));
        show = FCheckBox;
        break;
    }
    // The old control is hidden before the new one appears, since both occupy the same cell. Two
    // colour items in a row need no swap, only the new swatch.
    if (show != FVisibleModifyControl) {
        FVisibleModifyControl->hide();
        show->show();
        FVisibleModifyControl = show;
    }
}

void TAppearanceSchemesFrame::EditItem(const std::function<void(std::int32_t item)> &edit)
{
    const std::int32_t item = cbItems->currentIndex();
    if (item < 0 || Schemes().CurrentScheme() == nullptr) {
        return;
    }
    // This must come before the edit: taking an editable scheme can move the selection from a
    // preset to the working copy, and the setters write to whichever scheme is selected. The item
    // index was read beforehand and stays the same throughout.
    TAssignableComponent &scheme = SchemeComponent(Schemes().GetEditableScheme());
    ShowSchemes();
    edit(item);
    SchemeChanged(scheme);
}

void TAppearanceSchemesFrame::ItemColorPicked(TColor color)
{
    EditItem([this, color](std::int32_t item) {
        SetItemColor(item, color);
        ShowItemColor(color);
    });
}

void TAppearanceSchemesFrame::ItemBoolClicked(bool value)
{
    // Nothing is redrawn here, unlike for a colour, because the check box already shows the
    // clicked value.
    EditItem([this, value](std::int32_t item) { SetItemBool(item, value); });
}

void TAppearanceSchemesFrame::SchemesLoaded()
{
    TAssignableComponent *current = CurrentScheme();
    if (IsResetting() || current == nullptr) {
        return;
    }
    // Made on the first load and reused afterwards. It is a separate object, so later edits of the
    // selected scheme do not reach it; a reset returns above and keeps the earlier copy.
    if (!FOriginalScheme) {
        FOriginalScheme = FSchemeClass();
    }
    FOriginalScheme->Assign(*current);
}

void TAppearanceSchemesFrame::Apply()
{
    if (const TAssignableComponent *scheme = CurrentScheme()) {
        ApplyScheme(*scheme);
    }
    TSchemesFrame::Apply();
}

void TAppearanceSchemesFrame::Cancel()
{
    TSchemesFrame::Cancel();
    SetModified(false);
    TAssignableComponent *current = CurrentScheme();
    // Before any scheme has been loaded there is no copy to restore, and the steps above are all
    // that happens.
    if (FOriginalScheme && current != nullptr) {
        current->Assign(*FOriginalScheme);
        SchemeChanged(*current);
        Apply();
    }
}

} // namespace kelvara
