#pragma once

#include "platform/rtl/TColor.h"
#include "ui/base/TGlobalImagesRegistry.h"
#include "ui/settings/ColorListSchemes.h"
#include "ui/settings/ui/TSchemesFrame.h"

#include <QImage>

class QListWidget;
class QToolButton;

namespace kelvara {

class TJXAction;
class TPNGImageList;

// The base of the pages that edit a colour list of the program (the channel colours, the
// line colours) with colour-list schemes: the selected scheme's colours as rows, with Up,
// Down, Add, Edit and Remove at the right. Only presets are protected by the working copy;
// user schemes and the working copy change in place. Apply gives the program's pool the
// selected colours; an empty list makes the page invalid. Main thread.
class TColorListFrame : public TSchemesFrame
{
public:
    // `list` is one of the program's colour lists and outlives the page.
    TColorListFrame(QWidget *owner,
                    const QString &name,
                    std::int32_t helpContext,
                    const TColorListSubject &list);
    ~TColorListFrame() override;

    void Apply() override;
    void Cancel() override;

    // The pool that an edit changes, now selected: a preset is first copied into the
    // working copy.
    TColorPool &GetEditablePool();
    // The selected scheme's pool; nil when nothing is selected.
    TColorPool *SelectedPool() const;
    // The selected row, -1 for none.
    std::int32_t SelectedRow() const;

    void UpExecute();
    void DownExecute();
    void AddExecute();
    void EditExecute();
    void RemoveExecute();

    QListWidget *lvColor = nullptr;
    QWidget *pnlButtons = nullptr;
    QToolButton *spdbtnUp = nullptr;
    QToolButton *spdbtnDown = nullptr;
    QToolButton *spdbtnAdd = nullptr;
    QToolButton *spdbtnEdit = nullptr;
    QToolButton *spdbtnRemove = nullptr;
    TJXAction *actUp = nullptr;
    TJXAction *actDown = nullptr;
    TJXAction *actAdd = nullptr;
    TJXAction *actEdit = nullptr;
    TJXAction *actRemove = nullptr;

protected:
    // The caption of row `row`; the base gives the decimal row index.
    virtual WideString ColorCaption(std::int32_t row) const;
    // The 16 x 16 picture of a row: a rounded square in the colour, outlined in the colour
    // at half brightness.
    virtual QImage DrawColorImage(TColor color) const;

    void SchemeSelected() override;
    void SchemesLoaded() override;

private:
    // The selected row when it holds a colour of the selected pool, else -1.
    std::int32_t SelectedColorRow() const;
    // The rows again from the selected pool; `selected` is the row to select (-1 none).
    void ShowRows(std::int32_t selected);
    // After an edit of the colours.
    void ColorsEdited(std::int32_t selected);
    void UpdateActions();
    void MoveRow(std::int32_t row, std::int32_t newRow);
    TJXAction *CreateListAction(std::uint32_t hintID,
                                std::int32_t picture,
                                void (TColorListFrame::*execute)());

    const TColorListSubject &FList;
    WideString FOriginalColors;
    TPNGImageList *FImageList16 = nullptr;
};

// The picture list of the colour-list buttons: "ImgSetColorListPNG", five pictures.
extern const TImageListInfo ImgSetColorListPNG;

} // namespace kelvara
