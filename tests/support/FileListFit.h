#pragma once

#include "support/DrawnTexts.h"
#include "support/WaitForEvents.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace kelvara::testing {

// The texts of a file dialog's folder and detail list that do not show whole: the folder the
// dialog is in, as its box draws it, every header section narrower than its title or than a
// row's text of its column needs (as the list's own delegate measures them), and every column
// that runs past the list's visible width; the folder and the columns past the list's width
// count only while the dialog, frame included, is narrower than its screen's available area.
// Waits first until the list shows at least `rows` rows of its folder, then lets the dialog's
// pending work run. Each offender is one line, "<column>: \"<text>\" needs <n> px, has <m> px".
// Main thread.
inline std::vector<std::string> CutFileListTexts(QFileDialog &dialog, int rows)
{
    auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (list == nullptr || !list->isVisible() || list->model() == nullptr) {
        return {"the dialog shows no detail list"};
    }
    const QAbstractItemModel &model = *list->model();
    if (!WaitFor([&] { return model.rowCount(list->rootIndex()) >= rows; })) {
        return {"the list shows " + std::to_string(model.rowCount(list->rootIndex())) + " rows"};
    }
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
    }
    std::vector<std::string> problems;
    // The dialog with its frame: the screen has no more room for it.
    const bool screenWide =
        dialog.screen() != nullptr
        && dialog.frameGeometry().width() >= dialog.screen()->availableGeometry().width();
    if (const auto *folder = dialog.findChild<const QComboBox *>(QStringLiteral("lookInCombo"))) {
        // Measured on the box as it paints: the folder drawn whole and unclipped.
        const TDrawnTexts drawn(*folder);
        const std::optional<int> missing = drawn.MissingWidthOf(folder->currentText());
        if ((!missing || *missing > 0) && !screenWide) {
            problems.push_back(
                "folder: \"" + folder->currentText().toStdString() + "\" shows as \""
                + drawn.Joined().toStdString() + "\""
                + (missing ? ", needs " + std::to_string(*missing) + " px more" : std::string()));
        }
    }
    const QHeaderView &header = *list->header();
    const auto problem = [&](int column, const QString &text, int needs, int has) {
        problems.push_back(model.headerData(column, Qt::Horizontal).toString().toStdString()
                           + ": \"" + text.toStdString() + "\" needs " + std::to_string(needs)
                           + " px, has " + std::to_string(has) + " px");
    };
    for (int column = 0; column < header.count(); ++column) {
        if (header.isSectionHidden(column)) {
            continue;
        }
        const int room = header.sectionSize(column);
        QStyleOptionHeader option;
        option.initFrom(&header);
        option.section = column;
        option.text = model.headerData(column, Qt::Horizontal).toString();
        option.fontMetrics = header.fontMetrics();
        const int title =
            header.style()
                ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header)
                .width();
        if (title > room) {
            problem(column, option.text, title, room);
        }
        const int right = header.sectionViewportPosition(column) + room;
        if (right > list->viewport()->width() && !screenWide) {
            problem(column, option.text, right, list->viewport()->width());
        }
        for (int row = 0; row < model.rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model.index(row, column, list->rootIndex());
            QStyleOptionViewItem item;
            item.initFrom(list);
            item.font = list->font();
            item.fontMetrics = list->fontMetrics();
            item.widget = list;
            item.rect = list->visualRect(index);
            const int iconSize =
                list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, list);
            item.decorationSize =
                list->iconSize().isValid() ? list->iconSize() : QSize(iconSize, iconSize);
            int needs = list->itemDelegateForIndex(index)->sizeHint(item, index).width();
            if (column == 0) {
                needs += list->indentation() * (list->rootIsDecorated() ? 1 : 0);
            }
            if (needs > room) {
                problem(column, index.data().toString(), needs, room);
            }
        }
    }
    return problems;
}

} // namespace kelvara::testing
