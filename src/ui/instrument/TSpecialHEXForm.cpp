/*
 * Shows a tree of special functions with OK and Cancel buttons and keeps the identifier of the
 * chosen function. The constructor reads the current function, then sizes the form, loads the
 * pictures and fills the tree. From then on each selection change passes through SelectionChanged,
 * which either takes over a top-level node or puts the former selection back. Without an
 * instrument the tree stays empty and the identifier is 0.
 */
#include "ui/instrument/TSpecialHEXForm.h"

#include "common/TextTable.h"
#include "instruments/SpecialFunctionTree.h"
#include "instruments/settings/ISpecialHW.h"
#include "platform/gui/Pictures.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"
#include "ui/base/TDialogProvider.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/VectorPictures.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <vector>

namespace kelvara {

namespace {

constexpr int HEXFormBottomHeight = 37;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
// The key colour of the pictures, made transparent.
constexpr TColor PictureKeyColor = 0xFF00FF;

QImage Picture(const char *name)
{
    // The picture is drawn on a background of the key colour, which is then made transparent.
    return ImageWithKeyTransparent(
        RenderVectorImage(LoadEMFResource(name), 16, 16, PictureKeyColor));
}

} // namespace

TSpecialHEXForm::TSpecialHEXForm(QWidget *owner, ISpecialHW *special)
    : QDialog(owner,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowCloseButtonHint)
    , BottomPanel(new QWidget(this))
    , btOK(new QPushButton(BottomPanel))
    , btCancel(new QPushButton(BottomPanel))
    , HEXTree(new QTreeWidget(this))
    , Pictures(new TJxImageList(this))
    , FSpecial(special)
    , FSelectedHEXID(special ? CurrentSpecialFunction(*special) : 0)
{
    resize(300, 320);
    BottomPanel->setFixedHeight(HEXFormBottomHeight);
    for (QPushButton *button : {btOK, btCancel}) {
        button->setFixedSize(ButtonWidth, ButtonHeight);
        // Only the height is settled here, (37 - 25) / 2 = 6; FormResize sets the horizontal
        // position.
        button->move(button->x(), (HEXFormBottomHeight - ButtonHeight) / 2);
    }
    btOK->setDefault(true);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    HEXTree->setHeaderHidden(true);
    HEXTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    HEXTree->setSelectionMode(QAbstractItemView::SingleSelection);
    HEXTree->setIndentation(19);
    connect(HEXTree, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });

    FormCreate();
    FormResize();
    // The pictures must be loaded before the tree is built, because BuildTree takes each node's
    // icon from them.
    BuildPictures();
    BuildTree();
}

TSpecialHEXForm::~TSpecialHEXForm() = default;

TModalResult TSpecialHEXForm::ShowModal()
{
    return Dialogs().ShowSpecialHEXForm(*this);
}

void TSpecialHEXForm::FormCreate()
{
    const int frameWidth = frameGeometry().width() - width();
    // Leaves room for both buttons, 75 + 75 + 15 plus the frame, and for 30 pixels of tree above
    // the panel.
    setMinimumSize(btOK->width() + btCancel->width() + frameWidth + 15, HEXFormBottomHeight + 30);
    btOK->setText(UIText(JXID_OK));
    btCancel->setText(UIText(JXID_Cancel));
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect bounds = geometry();
        bounds.moveCenter(screen->availableGeometry().center());
        move(bounds.topLeft());
    }
}

void TSpecialHEXForm::FormResize()
{
    const int clientWidth = width();
    // The lower bound keeps the tree's height from going negative when the dialog is shorter than
    // the bottom panel.
    HEXTree->setGeometry(0, 0, clientWidth, std::max(height() - HEXFormBottomHeight, 0));
    BottomPanel->setGeometry(0, height() - HEXFormBottomHeight, clientWidth, HEXFormBottomHeight);
    // The buttons stand 2 pixels either side of the middle: at a width of 300, OK starts at 73 and
    // Cancel at 152.
    btOK->move(clientWidth / 2 - btOK->width() - 2, btOK->y());
    btCancel->move(clientWidth / 2 + 2, btCancel->y());
}

void TSpecialHEXForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

bool TSpecialHEXForm::HEXTreeChanging(QTreeWidgetItem *node) const
{
    // Nodes below the top level are all passed as level 1, whatever their depth. A null node is
    // refused.
    return node && SpecialFunctionNodeSelectable(node->parent() ? 1 : 0);
}

void TSpecialHEXForm::HEXTreeChange(QTreeWidgetItem *node)
{
    FSelectedNode = node;
    // BuildTree stores this number on level 0 nodes only, so HEXTreeChanging must have accepted
    // the node first.
    FSelectedHEXID = static_cast<std::uint16_t>(node->data(0, Qt::UserRole).toUInt());
}

void TSpecialHEXForm::BuildPictures()
{
    Pictures->AddImage(Picture("HEX"));
    const QImage setting = Picture("HEXFUNCTION");
    const std::int32_t count = FSpecial ? SpecialFunctionPictureCount(*FSpecial) : spfInstrument;
    // Adds the same picture once per index from spfSetting up to the count, so that a node's
    // Picture number can be used directly as the list index.
    for (std::int32_t i = spfSetting; i < count; ++i) {
        Pictures->AddImage(setting);
    }
}

void TSpecialHEXForm::BuildTree()
{
    if (!FSpecial) {
        return;
    }
    HEXTree->setUpdatesEnabled(false);
    std::vector<QTreeWidgetItem *> parents;
    QTreeWidgetItem *selected = nullptr;
    for (const TSpecialFunctionNode &node : BuildSpecialFunctionTree(*FSpecial, FSelectedHEXID)) {
        // `parents` is the path to the current node; cutting it to the node's level makes its last
        // item the parent. For levels 0, 1, 2, 1 the last node cuts the path from three items to
        // one and lands under the level 0 item. Nodes must come parent first, at most one level
        // deeper than the one before, or the path would be filled up with null pointers.
        parents.resize(static_cast<std::size_t>(node.Level));
        auto *item =
            parents.empty() ? new QTreeWidgetItem(HEXTree) : new QTreeWidgetItem(parents.back());
        item->setText(0, ToQString(node.Caption));
        item->setIcon(0, QIcon(QPixmap::fromImage(Pictures->Image(node.Picture))));
        if (node.Level == 0) {
            item->setData(0, Qt::UserRole, node.Data);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
        }
        if (node.Selected && !selected) {
            selected = item;
        }
        parents.push_back(item);
    }
    HEXTree->expandAll();
    if (selected) {
        // This fires itemSelectionChanged, connected in the constructor, so SelectionChanged
        // records the node as FSelectedNode.
        selected->setSelected(true);
        HEXTree->setCurrentItem(selected);
    }
    HEXTree->setUpdatesEnabled(true);
}

void TSpecialHEXForm::SelectionChanged()
{
    // clearSelection and setSelected below emit the same signal again; the flag keeps those nested
    // calls from being taken as user selections.
    if (FRestoring) {
        return;
    }
    const QList<QTreeWidgetItem *> items = HEXTree->selectedItems();
    QTreeWidgetItem *node = items.isEmpty() ? nullptr : items.front();
    // Also covers an empty selection while no function has been selected yet, as both are null.
    if (node == FSelectedNode) {
        return;
    }
    if (node && HEXTreeChanging(node)) {
        HEXTreeChange(node);
        return;
    }
    // Refused (or nothing selected): the last function node stays selected.
    FRestoring = true;
    HEXTree->clearSelection();
    if (FSelectedNode) {
        FSelectedNode->setSelected(true);
    }
    FRestoring = false;
}

} // namespace kelvara
