/*
 * Builds an edit with a browse button beside it and returns both, leaving the caller to connect
 * the button.
 */
#include "ui/settings/ui/BrowseRow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kelvara {

std::pair<QLineEdit *, QToolButton *>
AddBrowseRow(QBoxLayout &layout, QWidget &parent, const QString &editName)
{
    auto *row = new QHBoxLayout;
    auto *edit = new QLineEdit(&parent);
    edit->setObjectName(editName);
    auto *browse = new QToolButton(&parent);
    // The name is the same in every row, so use the returned pointer to tell buttons apart.
    browse->setObjectName(QStringLiteral("btSelectFolder"));
    browse->setText(QStringLiteral("..."));
    row->addWidget(edit, 1);
    row->addWidget(browse);
    layout.addLayout(row);
    return {edit, browse};
}

} // namespace kelvara
