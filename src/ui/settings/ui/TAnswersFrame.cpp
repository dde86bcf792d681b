/*
 * Shows the remembered answers as rows of a tree and collects the keys of those the user removes.
 * DoLoad fills FAnswerSection and the tree together, and from then on line i of the vector belongs
 * to row i of the tree. btRemoveClick takes a row out of both and puts its key into FRemovedKeys,
 * and DoSave turns these keys into deletions in the ini. Until then the stored answers are
 * untouched.
 */
#include "ui/settings/ui/TAnswersFrame.h"

#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "ui/base/QtTexts.h"
#include "ui/base/VectorPictures.h"
#include "ui/settings/AnswerLines.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPixmap>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kelvara {

namespace {

constexpr int CheckColumn = 0;
constexpr int QuestionColumn = 1;
constexpr int AnswerColumn = 2;
constexpr int AnswerButtonsWidth = 40;
constexpr int QuestionColumnWidth = 240;
constexpr int CheckColumnWidth = 24;

} // namespace

TAnswersFrame::TAnswersFrame(QWidget *owner)
    : TSettingsFrame(owner, QStringLiteral("TAnswersFrame"), /*helpContext=*/787)
{
    QWidget *page = Page();
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    AnswerTree = new QTreeWidget(page);
    AnswerTree->setObjectName(QStringLiteral("AnswerTree"));
    AnswerTree->setRootIsDecorated(false);
    // Rows differ in height with the number of question lines; with uniform heights the tree would
    // give them all the same one.
    AnswerTree->setUniformRowHeights(false);
    AnswerTree->setColumnCount(3);
    AnswerTree->setHeaderLabels(
        {QString(), ToQString(UITexts.GetItem(0x1002D2)), ToQString(UITexts.GetItem(0x1002D3))});
    AnswerTree->setStyleSheet(
        QStringLiteral("QTreeView::item { border-bottom: 1px solid palette(midlight); }"));
    QHeaderView *header = AnswerTree->header();
    header->setStretchLastSection(false);
    // A header emits sectionClicked only for clickable sections, and ticking all rows depends on
    // that signal.
    header->setSectionsClickable(true);
    header->setSectionResizeMode(CheckColumn, QHeaderView::Fixed);
    AnswerTree->setColumnWidth(CheckColumn, CheckColumnWidth);
    AnswerTree->setColumnWidth(QuestionColumn, QuestionColumnWidth);
    header->setSectionResizeMode(QuestionColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(AnswerColumn, QHeaderView::ResizeToContents);
    // DoLoad multiplies this by the line count: a font height of 15 gives 19, so a question of
    // three lines gets a row of 57 pixels.
    FDefaultRowHeight = AnswerTree->fontMetrics().height() + 4;
    layout->addWidget(AnswerTree, 1);

    pnlButtons = new QWidget(page);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedWidth(AnswerButtonsWidth);
    auto *buttons = new QVBoxLayout(pnlButtons);
    buttons->setContentsMargins(4, 0, 4, 0);
    btRemove = new QToolButton(pnlButtons);
    btRemove->setObjectName(QStringLiteral("btRemove"));
    btRemove->setAutoRaise(true);
    btRemove->setIcon(QPixmap::fromImage(LoadVectorPicture("NOTIFICATION_CLOSE")));
    btRemove->setIconSize(QSize(24, 24));
    btRemove->setToolTip(ToQString(UITexts.GetItem(0x1000D2)));
    buttons->addWidget(btRemove);
    buttons->addStretch(1);
    layout->addWidget(pnlButtons);

    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        AnswerTreeHeaderClick(column);
    });
    connect(btRemove, &QToolButton::clicked, this, [this] { btRemoveClick(); });
}

void TAnswersFrame::DoLoad(TMemIniFile *ini)
{
    // Without an ini the page is empty. Loading also drops removals not saved yet, since their
    // rows come back with the fresh lines.
    FAnswerSection = ini ? ReadAnswerLines(*ini) : std::vector<WideString>{};
    FRemovedKeys.clear();
    AnswerTree->clear();
    for (const WideString &line : FAnswerSection) {
        const TAnswerRow row = DecodeAnswerLine(line);
        // Rows are appended in the order of the lines. Sorting or filtering the tree would break
        // the shared index that btRemoveClick relies on.
        auto *item = new QTreeWidgetItem(AnswerTree);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(CheckColumn, Qt::Unchecked);
        item->setText(
            QuestionColumn,
            ToQString(row.Question).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        item->setText(AnswerColumn, ToQString(row.Answer));
        // A row is as high as its tallest column, so a hint on the check column is enough to make
        // room for the whole question.
        item->setSizeHint(CheckColumn, QSize(CheckColumnWidth, row.LineCount * FDefaultRowHeight));
    }
}

void TAnswersFrame::DoSave(TMemIniFile *ini)
{
    if (!ini) {
        return;
    }
    // Only what the user removed goes: an answer remembered while the window was open is
    // not among the lines loaded and must stay.
    for (const WideString &key : FRemovedKeys) {
        ini->DeleteKey(AnswersSection, key);
    }
    // A second save must not delete a key again, because the same question may have been answered
    // and remembered anew in between.
    FRemovedKeys.clear();
}

void TAnswersFrame::AnswerTreeHeaderClick(int column)
{
    if (column != CheckColumn) {
        return;
    }
    bool anyChecked = false;
    for (int i = 0; i < AnswerTree->topLevelItemCount(); ++i) {
        anyChecked =
            anyChecked || AnswerTree->topLevelItem(i)->checkState(CheckColumn) == Qt::Checked;
    }
    // With one of three rows ticked, the first click unticks it and the second ticks all three.
    const Qt::CheckState state = anyChecked ? Qt::Unchecked : Qt::Checked;
    for (int i = 0; i < AnswerTree->topLevelItemCount(); ++i) {
        AnswerTree->topLevelItem(i)->setCheckState(CheckColumn, state);
    }
}

void TAnswersFrame::btRemoveClick()
{
    // From the end, so that the row and line indexes stay in step.
    for (int i = AnswerTree->topLevelItemCount() - 1; i >= 0; --i) {
        if (AnswerTree->topLevelItem(i)->checkState(CheckColumn) != Qt::Checked) {
            continue;
        }
        const auto line = FAnswerSection.begin() + i;
        // The key is taken before the erase, which invalidates the iterator and destroys the line.
        FRemovedKeys.push_back(AnswerLineKey(*line));
        FAnswerSection.erase(line);
        // takeTopLevelItem hands the item over to the caller, so it has to be deleted here. With
        // rows 1 and 3 ticked, row 3 goes first and row 1 still has index 1 in both the tree and
        // the vector.
        delete AnswerTree->takeTopLevelItem(i);
    }
}

} // namespace kelvara
