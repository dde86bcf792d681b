/*
 * Builds an editable combo box over a fixed list of icon sizes and puts a given size into it, so
 * that a size outside the list shows as text only.
 */
#include "ui/settings/ui/IconSizeBox.h"

#include <QComboBox>

#include <array>

namespace kelvara {

namespace {

constexpr std::array<std::int32_t, 7> ListedIconSizes{16, 24, 32, 48, 64, 80, 96};

} // namespace

QComboBox *NewIconSizeBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbIconSize"));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(15);
    for (const std::int32_t size : ListedIconSizes) {
        box->addItem(QString::number(size));
    }
    return box;
}

void ShowIconSize(QComboBox &box, std::int32_t size)
{
    const QString text = QString::number(size);
    const int entry = box.findText(text);
    if (entry >= 0) {
        box.setCurrentIndex(entry);
    }
    // For 40 no entry matches, so only the text changes and currentIndex() keeps its former value.
    box.setEditText(text);
}

} // namespace kelvara
