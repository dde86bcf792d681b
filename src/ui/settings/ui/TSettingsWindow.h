#pragma once

#include "ui/base/TSettingsFrame.h"
#include "ui/settings/SettingsPages.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QSplitter;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvara {

class TObject;

// The settings window: the tree of pages at the left, the selected page's frame at the
// right, OK, Cancel, Apply and Reset frame below. A page's frame is made when the page is
// first selected, loads its values from IniFile then and stays (hidden while another page
// is shown) until the root page is replaced or the window ends, so switching pages loses
// nothing. OK applies and saves, Apply applies, Cancel (also Escape) cancels every frame
// made so far (FrameSaveMode fsAll) or the shown one (fsActive); pages never selected are
// left alone. Closing the window with its close box runs no page's Cancel. Reset frame
// loads the shown page with its defaults. A page without a frame class shows links to its
// sub-pages. The caller sets IniFile and the events, then SetRootPage, and shows the window
// through ModalWindows(); it writes the ini to disk as it decides. Main thread.
class TSettingsWindow : public QDialog
{
public:
    using TNotifyFrame = std::function<void(TSettingsWindow &sender, TSettingsFrame &frame)>;

    explicit TSettingsWindow(QWidget *owner = nullptr);
    ~TSettingsWindow() override;

    // Borrowed; the pages load from it and save into it.
    TMemIniFile *IniFile = nullptr;
    TFrameSaveMode FrameSaveMode = TFrameSaveMode::fsAll;
    // When on, the values of the page being left are handed to the next page through an
    // in-memory ini (keys the next page does not share give its defaults).
    bool TransferSettings = false;
    TNotifyFrame OnFrameCreated;
    TNotifyFrame OnFrameApply;
    TNotifyFrame OnFrameSave;

    // Takes `root` and answers the previous root page (nullptr when `root` is the current
    // one, which stays). Frees every page frame; a root without sub-pages hides the tree
    // and shows its own frame.
    std::unique_ptr<TSettingsPage> SetRootPage(std::unique_ptr<TSettingsPage> root);
    TSettingsPage *RootPage() const noexcept { return FRootPage.get(); }
    // The page of the selected node, the root page while its own frame is shown, else nil.
    TSettingsPage *ActivePage() const;
    // Selects the page (now when the window is showing, else when it is shown); nothing
    // for a page not in the tree.
    void SetActivePage(const TSettingsPage *page);
    TSettingsFrame *ActiveFrame() const noexcept { return FActiveFrame; }
    // The frames made so far, in the order made.
    std::vector<TSettingsFrame *> Frames() const;
    std::int32_t HelpContext() const noexcept { return FHelpContext; }

    QWidget *TopPanel = nullptr;
    QTreeWidget *Tree = nullptr;
    QSplitter *Splitter1 = nullptr;
    QStackedWidget *FrameArea = nullptr;
    QWidget *BottomPanel = nullptr;
    QPushButton *btOK = nullptr;
    QPushButton *btCancel = nullptr;
    QPushButton *btApply = nullptr;
    QPushButton *btResetFrame = nullptr;

    void OKClick();
    void CancelClick();
    void ApplyClick();
    void ResetFrameClick();
    // Selects sub-page `index` of the node (nil: of the root page).
    void SelectSubPage(QTreeWidgetItem *node, std::int32_t index);
    // The page of a node; the root page for nil.
    TSettingsPage *PageOf(QTreeWidgetItem *node) const;

protected:
    // The first time it is shown, a window the caller did not size takes the size that its
    // tree's captions and its largest page need (SettingsWindowSize), centred on its owner.
    void setVisible(bool visible) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Escape: Cancel of the pages, then the window closes.
    void reject() override;

private:
    struct TNode
    {
        TSettingsPage *Page = nullptr;
        QPointer<TSettingsFrame> Frame;
    };

    void AddNodes(QTreeWidgetItem *parent, TSettingsPage &page);
    void FitToPages();
    // The room the largest page of the tree needs; each frame class is made once to ask it.
    QSize LargestPageSize();
    void SelectNode(QTreeWidgetItem *node);
    void CreateFrame(QTreeWidgetItem *node, TNode &slot);
    void FocusNode(QTreeWidgetItem *node);
    void CurrentItemChanged(QTreeWidgetItem *current);
    void FrameApplied(TObject *sender);
    void FrameSaved(TObject *sender);
    void FrameValidChanged(TObject *sender);
    void FrameCanApplyChanged(TObject *sender);
    std::vector<TSettingsFrame *> ActedOn() const;

    std::unique_ptr<TSettingsPage> FRootPage;
    std::map<const QTreeWidgetItem *, TNode> FNodes;
    TNode FRoot;
    QPointer<TSettingsFrame> FActiveFrame;
    std::vector<QPointer<TSettingsFrame>> FFrames;
    bool FFormShowing = false;
    bool FFitted = false;
    // The width the tree's captions need; 0 without tree.
    int FTreeWidth = 0;
    // The node to select when the window is shown; nil stands for the root page.
    std::optional<QTreeWidgetItem *> FNodeToFocus;
    bool FClosingByBox = false;
    std::int32_t FHelpContext = 0;
};

// The page of a page without frame class: one link per sub-page, in order, 10 pixels from
// the left, each selecting its sub-page when clicked. Main thread.
class TLinkedSettingsFrame : public TSettingsFrame
{
public:
    explicit TLinkedSettingsFrame(QWidget *owner = nullptr);

    // Lists the sub-pages of `node`'s page (nil: of the root page) of `window`.
    void SetConnections(TSettingsWindow &window, QTreeWidgetItem *node);
    const std::vector<QLabel *> &Labels() const noexcept { return FLabels; }
    // What a click on link `index` does.
    void LabelClick(std::int32_t index);

private:
    QPointer<TSettingsWindow> FSettingsWindow;
    QTreeWidgetItem *FNode = nullptr;
    std::vector<QLabel *> FLabels;
};

// The class name under which the settings window made `frame`; empty for a frame it did not
// make. The link pages are "TLinkedSettingsFrame".
std::string SettingsFrameClassOf(const TSettingsFrame &frame);

// The pages of `rows` whose frame classes are registered, below a root page captioned with
// text SettingsRootCaptionTextID.
std::unique_ptr<TSettingsPage> BuildRegisteredSettingsPages(const std::vector<TSettingsPageRow> &rows);

} // namespace kelvara
