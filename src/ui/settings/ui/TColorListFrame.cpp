/*
 * Shows the colours of the selected scheme as list rows and turns the five button commands into
 * changes of its colour pool. Each command reads the selected row, asks for a colour if it needs
 * one, takes an editable pool through GetEditablePool, changes it and ends in ColorsEdited, which
 * rebuilds the rows and sets the page's state. Row numbers and pool indexes are the same thing, so
 * the rows must be rebuilt after every change of the pool. Apply hands the colours to the program
 * as a string, and Cancel uses the string kept at loading to restore them.
 */
#include "ui/settings/ui/TColorListFrame.h"

#include "common/ColorRoutines.h"
#include "common/TextTable.h"
#include "ui/base/QtColors.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/UserCommands.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace kelvara {

const TImageListInfo ImgSetColorListPNG{"ImgSetColorListPNG", {16, 24, 32, 96}, 5};

namespace {

constexpr std::int32_t RowPictureSize = 16;
constexpr std::int32_t ColorButtonsWidth = 40;

} // namespace

TColorListFrame::TColorListFrame(QWidget *owner,
                                 const QString &name,
                                 std::int32_t helpContext,
                                 const TColorListSubject &list)
    : TSchemesFrame(owner, name, helpContext, list.SchemeKind())
    , FList(list)
{
    SetUpColorSchemeList(Schemes(), list);

    auto *row = new QHBoxLayout();
    Content().addLayout(row, 1);
    lvColor = new QListWidget(Page());
    lvColor->setObjectName(QStringLiteral("lvColor"));
    lvColor->setIconSize(QSize(RowPictureSize, RowPictureSize));
    lvColor->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(lvColor, 1);
    pnlButtons = new QWidget(Page());
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedWidth(ColorButtonsWidth);
    row->addWidget(pnlButtons);

    // Has to be filled before the actions are created, because CreateListAction takes their icons
    // from it.
    FImageList16 = new TPNGImageList(this);
    FImageList16->SetSize(RowPictureSize, RowPictureSize);
    FImageList16->SetListID(ImgSetColorListPNG);
    // The second argument is the index in the picture list, whose order differs from that of the
    // buttons: Up is picture 3, Add is picture 0.
    actUp = CreateListAction(0x10021C, 3, &TColorListFrame::UpExecute);
    actDown = CreateListAction(0x10021D, 1, &TColorListFrame::DownExecute);
    actAdd = CreateListAction(0x100043, 0, &TColorListFrame::AddExecute);
    actEdit = CreateListAction(0x1000BC, 2, &TColorListFrame::EditExecute);
    actRemove = CreateListAction(0x1000D2, 4, &TColorListFrame::RemoveExecute);

    auto *buttons = new QVBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    const auto addButton = [&](TJXAction *action, const char *name) {
        auto *button = new QToolButton(pnlButtons);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true);
        // The button takes its icon, tool tip and enabled state from the action, so UpdateActions
        // needs to touch only the actions.
        button->setDefaultAction(action);
        buttons->addWidget(button, 0, Qt::AlignHCenter);
        return button;
    };
    spdbtnUp = addButton(actUp, "spdbtnUp");
    spdbtnDown = addButton(actDown, "spdbtnDown");
    spdbtnAdd = addButton(actAdd, "spdbtnAdd");
    spdbtnEdit = addButton(actEdit, "spdbtnEdit");
    spdbtnRemove = addButton(actRemove, "spdbtnRemove");
    buttons->addStretch(1);

    QObject::connect(lvColor, &QListWidget::currentRowChanged, Page(), [this] { UpdateActions(); });
    QObject::connect(lvColor, &QListWidget::itemDoubleClicked, Page(), [this] {
        RunUserCommand([this] { EditExecute(); });
    });
    UpdateActions();
}

TColorListFrame::~TColorListFrame() = default;

TJXAction *TColorListFrame::CreateListAction(std::uint32_t hintID,
                                             std::int32_t picture,
                                             void (TColorListFrame::*execute)())
{
    const WideString hint = UITexts.GetItem(hintID);
    TJXAction *action =
        CreateAction(*this, hint, QString(), [this, execute](TJXAction &) { (this->*execute)(); });
    action->setToolTip(ToQString(hint));
    action->setStatusTip(ToQString(hint));
    // A picture list with too few images leaves the action without an icon instead of reading past
    // its end.
    if (picture < FImageList16->Count()) {
        action->setIcon(QIcon(QPixmap::fromImage(FImageList16->Image(picture))));
    }
    return action;
}

WideString TColorListFrame::ColorCaption(std::int32_t row) const
{
    return Utf8ToWide(std::to_string(row));
}

QImage TColorListFrame::DrawColorImage(TColor color) const
{
    QImage image(RowPictureSize, RowPictureSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents; without this fill the corners outside the rounded
    // square would show them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(ToQColor(ScaleColor(color, 0.5)));
    painter.setBrush(ToQColor(color));
    // A rounded square from (0, 0) to (15, 15) whose corners are ellipses 6 pixels wide.
    painter.drawRoundedRect(QRectF(0.5, 0.5, RowPictureSize - 2, RowPictureSize - 2), 3, 3);
    return image;
}

TColorPool *TColorListFrame::SelectedPool() const
{
    TSchemeObject *scheme = Schemes().CurrentScheme();
    return scheme != nullptr ? &SchemePool(*scheme) : nullptr;
}

std::int32_t TColorListFrame::SelectedRow() const
{
    return lvColor->currentRow();
}

TColorPool &TColorListFrame::GetEditablePool()
{
    // Remembered to detect below whether taking the editable scheme moved the selection, as when a
    // preset gives way to the working copy.
    const std::int32_t before = Schemes().ItemIndex();
    TColorPool &pool = SchemePool(Schemes().GetEditableScheme(/*protectUserSchemes=*/false));
    // The scheme box is refilled only when the selection or the number of schemes changed; an edit
    // in place leaves it alone.
    if (Schemes().ItemIndex() != before || cbSchemes->count() != Schemes().Count()) {
        ShowSchemes();
    }
    return pool;
}

void TColorListFrame::ShowRows(std::int32_t selected)
{
    // Clearing and refilling would emit currentRowChanged along the way; the actions are updated
    // once at the end instead.
    const QSignalBlocker blocker(lvColor);
    lvColor->clear();
    if (const TColorPool *pool = SelectedPool()) {
        for (std::int32_t i = 0; i < pool->Count(); ++i) {
            auto *item = new QListWidgetItem(ToQString(ColorCaption(i)), lvColor);
            item->setIcon(QIcon(
                QPixmap::fromImage(DrawColorImage(pool->Colors()[static_cast<std::size_t>(i)]))));
        }
    }
    // An index outside the new list selects nothing: with 3 rows, 3 becomes -1.
    lvColor->setCurrentRow(selected >= 0 && selected < lvColor->count() ? selected : -1);
    UpdateActions();
}

void TColorListFrame::UpdateActions()
{
    const std::int32_t row = SelectedRow();
    const std::int32_t count = lvColor->count();
    // With 3 rows and row 2 selected, Up is enabled and Down is not, since 2 < 2 fails. Add needs
    // a scheme but no row, so an empty list can be filled again.
    actUp->SetEnabled(row > 0);
    actDown->SetEnabled(row >= 0 && row < count - 1);
    actAdd->SetEnabled(SelectedPool() != nullptr);
    actEdit->SetEnabled(row >= 0);
    actRemove->SetEnabled(row >= 0);
}

void TColorListFrame::ColorsEdited(std::int32_t selected)
{
    // Comes first because the row count read next decides whether the page is valid. Removing the
    // last colour leaves 0 rows and turns off both CanApply and Valid.
    ShowRows(selected);
    const bool hasRows = lvColor->count() > 0;
    SetModified(true);
    SetCanApply(hasRows);
    SetValid(hasRows);
}

void TColorListFrame::SchemeSelected()
{
    ShowRows(-1);
    SetCanApply(true);
    SetModified(true);
    // A stored scheme may hold no colour that could be read.
    SetValid(lvColor->count() > 0);
}

void TColorListFrame::SchemesLoaded()
{
    // Judged by the rows, not the pool, so the rows must already show the selected scheme when
    // this runs.
    SetValid(lvColor->count() > 0);
    if (!IsResetting()) {
        if (const TColorPool *pool = SelectedPool()) {
            // Text taken at loading, so later edits of the pool do not change it. A reset keeps
            // the earlier text, and Cancel still returns to that.
            FOriginalColors = pool->ColorsString();
        }
    }
}

void TColorListFrame::MoveRow(std::int32_t row, std::int32_t newRow)
{
    GetEditablePool().Move(row, newRow);
    ColorsEdited(newRow);
}

void TColorListFrame::UpExecute()
{
    const std::int32_t row = SelectedRow();
    if (row > 0) {
        MoveRow(row, row - 1);
    }
}

void TColorListFrame::DownExecute()
{
    const std::int32_t row = SelectedRow();
    if (row >= 0 && row < lvColor->count() - 1) {
        MoveRow(row, row + 1);
    }
}

void TColorListFrame::AddExecute()
{
    const std::int32_t row = SelectedRow();
    const TColorPool *selected = SelectedPool();
    if (selected == nullptr) {
        return;
    }
    // The dialog starts from the selected row's colour, or from 0 when no row is selected.
    TColor color = row >= 0 ? selected->Colors()[static_cast<std::size_t>(row)] : TColor{0};
    // Asked before GetEditablePool, so a cancelled dialog neither creates a working copy nor
    // changes the selection.
    if (!Dialogs().SelectColor(color)) {
        return;
    }
    // From here on use pool, not selected: the editable pool may belong to another scheme.
    TColorPool &pool = GetEditablePool();
    const TColor added[] = {color};
    pool.Add(added);
    std::int32_t newRow = -1;
    if (row >= 0) {
        // Right after the selected row.
        newRow = row + 1;
        // The new colour was appended, so it is moved up from the end. With 4 colours and row 1
        // selected, it lands at index 4 and moves to 2.
        pool.Move(pool.Count() - 1, newRow);
    }
    ColorsEdited(newRow);
}

std::int32_t TColorListFrame::SelectedColorRow() const
{
    const std::int32_t row = SelectedRow();
    const TColorPool *selected = SelectedPool();
    // Checks the pool as well as the list, because callers index the pool with the result.
    return row >= 0 && selected != nullptr && row < selected->Count() ? row : -1;
}

void TColorListFrame::EditExecute()
{
    const std::int32_t row = SelectedColorRow();
    if (row < 0) {
        return;
    }
    TColor color = SelectedPool()->Colors()[static_cast<std::size_t>(row)];
    if (!Dialogs().SelectColor(color)) {
        return;
    }
    // The row is still valid if a preset was selected, because the working copy starts with the
    // same colours.
    GetEditablePool().Replace(color, row);
    ColorsEdited(row);
}

void TColorListFrame::RemoveExecute()
{
    const std::int32_t row = SelectedColorRow();
    if (row < 0) {
        return;
    }
    TColorPool &pool = GetEditablePool();
    pool.Delete(row);
    // Keeps the selection in place, or on the new last row. Removing row 2 of 3 selects min(2, 1)
    // = 1; removing the only row gives min(0, -1) = -1, no selection.
    ColorsEdited(std::min(row, pool.Count() - 1));
}

void TColorListFrame::Apply()
{
    // An empty list is invalid and never reaches the program's pool.
    if (const TColorPool *pool = SelectedPool(); pool != nullptr && pool->Count() > 0) {
        FList.ProgramPool().SetColorsString(pool->ColorsString());
    }
    TSchemesFrame::Apply();
}

void TColorListFrame::Cancel()
{
    if (!FOriginalColors.empty()) {
        // Goes through the editable pool, so with a preset selected the old colours land in the
        // working copy and the preset stays as it is.
        GetEditablePool().SetColorsString(FOriginalColors);
        Apply();
    }
    TSchemesFrame::Cancel();
}

} // namespace kelvara
