#pragma once

#include "processing/workers/TWorkerEMI.h"
#include "ui/base/TGlobalImagesRegistry.h"

#include <QAction>
#include <QIcon>
#include <QPointer>
#include <QToolBar>

#include <memory>

namespace kelvara {

class TJxInterfaceItemListObjectForward;
class TJxTBItemAction;
class TPNGImageList;
class TToolbarDock;

// The pictures of the EMI tool's toolbar: "ImgEMIPNG", 27 pictures in heights 16, 24, 32
// and 96.
extern const TImageListInfo ImgEMIPNG;

// The EMI tool's own toolbar in the main window's hook dock: one button per item of the
// block, in the tool's order with separators, made by the interface-item toolbar factory.
// The mode button's picture follows the mode and the zoom button's picture and checked
// entry follow the zoom ratio. Leaves the dock and ends with this object. Main thread.
class TEMIToolbar
{
public:
    TEMIToolbar(TJxInterfaceItemListObjectForward &items,
                TToolbarDock &dock,
                TWorkerEMIMode mode,
                double zoomRatio);
    ~TEMIToolbar();
    TEMIToolbar(const TEMIToolbar &) = delete;
    TEMIToolbar &operator=(const TEMIToolbar &) = delete;

    QToolBar *Toolbar() const noexcept { return FToolbar.data(); }
    void ModeChanged(TWorkerEMIMode mode);
    void ZoomChanged(double ratio);
    // The picture of the toolbar's list; an empty icon outside it.
    QIcon Picture(std::int32_t index) const;

private:
    std::unique_ptr<TPNGImageList> FImages;
    QPointer<QToolBar> FToolbar;
    QPointer<QAction> FModeAction;
    QPointer<QAction> FZoomAction;
};

} // namespace kelvara
