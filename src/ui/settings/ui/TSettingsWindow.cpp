/*
 * Shows a tree of settings pages beside a stack of frames, and passes OK, Cancel, Apply and Reset
 * on to the frames. A frame is made the first time its node is selected and is then kept, hidden,
 * until the root page is replaced or the window goes. A selection, from the tree, a link or a
 * caller, ends in SelectNode, which changes the active frame and can carry its values over to the
 * next. Frames report back through callbacks that update the buttons. Size and first selection
 * wait for the first show.
 */
#include "ui/settings/ui/TSettingsWindow.h"

#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/IHelpServices.h"
#include "ui/base/QtTexts.h"
#include "ui/base/QtUITexts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace kelvara {

namespace {

constexpr int TreeWidth = SettingsLeastTreeWidth;
constexpr int SplitterWidth = SettingsSplitterWidth;
constexpr int BottomPanelHeight = SettingsBottomPanelHeight;

// A link of a grouping page: blue, underlined, acting on a left click.
class TLinkLabel final : public QLabel
{
public:
    TLinkLabel(const QString &text, QWidget *parent, std::function<void()> onClick)
        : QLabel(text, parent)
        , FOnClick(std::move(onClick))
    {
        QFont font = this->font();
        font.setUnderline(true);
        setFont(font);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        setPalette(palette);
        setCursor(Qt::PointingHandCursor);
        adjustSize();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must still be over the label, so dragging off it before letting go cancels
        // the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            FOnClick();
        }
        // The base handler runs after the callback, so the callback must leave this label alive.
        // Following a link just hides the frame that holds it.
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> FOnClick;
};

// Level of a node in the tree, 0 for top-level nodes.
std::int32_t LevelOf(const QTreeWidgetItem *node)
{
    // Counts the ancestors: a child of a top-level node has one parent and gets level 1.
    std::int32_t level = 0;
    for (const QTreeWidgetItem *parent = node->parent(); parent; parent = parent->parent()) {
        ++level;
    }
    return level;
}

std::int32_t IndexOf(const QTreeWidgetItem *node)
{
    if (QTreeWidgetItem *parent = node->parent()) {
        // The cast is needed because Qt's index lookups take a non-const pointer; the node is not
        // changed.
        return parent->indexOfChild(const_cast<QTreeWidgetItem *>(node));
    }
    return node->treeWidget()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(node));
}

} // namespace

// Builds the window without pages; SetRootPage fills it. Apply starts disabled until a frame
// reports something to apply. The Cancel button goes through reject(), so it takes the same path
// as the Escape key.
TSettingsWindow::TSettingsWindow(QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TSettingsWindow"));
    SetUIFontFamily(*this, UIFontName);
    setSizeGripEnabled(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    auto *top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(
        SettingsWindowBorder, SettingsWindowBorder, SettingsWindowBorder, SettingsWindowBorder);
    Splitter1 = new QSplitter(Qt::Horizontal, TopPanel);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(SplitterWidth);
    Splitter1->setChildrenCollapsible(false);
    Tree = new QTreeWidget(Splitter1);
    Tree->setObjectName(QStringLiteral("FTree"));
    Tree->setHeaderHidden(true);
    Tree->setColumnCount(1);
    FrameArea = new QStackedWidget(Splitter1);
    FrameArea->setObjectName(QStringLiteral("FrameArea"));
    Splitter1->addWidget(Tree);
    Splitter1->addWidget(FrameArea);
    // Extra width goes to the frame area, and the tree keeps its own when the window grows.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({TreeWidth, SettingsLeastWidth - TreeWidth});
    top->addWidget(Splitter1);
    layout->addWidget(TopPanel, 1);

    BottomPanel = new QWidget(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFixedHeight(BottomPanelHeight);
    auto *bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(6, 0, 6, 4);
    btResetFrame = new QPushButton(ToQString(UITexts.GetItem(0x100184)), BottomPanel);
    btResetFrame->setObjectName(QStringLiteral("btResetFrame"));
    btOK = new QPushButton(ToQString(UITexts.GetItem(0x10001C)), BottomPanel);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(ToQString(UITexts.GetItem(0x10001D)), BottomPanel);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btApply = new QPushButton(ToQString(UITexts.GetItem(0x1001DF)), BottomPanel);
    btApply->setObjectName(QStringLiteral("btApply"));
    btApply->setEnabled(false);
    bottom->addWidget(btResetFrame);
    bottom->addStretch(1);
    bottom->addWidget(btOK);
    bottom->addWidget(btCancel);
    bottom->addWidget(btApply);
    layout->addWidget(BottomPanel);

    connect(btOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(btApply, &QPushButton::clicked, this, [this] { ApplyClick(); });
    connect(btResetFrame, &QPushButton::clicked, this, [this] { ResetFrameClick(); });
    connect(Tree,
            &QTreeWidget::currentItemChanged,
            this,
            [this](QTreeWidgetItem *current, QTreeWidgetItem *) { CurrentItemChanged(current); });
}

TSettingsWindow::~TSettingsWindow()
{
    // The frames go before the pages they were made for.
    for (const QPointer<TSettingsFrame> &frame : FFrames) {
        // The pointers become null when a frame is destroyed elsewhere, and deleting null does
        // nothing.
        delete frame.data();
    }
}

// Takes ownership of the new root and returns the old one to the caller. Tree items, node map and
// frames refer to pages, so they are cleared before the old root is handed out. The first
// top-level node is to be selected next, or the root's own page when the tree is empty; before the
// first show this is just remembered.
std::unique_ptr<TSettingsPage> TSettingsWindow::SetRootPage(std::unique_ptr<TSettingsPage> root)
{
    // The same page given again is already owned here. Releasing the argument stops a second owner
    // from deleting it, and the tree and frames stay as they are.
    if (root && root.get() == FRootPage.get()) {
        (void)root.release();
        return nullptr;
    }
    {
        // Clearing changes the current item, which would otherwise select nodes while the tree and
        // the map are being taken apart.
        const QSignalBlocker block(Tree);
        Tree->clear();
    }
    FNodes.clear();
    for (const QPointer<TSettingsFrame> &frame : FFrames) {
        delete frame.data();
    }
    FFrames.clear();
    FRoot = TNode{};
    FActiveFrame = nullptr;
    std::unique_ptr<TSettingsPage> previous = std::move(FRootPage);
    FRootPage = std::move(root);
    FRoot.Page = FRootPage.get();
    setWindowTitle(FRootPage ? ToQString(FRootPage->Caption()) : QString());
    if (FRootPage) {
        const QSignalBlocker block(Tree);
        AddNodes(nullptr, *FRootPage);
    }
    // A root without sub-pages needs no tree; its own frame then has the whole width.
    Tree->setVisible(!FRootPage || FRootPage->Count() > 0);
    Tree->expandAll();
    FNodeToFocus = Tree->topLevelItemCount() > 0 ? Tree->topLevelItem(0) : nullptr;
    if (FFormShowing) {
        QTreeWidgetItem *node = *FNodeToFocus;
        FNodeToFocus.reset();
        FocusNode(node);
    }
    return previous;
}

// Adds the sub-pages depth first in page order. A node's child index therefore equals the page's
// item index, which SelectSubPage relies on when a link is clicked.
void TSettingsWindow::AddNodes(QTreeWidgetItem *parent, TSettingsPage &page)
{
    for (std::int32_t i = 0; i < page.Count(); ++i) {
        TSettingsPage &sub = page.Items(i);
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Tree);
        node->setText(0, ToQString(sub.Caption()));
        FNodes[node].Page = &sub;
        AddNodes(node, sub);
    }
}

// A null node stands for the root page, which has no tree item. An unknown node gives null.
TSettingsPage *TSettingsWindow::PageOf(QTreeWidgetItem *node) const
{
    if (!node) {
        return FRootPage.get();
    }
    const auto found = FNodes.find(node);
    return found == FNodes.end() ? nullptr : found->second.Page;
}

TSettingsPage *TSettingsWindow::ActivePage() const
{
    if (QTreeWidgetItem *node = Tree->currentItem()) {
        return PageOf(node);
    }
    if (FActiveFrame && FActiveFrame == FRoot.Frame) {
        return FRootPage.get();
    }
    return nullptr;
}

// Selects the node of a page, or remembers it until the window is first shown. A null page, a
// missing root or a page outside the tree changes nothing.
void TSettingsWindow::SetActivePage(const TSettingsPage *page)
{
    if (!page || !FRootPage) {
        return;
    }
    // Two kinds of nothing are kept apart: no value means the page was not found, and a null
    // pointer means the root page. FNodeToFocus uses the same convention.
    std::optional<QTreeWidgetItem *> target;
    if (page == FRootPage.get()) {
        target = nullptr;
    } else {
        // Depth first, a node before its children.
        std::vector<QTreeWidgetItem *> stack;
        // Pushed in reverse so that the first node is popped first. For A with children A1 and A2,
        // followed by B, the order is A, A1, A2, B.
        for (int i = Tree->topLevelItemCount() - 1; i >= 0; --i) {
            stack.push_back(Tree->topLevelItem(i));
        }
        while (!stack.empty() && !target) {
            QTreeWidgetItem *node = stack.back();
            stack.pop_back();
            if (PageOf(node) == page) {
                target = node;
            }
            for (int i = node->childCount() - 1; i >= 0; --i) {
                stack.push_back(node->child(i));
            }
        }
    }
    if (!target) {
        return;
    }
    if (FFormShowing) {
        FocusNode(*target);
    } else {
        FNodeToFocus = target;
    }
}

// Lists the frames made so far that still exist, in order of creation. Pages that were not visited
// have no frame and do not appear.
std::vector<TSettingsFrame *> TSettingsWindow::Frames() const
{
    std::vector<TSettingsFrame *> frames;
    for (const QPointer<TSettingsFrame> &frame : FFrames) {
        if (frame) {
            frames.push_back(frame.data());
        }
    }
    return frames;
}

void TSettingsWindow::FocusNode(QTreeWidgetItem *node)
{
    if (!node) {
        SelectNode(nullptr);
        return;
    }
    // Setting the item that is already current emits no signal, so the node is selected directly;
    // otherwise the tree's signal leads to SelectNode.
    if (Tree->currentItem() == node) {
        SelectNode(node);
    } else {
        Tree->setCurrentItem(node);
    }
}

void TSettingsWindow::CurrentItemChanged(QTreeWidgetItem *current)
{
    if (current) {
        SelectNode(current);
    }
}

// Leaves the active frame and shows the one of the node, null meaning the root page. With
// TransferSettings the old frame saves into a temporary ini in memory, which the new frame loads,
// so edits carry over without touching the real ini. An unknown node leaves the window with no
// active frame.
void TSettingsWindow::SelectNode(QTreeWidgetItem *node)
{
    std::unique_ptr<TMemIniFile> transfer;
    if (FActiveFrame) {
        if (TransferSettings) {
            transfer = std::make_unique<TMemIniFile>(WideString());
            FActiveFrame->Save(transfer.get());
        }
        FActiveFrame->hide();
        FActiveFrame = nullptr;
    }
    TNode *slot = &FRoot;
    if (node) {
        const auto found = FNodes.find(node);
        if (found == FNodes.end()) {
            return;
        }
        slot = &found->second;
    }
    if (slot->Frame) {
        FActiveFrame = slot->Frame;
        FrameArea->setCurrentWidget(FActiveFrame);
        FActiveFrame->show();
    } else {
        CreateFrame(node, *slot);
    }
    if (FActiveFrame) {
        // Comes after CreateFrame, which loads a new frame in the normal way, so that the
        // transferred values have the last word.
        if (transfer) {
            FActiveFrame->Load(transfer.get());
        }
        FHelpContext = FActiveFrame->GetHelpContext();
        setProperty("helpContext", FHelpContext);
    }
}

// Makes the frame for a page and records it both in the node's slot and in the list that owns the
// clean-up. A page that names no frame class, or one that is not registered, gets a frame of links
// to its sub-pages instead. The object name is built from the class, level and index of the node.
void TSettingsWindow::CreateFrame(QTreeWidgetItem *node, TNode &slot)
{
    TSettingsFrame *frame = nullptr;
    std::string className;
    if (slot.Page && !slot.Page->FrameClass().empty()) {
        if (TSettingsFrameClass frameClass = FindSettingsFrameClass(slot.Page->FrameClass())) {
            frame = frameClass(this);
            className = slot.Page->FrameClass();
        }
    }
    if (!frame) {
        auto *linked = new TLinkedSettingsFrame(this);
        linked->SetConnections(*this, node);
        frame = linked;
        className = "TLinkedSettingsFrame";
    }
    FActiveFrame = frame;
    FFrames.emplace_back(frame);
    slot.Frame = frame;
    frame->setObjectName(QString::fromStdString(
        SettingsFrameName(className, node == nullptr, node ? LevelOf(node) : 0, node ? IndexOf(node) : 0)));
    frame->setProperty("settingsFrameClass", QString::fromStdString(className));
    // The ini and the creation callback come before the load, so both can still influence what the
    // frame loads.
    frame->IniFile = IniFile;
    if (OnFrameCreated) {
        OnFrameCreated(*this, *frame);
    }
    FrameArea->addWidget(frame);
    FrameArea->setCurrentWidget(frame);
    frame->show();
    frame->Load(nullptr);
    // Connected after the load, so that the flags it sets are not reported one by one; the two
    // direct calls below then bring the buttons up to date once.
    frame->OnApply = TNotifyEvent(this, &TSettingsWindow::FrameApplied);
    frame->OnSave = TNotifyEvent(this, &TSettingsWindow::FrameSaved);
    frame->OnValidChanged = TNotifyEvent(this, &TSettingsWindow::FrameValidChanged);
    frame->OnCanApplyChanged = TNotifyEvent(this, &TSettingsWindow::FrameCanApplyChanged);
    FrameValidChanged(frame);
    FrameCanApplyChanged(frame);
}

void TSettingsWindow::FrameApplied(TObject *sender)
{
    if (auto *frame = dynamic_cast<TSettingsFrame *>(sender); frame && OnFrameApply) {
        OnFrameApply(*this, *frame);
    }
}

void TSettingsWindow::FrameSaved(TObject *sender)
{
    if (auto *frame = dynamic_cast<TSettingsFrame *>(sender); frame && OnFrameSave) {
        OnFrameSave(*this, *frame);
    }
}

// Collects the validity of the active frame, of the frame that changed and of the existing frames
// together. Which of them decides about OK depends on FrameSaveMode, and the button's present
// state goes in as well.
void TSettingsWindow::FrameValidChanged(TObject *sender)
{
    auto *changed = dynamic_cast<TSettingsFrame *>(sender);
    const std::vector<TSettingsFrame *> frames = Frames();
    const bool allValid =
        std::all_of(frames.begin(), frames.end(), [](TSettingsFrame *f) { return f->GetValid(); });
    btOK->setEnabled(OkEnabledAfterValidChange(FrameSaveMode, btOK->isEnabled(), FActiveFrame != nullptr,
                                               FActiveFrame && FActiveFrame->GetValid(),
                                               changed && changed->GetValid(), allValid));
}

void TSettingsWindow::FrameCanApplyChanged(TObject *sender)
{
    auto *changed = dynamic_cast<TSettingsFrame *>(sender);
    const std::vector<TSettingsFrame *> frames = Frames();
    const bool anyCanApply =
        std::any_of(frames.begin(), frames.end(), [](TSettingsFrame *f) { return f->GetCanApply(); });
    btApply->setEnabled(ApplyEnabledAfterCanApplyChange(FrameSaveMode, FActiveFrame != nullptr,
                                                        FActiveFrame && FActiveFrame->GetCanApply(),
                                                        changed && changed->GetCanApply(), anyCanApply));
}

// The frames that OK, Cancel and Apply work on: the active one alone in fsActive mode, otherwise
// those made so far. The list is a copy, so a frame created by a callback during the loop does not
// disturb the iteration.
std::vector<TSettingsFrame *> TSettingsWindow::ActedOn() const
{
    if (FrameSaveMode == TFrameSaveMode::fsActive) {
        return FActiveFrame ? std::vector<TSettingsFrame *>{FActiveFrame.data()}
                            : std::vector<TSettingsFrame *>{};
    }
    return Frames();
}

void TSettingsWindow::OKClick()
{
    // A frame is applied before it is saved, and both are done for one frame before the next
    // begins. done() closes the window without passing through reject(), so no frame is cancelled.
    for (TSettingsFrame *frame : ActedOn()) {
        frame->Apply();
        frame->Save(nullptr);
    }
    done(QDialog::Accepted);
}

void TSettingsWindow::CancelClick()
{
    for (TSettingsFrame *frame : ActedOn()) {
        frame->Cancel();
    }
}

void TSettingsWindow::ApplyClick()
{
    for (TSettingsFrame *frame : ActedOn()) {
        frame->Apply();
    }
}

void TSettingsWindow::ResetFrameClick()
{
    if (FActiveFrame) {
        FActiveFrame->Reset();
    }
}

void TSettingsWindow::reject()
{
    // The Cancel button and Escape undo the frames first. Closing by the title bar skips this, so
    // values applied earlier stay in the program.
    if (!FClosingByBox) {
        CancelClick();
    }
    QDialog::reject();
}

void TSettingsWindow::closeEvent(QCloseEvent *event)
{
    // QDialog::closeEvent calls reject() on a visible dialog; the flag tells it where the call
    // came from. It is cleared afterwards so that a later Cancel in the same window works
    // normally.
    FClosingByBox = true;
    QDialog::closeEvent(event);
    FClosingByBox = false;
}

void TSettingsWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        QWidget *focus = focusWidget();
        std::int32_t context = 0;
        // Looks from the focused widget upwards for the nearest positive help context. A widget
        // without the property gives 0 and the search goes on; if nothing is found below the
        // window, the active frame's context is used.
        for (QWidget *w = focus; w && w != this && context <= 0; w = w->parentWidget()) {
            context = w->property("helpContext").toInt();
        }
        if (IHelpServices *help = GetHelpServices()) {
            help->ShowHelp(context > 0 ? context : FHelpContext);
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Finds the width and height that hold the largest page, taking the maximum of both separately:
// pages of 300 by 200 and 250 by 400 give 300 by 400. The order of the walk does not matter.
// Without a root page the result is 0 by 0.
QSize TSettingsWindow::LargestPageSize()
{
    QSize largest(0, 0);
    std::set<std::string> measured;
    std::vector<const TSettingsPage *> pending{FRootPage.get()};
    while (!pending.empty()) {
        const TSettingsPage *page = pending.back();
        pending.pop_back();
        if (page == nullptr) {
            continue;
        }
        for (std::int32_t i = 0; i < page->Count(); ++i) {
            pending.push_back(&page->Items(i));
        }
        const std::string &name = page->FrameClass();
        if (name.empty()) {
            // A page of links: one caption a line.
            QSize links(0, 0);
            for (std::int32_t i = 0; i < page->Count(); ++i) {
                const QSize text = fontMetrics().size(0, ToQString(page->Items(i).Caption()));
                links.setWidth(
                    std::max(links.width(), LinkedLabelLeft + text.width() + LinkedLabelLeft));
                // The top of the line that would follow is the height needed so far; after the
                // last link it covers them all.
                links.setHeight(LinkedLabelTop(i + 1, text.height()));
            }
            largest = largest.expandedTo(links);
            continue;
        }
        const TSettingsFrameClass frameClass = FindSettingsFrameClass(name);
        // An unregistered class adds nothing, and a class shared by several pages is built and
        // measured once.
        if (frameClass == nullptr || !measured.insert(name).second) {
            continue;
        }
        // Made for the question only: never loaded, never shown, gone at once.
        const std::unique_ptr<TSettingsFrame> frame(frameClass(FrameArea));
        QWidget *contents = frame->Page();
        QSize needs = contents->minimumSizeHint().expandedTo(contents->minimumSize());
        if (contents->layout() != nullptr) {
            needs = needs.expandedTo(contents->layout()->totalSizeHint());
        } else {
            const QRect children = contents->childrenRect();
            // QRect's right and bottom are the last pixels inside, hence the added one: children
            // from x 10 with width 100 end at 109 and need 110.
            needs = needs.expandedTo(QSize(children.right() + 1, children.bottom() + 1));
        }
        largest = largest.expandedTo(needs);
    }
    return largest;
}

// Measures tree, pages and buttons, and lets SettingsWindowSize choose a size that takes the
// screen into account. A size or position set explicitly beforehand is kept. The tree's width is
// limited to half the window, or to TreeWidth if that is more, and is stored for showEvent.
void TSettingsWindow::FitToPages()
{
    TSettingsWindowSizeParts parts;
    // Asks for hidden and not for visible, since before the first show the tree is not visible
    // even when it is going to be.
    parts.TreeShown = !Tree->isHidden();
    if (parts.TreeShown) {
        // Every caption whole, indented by its level, without a scroll bar.
        QStyleOptionViewItem option;
        option.initFrom(Tree);
        option.font = Tree->font();
        option.fontMetrics = Tree->fontMetrics();
        option.widget = Tree;
        const QAbstractItemModel &model = *Tree->model();
        const int indent = Tree->indentation();
        int width = 0;
        int height = 0;
        // Pairs a parent with the level of its children. With root decoration and an indent of 20,
        // a second-level caption 80 wide needs 2 * 20 + 80 = 120. The heights of the rows are
        // added up because SetRootPage expands the whole tree.
        std::vector<std::pair<QModelIndex, int>> pending{
            {QModelIndex(), Tree->rootIsDecorated() ? 1 : 0}};
        while (!pending.empty()) {
            const auto [parent, level] = pending.back();
            pending.pop_back();
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex index = model.index(row, 0, parent);
                const QSize hint = Tree->itemDelegate()->sizeHint(option, index);
                width = std::max(width, level * indent + hint.width());
                height += hint.height();
                pending.emplace_back(index, level + 1);
            }
        }
        const int frame = 2 * Tree->frameWidth();
        parts.TreeWidth = width + frame;
        parts.TreeHeight = height + frame;
    }
    const QSize page = LargestPageSize();
    parts.PageWidth = page.width();
    parts.PageHeight = page.height();
    parts.ButtonsWidth = BottomPanel->sizeHint().width();
    if (const QScreen *shown = screen()) {
        const QRect available = shown->availableGeometry();
        // The frame of the window manager around the client area.
        parts.ScreenWidth = available.width() - 16;
        parts.ScreenHeight = available.height() - 40;
    }
    const TSettingsWindowSize size = SettingsWindowSize(parts);
    if (!testAttribute(Qt::WA_Resized)) {
        resize(size.Width, size.Height);
        if (QWidget *owner = parentWidget(); owner != nullptr && !testAttribute(Qt::WA_Moved)) {
            const QRect frame = owner->frameGeometry();
            const QRect available = screen() != nullptr ? screen()->availableGeometry() : frame;
            // The rectangles are passed with exclusive right and bottom edges, so one is added to
            // QRect's inclusive ones.
            const TPoint at = SettingsWindowPlace(
                {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1},
                {width(), height()},
                {available.left(), available.top(), available.right() + 1, available.bottom() + 1});
            move(at.X, at.Y);
        }
    }
    // The splitter takes the tree's width once it has its own (at the show): sizes given
    // before are scaled to the splitter's size of then.
    FTreeWidth = parts.TreeShown ? std::min(size.TreeWidth, std::max(width() / 2, TreeWidth)) : 0;
}

void TSettingsWindow::setVisible(bool visible)
{
    // Fits before the window appears, and once only, so that a window hidden and shown again keeps
    // the size the user gave it.
    if (visible && !FFitted) {
        FFitted = true;
        FitToPages();
    }
    QDialog::setVisible(visible);
}

void TSettingsWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // What follows belongs to the first show. The flag stays set, and from then on SetActivePage
    // and SetRootPage select at once instead of remembering the node.
    if (FFormShowing) {
        return;
    }
    FFormShowing = true;
    if (FTreeWidth > 0) {
        Splitter1->setSizes(
            {FTreeWidth, std::max(Splitter1->width() - FTreeWidth - SplitterWidth, 1)});
    }
    // A remembered null pointer is a valid request for the root page, so this tests whether a
    // value is present, not the pointer itself.
    if (!Tree->currentItem() && FNodeToFocus) {
        QTreeWidgetItem *node = *FNodeToFocus;
        FNodeToFocus.reset();
        FocusNode(node);
    }
    FNodeToFocus.reset();
}

// Selects a child by its position below the node, with null standing for the root, whose children
// are the top-level items. An index without a node does nothing.
void TSettingsWindow::SelectSubPage(QTreeWidgetItem *node, std::int32_t index)
{
    QTreeWidgetItem *child = node ? node->child(index) : Tree->topLevelItem(index);
    if (child) {
        Tree->setFocus();
        FocusNode(child);
    }
}

TLinkedSettingsFrame::TLinkedSettingsFrame(QWidget *owner)
    : TSettingsFrame(owner)
{}

void TLinkedSettingsFrame::SetConnections(TSettingsWindow &window, QTreeWidgetItem *node)
{
    // May be called again for another node; the old links go first because their callbacks hold
    // indices into the previous page.
    for (QLabel *label : FLabels) {
        delete label;
    }
    FLabels.clear();
    FSettingsWindow = &window;
    FNode = node;
    TSettingsPage *page = window.PageOf(node);
    if (!page) {
        return;
    }
    for (std::int32_t i = 0; i < page->Count(); ++i) {
        auto *label = new TLinkLabel(ToQString(page->Items(i).Caption()), Page(), [this, i] { LabelClick(i); });
        label->move(LinkedLabelLeft, LinkedLabelTop(i, label->height()));
        FLabels.push_back(label);
    }
}

void TLinkedSettingsFrame::LabelClick(std::int32_t index)
{
    if (FSettingsWindow) {
        FSettingsWindow->SelectSubPage(FNode, index);
    }
}

// Reads the class name that CreateFrame stored as a property; a frame made elsewhere without it
// gives an empty string.
std::string SettingsFrameClassOf(const TSettingsFrame &frame)
{
    return frame.property("settingsFrameClass").toString().toStdString();
}

std::unique_ptr<TSettingsPage> BuildRegisteredSettingsPages(const std::vector<TSettingsPageRow> &rows)
{
    // The builder also gets a test for registered frame classes. The outcome depends on what is
    // registered at the time of the call, so registration has to come first.
    return BuildSettingsPages(rows, UITexts.GetItem(SettingsRootCaptionTextID), [](std::string_view name) {
        return FindSettingsFrameClass(name) != nullptr;
    });
}

} // namespace kelvara
