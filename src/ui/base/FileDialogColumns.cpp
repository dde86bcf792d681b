#include "ui/base/FileDialogColumns.h"

#include "ui/base/FileListColumns.h"
#include "ui/base/TWindowsOnScreen.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <utility>
#include <vector>

namespace kelvara {

namespace {

// The gap a combo box leaves between an item's picture and its text.
constexpr int PictureGap = 4;

// Sets the columns after the events that change what they need; one refit for a burst of
// rows. Child of the dialog.
class TFileListColumnKeeper final : public QObject
{
public:
    explicit TFileListColumnKeeper(QFileDialog &dialog)
        : QObject(&dialog)
        , FDialog(&dialog)
    {
        FRefit.setSingleShot(true);
        FRefit.setInterval(0);
        connect(&FRefit, &QTimer::timeout, this, [this] { Refit(std::exchange(FWiden, false)); });
        dialog.installEventFilter(this);
        // Another folder or file type: new texts, perhaps no new rows.
        connect(
            &dialog, &QFileDialog::directoryEntered, this, [this] { Schedule(/*widen=*/true); });
        connect(&dialog, &QFileDialog::filterSelected, this, [this] { Schedule(/*widen=*/true); });
        if (QTreeView *list = List()) {
            list->header()->setStretchLastSection(false);
            list->viewport()->installEventFilter(this);
            if (QAbstractItemModel *model = list->model()) {
                const auto rows = [this] { Schedule(/*widen=*/true); };
                connect(model, &QAbstractItemModel::rowsInserted, this, rows);
                connect(model, &QAbstractItemModel::layoutChanged, this, rows);
                connect(model, &QAbstractItemModel::modelReset, this, rows);
                // Sizes, types and dates come in later; they set the columns again, but
                // only new rows widen the dialog.
                connect(model, &QAbstractItemModel::dataChanged, this, [this] {
                    Schedule(/*widen=*/false);
                });
            }
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == FDialog && event->type() == QEvent::Show) {
            Schedule(/*widen=*/true);
        } else if (event->type() == QEvent::Resize && !FRefit.isActive()) {
            // The user sizes the dialog: the columns follow, the dialog stays as it is.
            if (QTreeView *list = List(); list != nullptr && watched == list->viewport()) {
                Refit(/*widen=*/false);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeView *List() const
    {
        return FDialog ? FDialog->findChild<QTreeView *>(QStringLiteral("treeView")) : nullptr;
    }

    // How much wider the folder list must grow to show the whole folder the dialog is in.
    std::int32_t FolderMissingWidth() const
    {
        const auto *folder = FDialog->findChild<const QComboBox *>(QStringLiteral("lookInCombo"));
        return folder == nullptr ? 0 : ComboBoxMissingWidth(*folder);
    }

    void Schedule(bool widen)
    {
        FWiden = FWiden || widen;
        FRefit.start();
    }

    void Refit(bool widen)
    {
        QTreeView *list = List();
        if (list == nullptr || !list->isVisible()) {
            return;
        }
        QHeaderView &header = *list->header();
        std::vector<std::int32_t> needs(static_cast<std::size_t>(header.count()), 0);
        for (int column = 0; column < header.count(); ++column) {
            if (!header.isSectionHidden(column)) {
                // The tree's own measure of its rows, which it keeps protected.
                const QAbstractItemView &rows = *list;
                needs[static_cast<std::size_t>(column)] =
                    std::max(header.sectionSizeHint(column), rows.sizeHintForColumn(column));
            }
        }
        const TFileListFit fit = FitFileListColumns(needs, list->viewport()->width());
        for (int column = 0; column < header.count(); ++column) {
            if (!header.isSectionHidden(column)) {
                header.resizeSection(column, fit.Widths[static_cast<std::size_t>(column)]);
            }
        }
        const std::int32_t missing = std::max(fit.MissingWidth, FolderMissingWidth());
        if (widen && missing > 0) {
            // The room the screen leaves the dialog's client area beside its frame, the one
            // the dialog is likely to get while the window manager has not framed it yet.
            const QScreen *screen = FDialog->screen();
            const TFrameMargins frame = LikelyFrameMargins(*FDialog);
            const int width = WidenedDialogWidth(
                FDialog->width(),
                missing,
                screen != nullptr
                    ? std::max(screen->availableGeometry().width() - frame.Left - frame.Right, 1)
                    : 0);
            if (width > FDialog->width()) {
                ResizeWindowOnScreen(*FDialog, QSize(width, FDialog->height()));
            }
        }
    }

    // The dialog as a widget: the keeper goes while the dialog's widget part is torn down.
    QPointer<QWidget> FDialog;
    QTimer FRefit;
    // The coming refit may widen the dialog.
    bool FWiden = false;
};

} // namespace

void KeepFileListColumnsWhole(QFileDialog &dialog)
{
    new TFileListColumnKeeper(dialog);
}

std::int32_t ComboBoxMissingWidth(const QComboBox &combo)
{
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    const QRect field = combo.style()->subControlRect(
        QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    const int picture =
        combo.itemIcon(combo.currentIndex()).isNull() ? 0 : combo.iconSize().width() + PictureGap;
    return combo.fontMetrics().horizontalAdvance(combo.currentText()) + picture - field.width();
}

} // namespace kelvara
