#pragma once

#include "platform/com/TComPtr.h"
#include "ui/base/DialogTypes.h"

#include <QDialog>

#include <cstdint>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelvara {

class ISpecialHW;
class TJxImageList;

// The dialog that picks an instrument's special hardware function: the functions it offers
// as a tree, each with the settings it has for the instrument and for each of its channels.
// Only function nodes can be selected. SelectedHEXID starts as the instrument's current
// function and follows the function nodes the user selects; OK answers it even when no
// node was selected. The caller sets the caption, runs ShowModal and writes the answer to
// the instrument. Holds a counted reference to the instrument; main thread.
class TSpecialHEXForm : public QDialog
{
public:
    TSpecialHEXForm(QWidget *owner, ISpecialHW *special);
    ~TSpecialHEXForm() override;

    std::uint16_t SelectedHEXID() const noexcept { return FSelectedHEXID; }
    // Runs the dialog through the dialog provider.
    TModalResult ShowModal();

    // Minimum size, button captions, centred on the screen.
    void FormCreate();
    // Keeps the two buttons centred in the bottom panel.
    void FormResize();
    // Whether the selection may move to `node`: only to a function.
    bool HEXTreeChanging(QTreeWidgetItem *node) const;
    // A function node was selected: it becomes the answer.
    void HEXTreeChange(QTreeWidgetItem *node);

    QWidget *BottomPanel;
    QPushButton *btOK;
    QPushButton *btCancel;
    QTreeWidget *HEXTree;
    // The pictures of the tree's nodes, in the order of TSpecialFunctionPicture.
    TJxImageList *Pictures;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildPictures();
    void BuildTree();
    void SelectionChanged();

    TComPtr<ISpecialHW> FSpecial;
    std::uint16_t FSelectedHEXID;
    // The function node selected last, restored when a selection of another node is refused.
    QTreeWidgetItem *FSelectedNode = nullptr;
    bool FRestoring = false;
};

} // namespace kelvara
