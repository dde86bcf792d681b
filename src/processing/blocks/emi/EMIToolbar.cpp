/*
 * Builds the block's toolbar from a fixed table of item names. The constructor looks each name up
 * in the item list, has the interface-item factory make an action for it, and gives it a picture
 * and a button style. It remembers the mode and the zoom action, whose pictures ModeChanged and
 * ZoomChanged replace later through the same lookup in the one image list. The toolbar and both
 * actions are held by guarded pointers, so one that Qt has already deleted reads as null instead
 * of dangling.
 */
#include "processing/blocks/emi/EMIToolbar.h"

#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "processing/blocks/EMIRules.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TJxTBItemAction.h"
#include "ui/base/TToolbarDock.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <string_view>

namespace kelvara {

const TImageListInfo ImgEMIPNG{"ImgEMIPNG", {16, 24, 32, 96}, 27};

namespace {

constexpr std::int32_t NoPicture = -1;
// A picture that follows a setting of the block.
constexpr std::int32_t PictureOfMode = -2;
constexpr std::int32_t PictureOfZoom = -3;
constexpr std::int32_t ToolbarPictureSize = 24;

// One button of the toolbar; an empty name is a separator.
struct TButton
{
    std::string_view Item;
    // Without a picture the button shows text only, whatever bImageAndText says.
    std::int32_t Picture = NoPicture;
    bool bImageAndText = false;
    // This flag and the next reach property items only; other kinds of item ignore them.
    bool bShortCaption = false;
    bool bSeparateLines = false;
};

constexpr TButton Separator{};
// The order here is the order on screen. Each name must match one registered in the item list,
// since a name that is not found simply yields no button.
constexpr TButton Buttons[] = {
    {"MeasureContinuous", 16},
    {"MeasureNShot", 12},
    Separator,
    {"Mode", PictureOfMode},
    {"Clear", 26},
    Separator,
    {"InputRangeDown", 14},
    {"InputRange", NoPicture, false, false, true},
    {"InputRangeUp", 15},
    Separator,
    {"OutputUnit", NoPicture, false, false, true},
    Separator,
    {"FrequencyMin", 10, true, true},
    {"FrequencyMax", 9, true, true},
    Separator,
    {"ZoomRatio", PictureOfZoom},
    Separator,
    {"ResolutionBandwidth", NoPicture, false, false, true},
    Separator,
    {"WindowType", 18, true, true},
    Separator,
    {"AntennaAttenuation", 0, true, true},
    Separator,
    {"ProbeAttenuation", 13, true, true},
    Separator,
    {"REL_ClassA", 7, true},
    {"REL_ClassB", 8, true},
};

} // namespace

// The mode and zoom ratio passed in give the first pictures, so the toolbar is right before any
// change is announced.
TEMIToolbar::TEMIToolbar(TJxInterfaceItemListObjectForward &items,
                         TToolbarDock &dock,
                         TWorkerEMIMode mode,
                         double zoomRatio)
    : FImages(std::make_unique<TPNGImageList>())
{
    FImages->SetSize(ToolbarPictureSize, ToolbarPictureSize);
    FImages->SetListID(ImgEMIPNG);
    auto *toolbar = new QToolBar(&dock);
    FToolbar = toolbar;
    toolbar->setObjectName(QStringLiteral("EMIToolbar"));
    toolbar->setFloatable(false);
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(ToolbarPictureSize, ToolbarPictureSize));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const TButton &button : Buttons) {
        if (button.Item.empty()) {
            toolbar->addSeparator();
            continue;
        }
        const TComPtr<IJxInterfaceItem> item = items.InterfaceItemOf(button.Item);
        // A missing item and a factory that makes no action both end in null; the entry is then
        // skipped while its neighbouring separators stay.
        TJxTBItemAction *action = item ? CreateInterfaceItemTBAction(item.Get(), toolbar) : nullptr;
        if (action == nullptr) {
            continue;
        }
        if (auto *property = dynamic_cast<TJxPropertyTBItem *>(&action->Item())) {
            property->SetShortCaption(button.bShortCaption);
            property->SetSeperateLines(button.bSeparateLines);
        }
        // Negative markers are resolved in this copy. Mode and zoom become real indices, while
        // NoPicture stays -1, gives an empty icon and selects the text-only style below.
        std::int32_t picture = button.Picture;
        if (picture == PictureOfMode) {
            FModeAction = action;
            picture = EMIModePicture(mode);
        } else if (picture == PictureOfZoom) {
            FZoomAction = action;
            picture = EMIZoomPicture(zoomRatio);
        }
        action->setIcon(Picture(picture));
        toolbar->addAction(action);
        // The tool button exists only once the action has been added, so its style cannot be set
        // earlier.
        if (auto *widget = qobject_cast<QToolButton *>(toolbar->widgetForAction(action))) {
            widget->setToolButtonStyle(picture == NoPicture   ? Qt::ToolButtonTextOnly
                                       : button.bImageAndText ? Qt::ToolButtonTextBesideIcon
                                                              : Qt::ToolButtonIconOnly);
        }
    }
    // Runs after the loop because it needs FZoomAction; it also sets the check marks of the zoom
    // entries, which the loop does not.
    ZoomChanged(zoomRatio);
    dock.AddToolbar(*toolbar, 0, 0);
}

TEMIToolbar::~TEMIToolbar()
{
    // Null when the dock, as the toolbar's parent, was destroyed first; deleting null does
    // nothing.
    delete FToolbar.data();
}

QIcon TEMIToolbar::Picture(std::int32_t index) const
{
    if (index < 0 || index >= FImages->Count()) {
        return {};
    }
    return QIcon(QPixmap::fromImage(FImages->Image(index)));
}

void TEMIToolbar::ModeChanged(TWorkerEMIMode mode)
{
    if (FModeAction) {
        FModeAction->setIcon(Picture(EMIModePicture(mode)));
    }
}

void TEMIToolbar::ZoomChanged(double ratio)
{
    // The guarded pointer holds a plain QAction, so the cast back is needed to reach the item; it
    // also gives null for an action that is gone or was never made.
    auto *action = dynamic_cast<TJxTBItemAction *>(FZoomAction.data());
    if (action == nullptr) {
        return;
    }
    action->setIcon(Picture(EMIZoomPicture(ratio)));
    TJxInterfaceItemTBItem &item = action->Item();
    // Entries and ratios are paired by position, entry 0 with the first of EMIZoomRatios and so
    // on. The loop stops at the shorter of the two, so neither is read past its end.
    for (std::int32_t i = 0;
         i < item.Count() && i < static_cast<std::int32_t>(EMIZoomRatios.size());
         ++i) {
        item.Items(i).SetChecked(
            EMIZoomRatioMatches(ratio, EMIZoomRatios[static_cast<std::size_t>(i)]));
    }
}

} // namespace kelvara
