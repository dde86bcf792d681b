/*
 * Builds the main window's picture lists and ties them to the actions, buttons and toolbars that
 * show them. CreateImageLists has to run before ShowActionImages, which hands the finished lists
 * to the actions and starts watching the toolbars. From then on a resized tool list passes through
 * its OnReSize handler to FollowToolImagesSize and a refresh, so toolbar icon sizes keep up with
 * the pictures.
 */
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "ui/base/ActionImages.h"
#include "ui/base/TGlobalImagesRegistry.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/VectorPictures.h"

#include <QToolBar>

namespace kelvara {

namespace {

constexpr const char *PreloadSetupPicture = "QOR_PRELOADSETUP";

TPNGImageList *NewPictureList(QObject &owner, const TImageListInfo &family, TJxImageListList &group)
{
    auto *list = new TPNGImageList(&owner);
    // The family is set before the list joins the group, so the group is never handed a list
    // without one.
    list->SetListID(family);
    group.Add(list);
    return list;
}

} // namespace

void TKLVMainForm::CreateImageLists()
{
    FAppToolImages = NewPictureList(*this, ImgMainPNG, ToolbarImageLists());
    FAppMenuImages = NewPictureList(*this, ImgMainPNG, MenuImageLists());
    FObjectMenuImages = NewPictureList(*this, ObjectImagesListID, MenuImageLists());
    FUserToolImages = NewPictureList(*this, ImgNumbersPNG, ToolbarImageLists());
    // The quick-setup picture keeps its own size, whatever size the toolbars take.
    FPreloadSetupImages = new TJxImageList(this);
    const QImage preloadSetup = LoadVectorPicture(PreloadSetupPicture);
    FPreloadSetupImages->SetSize(preloadSetup.width(), preloadSetup.height());
    FPreloadSetupImages->AddImage(preloadSetup);

    FAppActionImages = new TActionImages({FAppToolImages, FAppMenuImages}, this);
    FObjectActionImages = new TActionImages({FObjectMenuImages}, this);
    // The toolbars take the new icon size first, then the actions are given their pictures again.
    FAppToolImages->OnReSize = [this](TJxImageList &) {
        FollowToolImagesSize();
        FAppActionImages->Refresh();
    };
    FAppMenuImages->OnReSize = [this](TJxImageList &) { FAppActionImages->Refresh(); };
    FObjectMenuImages->OnReSize = [this](TJxImageList &) { FObjectActionImages->Refresh(); };
}

void TKLVMainForm::ShowActionImages()
{
    FActions->SetImages(FAppActionImages, FObjectActionImages);
    for (TJXAction *holder : FMainMenu->SubMenuHolders()) {
        FAppActionImages->Add(*holder);
    }
    // The toolbars' own buttons (the submenu buttons of Tools, the generators' buttons).
    for (std::size_t i = 1; i < FStdToolbars.size(); ++i) {
        // Toolbar 0 is left out here, as it is in FollowToolImagesSize.
        FAppActionImages->Watch(*FStdToolbars[i]);
    }
    FAppActionImages->Watch(*FJXIDXToolbar);
    FollowToolImagesSize();
}

void TKLVMainForm::FollowToolImagesSize()
{
    const QSize size(FAppToolImages->Width(), FAppToolImages->Height());
    for (std::size_t i = 1; i < FStdToolbars.size(); ++i) {
        if (auto *bar = qobject_cast<QToolBar *>(FStdToolbars[i])) {
            bar->setIconSize(size);
        }
    }
    // A resize can come before this toolbar exists, hence the test; ShowActionImages calls again
    // later.
    if (FJXIDXToolbar != nullptr) {
        FJXIDXToolbar->setIconSize(size);
    }
}

} // namespace kelvara
