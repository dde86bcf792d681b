#pragma once

#include "platform/rtl/Exception.h"
#include "ui/base/TGlobalImagesRegistry.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QIcon;

namespace kelvara {

// A picture strip that the program does not have.
KELVARA_DECLARE_EXCEPTION(EResNotFound, Exception);

// The width and height pictures were made for.
struct TImageSize
{
    std::int32_t cx;
    std::int32_t cy;
};

// An image list that remembers the size its pictures were made for and rebuilds them when
// its width or height changes (ReloadImages, then OnReSize), so that one setting can switch
// every list between small and large pictures. Pictures have real transparency. Main
// thread.
class TJxImageList : public QObject
{
public:
    explicit TJxImageList(QObject *owner = nullptr);

    std::int32_t Width() const noexcept { return FWidth; }
    std::int32_t Height() const noexcept { return FHeight; }
    void SetWidth(std::int32_t value);
    void SetHeight(std::int32_t value);
    void SetSize(std::int32_t width, std::int32_t height);
    // The size the pictures were made for.
    TImageSize CurrentSize() const noexcept { return FCurrentSize; }

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FImages.size()); }
    const QImage &Image(std::int32_t index) const
    {
        return FImages.at(static_cast<std::size_t>(index));
    }
    // Appends the strip cut into pictures of the list's width.
    void AddStrip(const QImage &strip);
    void AddImage(const QImage &image);
    // Puts `image` in place of picture `index`; EListError outside the list.
    void ReplaceImage(std::int32_t index, const QImage &image);
    void Clear() noexcept { FImages.clear(); }

    // Fired after every rebuild caused by a size change.
    std::function<void(TJxImageList &)> OnReSize;

protected:
    // A size change: rebuild and tell.
    void Change();
    virtual bool SizeChanged() const;
    // Takes the present size as the size of the pictures and removes them all.
    virtual void ReloadImages();
    virtual void DoReSize();

private:
    std::int32_t FWidth = 16;
    std::int32_t FHeight = 16;
    TImageSize FCurrentSize{16, 16};
    std::vector<QImage> FImages;
};

// A list whose pictures come from the program's picture strips of the family ListID: the
// strip of the list's height when there is one, else the largest strip scaled picture by
// picture with the Hermite filter. Only a change of height reloads.
class TPNGImageList : public TJxImageList
{
public:
    using TJxImageList::TJxImageList;

    const TImageListInfo &ListID() const noexcept { return FListID; }
    // Reloads when the name or the heights differ.
    void SetListID(const TImageListInfo &value);

protected:
    bool SizeChanged() const override;
    void ReloadImages() override;

private:
    TImageListInfo FListID;
};

// A group of image lists that always share one size; a list that is deleted leaves its
// group. Does not own the lists.
class TJxImageListList : public QObject
{
public:
    explicit TJxImageListList(QObject *owner = nullptr);

    std::int32_t Width() const noexcept { return FSize.cx; }
    std::int32_t Height() const noexcept { return FSize.cy; }
    void SetWidth(std::int32_t value) { SetSize(value, FSize.cy); }
    void SetHeight(std::int32_t value) { SetSize(FSize.cx, value); }
    // Nothing when the size is the present one; otherwise every list takes it, in order.
    void SetSize(std::int32_t width, std::int32_t height);

    // Appends the list and gives it the group's size.
    void Add(TJxImageList *imageList);
    void Remove(TJxImageList *imageList);
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FImageLists.size()); }

private:
    std::vector<TJxImageList *> FImageLists;
    TImageSize FSize{16, 16};
};

// The four groups, made on first use and deleted by FinalizeGlobalImages.
TJxImageListList &ToolbarImageLists();
TJxImageListList &MenuImageLists();
TJxImageListList &InstrumentToolbarImageLists();
TJxImageListList &GeneratorToolbarImageLists();
// The tool pictures take the size, menu pictures the same size but at most 24.
void SetAppIconSize(std::int32_t size);

// The image as 32-bit ARGB with every pixel of its top-left pixel's colour transparent
// (nothing more when that pixel is transparent already).
QImage ImageWithKeyTransparent(QImage image);

// The picture strip ResName (case ignored) with the key colour of its top-left pixel made
// transparent. Raises EResNotFound when there is none.
QImage LoadPNGResourceBitmap(const std::string &resName);
QImage LoadPNGResourceBitmapOfSize(const std::string &name, std::int32_t height);
bool PNGResourceExists(const std::string &resName);

// The picture of a strip resource at any size: the strip of that height, else the nearest
// larger one, else the nearest smaller one, scaled with the Hermite filter.
class TImageGeneratorConstantResource : public TCustomImageGenerator
{
public:
    explicit TImageGeneratorConstantResource(std::string resourceName);

    const std::string &ResourceName() const noexcept { return FResourceName; }
    std::string GetID() const override { return FResourceName; }
    QImage GetImage(std::int32_t nWidth, std::int32_t nHeight) override;

protected:
    virtual QImage LoadBitmap(std::int32_t nWidth, std::int32_t nHeight);

private:
    std::string FResourceName;
};

// The global image lists: one TPNGImageList per requested size holding the fixed pictures
// of ListID, then one picture per generator of GlobalImages(); lists catch up when
// generators are added. Owns its lists.
class TGlobalImageLists
{
public:
    explicit TGlobalImageLists(TGlobalImagesRegistry &registry);
    ~TGlobalImageLists();
    TGlobalImageLists(const TGlobalImageLists &) = delete;
    TGlobalImageLists &operator=(const TGlobalImageLists &) = delete;

    const TImageListInfo &ListID() const noexcept { return FListID; }
    // Takes the family and the registry's static offset; lists already made stay.
    void SetListID(const TImageListInfo &value);
    // The list of exactly that size, made on first request.
    TJxImageList &GetImageList(std::int32_t nWidth, std::int32_t nHeight);
    std::int32_t ListCount() const noexcept
    {
        return static_cast<std::int32_t>(FImageLists.size());
    }

private:
    void RegistryImagesAdded(TObject *sender);
    void AddGenerated(TJxImageList &list, std::int32_t firstLine);

    TGlobalImagesRegistry &FRegistry;
    TImageListInfo FListID;
    std::vector<std::unique_ptr<TPNGImageList>> FImageLists;
};

// Made by InitializeGlobalImages (start-up; also the reset of tests) and deleted by
// FinalizeGlobalImages.
TGlobalImagesRegistry &GlobalImages();
TGlobalImageLists &GlobalImageLists();
void InitializeGlobalImages();
void FinalizeGlobalImages() noexcept;

// Picture `index` of the global list of that square size as an icon; an empty icon for -1
// or before InitializeGlobalImages.
QIcon GlobalImageIcon(std::int32_t index, std::int32_t size);

} // namespace kelvara
