/*
 * Shows a list of items as a tree with check boxes and reads the ticks back. SetItems only stores
 * the items; UpdateTree turns them into nodes, so it has to follow before the nodes and
 * CheckStates agree. Items and nodes are matched purely by position. User clicks arrive through
 * itemChanged, where exclusive choices are enforced and OnChecked is fired, while FUpdating
 * silences that handler during changes made by the code.
 */
#include "ui/base/TObjectSelectTreeFrm.h"

#include "foundation/IJXObject.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJxImageList.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvara {

namespace {

constexpr int TreeBottomHeight = 40;
constexpr int ImageSize = 16;

// A partially checked box counts as not ticked.
bool IsChecked(const QTreeWidgetItem *node)
{
    return node->checkState(0) == Qt::Checked;
}

} // namespace

TObjectSelectTreeFrm::TObjectSelectTreeFrm(QWidget *owner)
    : QDialog(owner)
    , pnlBottom(new QWidget(this))
    , btOK(new QPushButton(pnlBottom))
    , btCancel(new QPushButton(pnlBottom))
    , vstObjects(new QTreeWidget(this))
{
    setWindowFlag(Qt::Tool);
    resize(383, 252);
    vstObjects->setHeaderHidden(true);
    vstObjects->setColumnCount(1);
    vstObjects->setIconSize(QSize(ImageSize, ImageSize));
    pnlBottom->setFixedHeight(TreeBottomHeight);
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Qt emits itemChanged for changes made by code as well, and for texts and icons, hence the
    // FUpdating test first.
    connect(vstObjects, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *node, int) {
        if (FUpdating) {
            return;
        }
        // Having children decides which rule applies, not the level: a node without any follows
        // FExclusiveObjects even at the top.
        const bool exclusive = node->childCount() > 0 ? FExclusiveGroups : FExclusiveObjects;
        if (exclusive && IsChecked(node)) {
            // Each setCheckState below would enter this handler again. With A ticked among A, B
            // and C, ticking B clears A silently, and OnChecked fires once, when the siblings are
            // already settled.
            FUpdating = true;
            QTreeWidgetItem *parent = node->parent();
            const int count = parent ? parent->childCount() : vstObjects->topLevelItemCount();
            for (int i = 0; i < count; ++i) {
                QTreeWidgetItem *sibling = parent ? parent->child(i) : vstObjects->topLevelItem(i);
                if (sibling != node) {
                    sibling->setCheckState(0, Qt::Unchecked);
                }
            }
            FUpdating = false;
        }
        if (OnChecked) {
            OnChecked(*this);
        }
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(vstObjects);
    layout->addWidget(pnlBottom);
}

void TObjectSelectTreeFrm::SetItems(std::vector<TSelectTreeNode> items)
{
    FItems = std::move(items);
}

void TObjectSelectTreeFrm::UpdateTree()
{
    // AddNode sets check states, texts and icons, which would otherwise reach OnChecked while the
    // tree is half built.
    FUpdating = true;
    vstObjects->setUpdatesEnabled(false);
    vstObjects->clear();
    for (const TSelectTreeNode &item : FItems) {
        AddNode(nullptr, item);
    }
    vstObjects->expandAll();
    vstObjects->setUpdatesEnabled(true);
    FUpdating = false;
}

void TObjectSelectTreeFrm::AddNode(QTreeWidgetItem *parent, const TSelectTreeNode &item)
{
    // The constructor appends the node to its parent, so nodes keep the order of the items, on
    // which CheckStates and Node depend.
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(vstObjects);
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
    node->setCheckState(0, Qt::Unchecked);
    // An item without an IJXObject still gets its node, only without text and picture, so the
    // positions after it do not shift.
    if (const TComPtr<IJXObject> object = Query<IJXObject>(item.Object.Get())) {
        node->setText(0, ToQString(object->GetName(0, {TNameFlag::nfAliasIfAvailable})));
        if (const std::int32_t image = object->GetImageIndex(); image >= 0) {
            node->setIcon(0, GlobalImageIcon(image, ImageSize));
        }
    }
    for (const TSelectTreeNode &child : item.Children) {
        AddNode(node, child);
    }
}

void TObjectSelectTreeFrm::SetAllChecked(bool checked)
{
    FUpdating = true;
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < vstObjects->topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = vstObjects->topLevelItem(i);
        top->setCheckState(0, state);
        for (int c = 0; c < top->childCount(); ++c) {
            top->child(c)->setCheckState(0, state);
        }
    }
    FUpdating = false;
    // Fired once for the whole run, after the last box is set, rather than once per node.
    if (OnChecked) {
        OnChecked(*this);
    }
}

std::vector<TSelectTreeNode> TObjectSelectTreeFrm::CheckStates() const
{
    // Starts from a copy, so objects and structure come from FItems and only Checked is
    // overwritten. An item with no node at its position comes back unticked.
    std::vector<TSelectTreeNode> roots = FItems;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const QTreeWidgetItem *top = vstObjects->topLevelItem(static_cast<int>(i));
        roots[i].Checked = top != nullptr && IsChecked(top);
        for (std::size_t c = 0; c < roots[i].Children.size(); ++c) {
            const QTreeWidgetItem *child = top ? top->child(static_cast<int>(c)) : nullptr;
            roots[i].Children[c].Checked = child != nullptr && IsChecked(child);
        }
    }
    return roots;
}

QTreeWidgetItem *TObjectSelectTreeFrm::Node(int i, int child) const
{
    QTreeWidgetItem *top = vstObjects->topLevelItem(i);
    // A negative child asks for the top node itself; an index out of range gives null, as Qt does
    // for both levels.
    return top == nullptr || child < 0 ? top : top->child(child);
}

void TObjectSelectTreeFrm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    PlaceButtons();
}

void TObjectSelectTreeFrm::PlaceButtons()
{
    // The buttons are in no layout, so they are placed by hand on each resize. With a bar 383 wide
    // the middle is 191: OK ends at 189 and Cancel starts at 193, leaving a gap of 4 pixels.
    const int middle = pnlBottom->width() / 2;
    const int top = (TreeBottomHeight - btOK->height()) / 2;
    btOK->move(middle - btOK->width() - 2, top);
    btCancel->move(middle + 2, top);
}

} // namespace kelvara
