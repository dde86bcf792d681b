/*
 * Loads pictures from the compiled resources and keeps them in lists of one picture size. A size
 * change empties a list and refills it through the virtual ReloadImages; TJxImageListList passes
 * one size on to all its lists. TGlobalImageLists keeps a list for each size asked for, with the
 * strip's pictures first and the registry's generated ones after them, in registry order.
 * InitializeGlobalImages has to run before GlobalImages and GlobalImageLists, which throw without
 * it.
 */
#include "ui/base/TJxImageList.h"

#include "platform/gui/Pictures.h"
#include "platform/rtl/Exception.h"

#include <QDirIterator>
#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <array>

// The compiled picture strips live in the library; their registration is called by name.
static void InitPictureResources()
{
    // The macro declares a function by name, so it has to be used outside any namespace or the
    // linker would look for the wrong symbol.
    Q_INIT_RESOURCE(pictures);
}

namespace kelvara {

namespace {

// Must stay in ascending order: LoadBitmap takes the first height that is large enough and walks
// up and down from there.
constexpr std::array<std::int32_t, 4> StandardHeights{16, 24, 32, 96};

// The resource path of a strip name without regard to case; empty when there is none.
QString FindPictureResource(const std::string &resName)
{
    InitPictureResources();
    const QString wanted = QString::fromStdString(resName) + ".png";
    // Resource paths are case-sensitive in Qt, so the directory is searched name by name instead
    // of opening the path directly.
    QDirIterator it(":/pictures", QDir::Files);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().compare(wanted, Qt::CaseInsensitive) == 0) {
            return it.filePath();
        }
    }
    return {};
}

// Members are destroyed in reverse order, so Lists goes before Registry, to which it holds a
// reference.
struct TGlobals
{
    std::unique_ptr<TGlobalImagesRegistry> Registry;
    std::unique_ptr<TGlobalImageLists> Lists;
    std::array<std::unique_ptr<TJxImageListList>, 4> Groups;
};

TGlobals &Globals()
{
    static TGlobals globals;
    return globals;
}

// Creates the group on first use, also after FinalizeGlobalImages; the new group then knows none
// of the earlier lists.
TJxImageListList &Group(std::size_t index)
{
    auto &group = Globals().Groups[index];
    if (!group) {
        group = std::make_unique<TJxImageListList>();
    }
    return *group;
}

} // namespace

TJxImageList::TJxImageList(QObject *owner)
    : QObject(owner)
{}

void TJxImageList::SetWidth(std::int32_t value)
{
    // Each single setter reloads on its own; to change both sides, SetSize reloads once.
    SetSize(value, FHeight);
}

void TJxImageList::SetHeight(std::int32_t value)
{
    SetSize(FWidth, value);
}

void TJxImageList::SetSize(std::int32_t width, std::int32_t height)
{
    // Checked before anything is stored, so a refused size leaves the list as it was. AddStrip
    // also relies on a positive width to move forward.
    if (width <= 0 || height <= 0) {
        throw EArgumentException(std::string_view("Invalid image list size"));
    }
    FWidth = width;
    FHeight = height;
    Change();
}

void TJxImageList::Change()
{
    // Compares with the size at the last reload, so setting the same size again keeps the
    // pictures. The handler runs after the reload and may add pictures to the new list.
    if (SizeChanged()) {
        ReloadImages();
        DoReSize();
    }
}

bool TJxImageList::SizeChanged() const
{
    return FWidth != FCurrentSize.cx || FHeight != FCurrentSize.cy;
}

// The plain list just empties itself: pictures put in by AddStrip or AddImage are lost on a size
// change unless an override or the OnReSize handler adds them again.
void TJxImageList::ReloadImages()
{
    FCurrentSize = {FWidth, FHeight};
    FImages.clear();
}

void TJxImageList::DoReSize()
{
    if (OnReSize) {
        OnReSize(*this);
    }
}

void TJxImageList::AddStrip(const QImage &strip)
{
    // A remainder narrower than one picture is dropped: with width 16, a strip 100 wide gives six
    // pictures and leaves four columns. A strip lower than FHeight gives lower pictures.
    for (int x = 0; x + FWidth <= strip.width(); x += FWidth) {
        FImages.push_back(strip.copy(x, 0, FWidth, std::min(FHeight, strip.height())));
    }
}

void TJxImageList::AddImage(const QImage &image)
{
    FImages.push_back(image);
}

void TJxImageList::ReplaceImage(std::int32_t index, const QImage &image)
{
    if (index < 0 || index >= Count()) {
        throw EListError();
    }
    FImages[static_cast<std::size_t>(index)] = image;
}

QImage ImageWithKeyTransparent(QImage image)
{
    // In this format each pixel is one QRgb, which the cast of scanLine below depends on.
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.isNull()) {
        return image;
    }
    // The top-left pixel names the background colour, and exact matches become transparent
    // wherever they lie in the picture. A corner that is already transparent means there is
    // nothing to replace, so a second call changes nothing.
    const QRgb key = image.pixel(0, 0);
    if (qAlpha(key) == 0) {
        return image;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::replace(line, line + image.width(), key, QRgb{0});
    }
    return image;
}

// Reloads even though the size is the same. That also drops pictures added by AddImage, so the ID
// has to be set before those are added.
void TPNGImageList::SetListID(const TImageListInfo &value)
{
    if (value.sName != FListID.sName || value.narSizes != FListID.narSizes) {
        FListID = value;
        ReloadImages();
    }
}

// Strips are chosen by height, so a change of width alone reloads nothing.
bool TPNGImageList::SizeChanged() const
{
    return Height() != CurrentSize().cy;
}

// Uses the strip made for the height if the ID lists it, otherwise scales the one of the last
// listed size. With sizes 16, 24, 32 and height 20, a strip of 320 x 32 is cut into ten squares,
// each scaled to 20 x 20.
void TPNGImageList::ReloadImages()
{
    TJxImageList::ReloadImages();
    if (FListID.sName.empty() || FListID.narSizes.empty()) {
        return;
    }
    if (std::find(FListID.narSizes.begin(), FListID.narSizes.end(), Height())
        != FListID.narSizes.end()) {
        AddStrip(LoadPNGResourceBitmapOfSize(FListID.sName, Height()));
        return;
    }
    const QImage strip = LoadPNGResourceBitmapOfSize(FListID.sName, FListID.narSizes.back());
    const int side = strip.height();
    for (int x = 0; side > 0 && x + side <= strip.width(); x += side) {
        // Cutting before scaling keeps the pixels of neighbouring pictures from blending into the
        // edges.
        AddImage(ResampleHermite(strip.copy(x, 0, side, side), Height(), Height()));
    }
}

TJxImageListList::TJxImageListList(QObject *owner)
    : QObject(owner)
{}

void TJxImageListList::SetSize(std::int32_t width, std::int32_t height)
{
    if (width == FSize.cx && height == FSize.cy) {
        return;
    }
    FSize = {width, height};
    for (TJxImageList *list : FImageLists) {
        list->SetSize(width, height);
    }
}

void TJxImageListList::Add(TJxImageList *imageList)
{
    FImageLists.push_back(imageList);
    imageList->SetSize(FSize.cx, FSize.cy);
    // A list that is destroyed leaves the group by itself, so SetSize meets no dangling pointer.
    // The captured pointer is compared but not followed, as the list is already being destroyed.
    connect(imageList, &QObject::destroyed, this, [this, imageList] {
        std::erase(FImageLists, imageList);
    });
}

void TJxImageListList::Remove(TJxImageList *imageList)
{
    std::erase(FImageLists, imageList);
    disconnect(imageList, &QObject::destroyed, this, nullptr);
}

TJxImageListList &ToolbarImageLists()
{
    return Group(0);
}

TJxImageListList &MenuImageLists()
{
    return Group(1);
}

TJxImageListList &InstrumentToolbarImageLists()
{
    return Group(2);
}

TJxImageListList &GeneratorToolbarImageLists()
{
    return Group(3);
}

void SetAppIconSize(std::int32_t size)
{
    ToolbarImageLists().SetSize(size, size);
    // Menu pictures stop at 24: size 32 gives toolbars 32 and menus 24. The instrument and
    // generator groups keep their sizes.
    MenuImageLists().SetSize(std::min(size, 24), std::min(size, 24));
}

bool PNGResourceExists(const std::string &resName)
{
    return !FindPictureResource(resName).isEmpty();
}

QImage LoadPNGResourceBitmap(const std::string &resName)
{
    const QString path = FindPictureResource(resName);
    QImage image(path);
    if (path.isEmpty() || image.isNull()) {
        throw EResNotFound("Resource " + resName + " not found");
    }
    return ImageWithKeyTransparent(image);
}

QImage LoadPNGResourceBitmapOfSize(const std::string &name, std::int32_t height)
{
    return LoadPNGResourceBitmap(name + "_" + std::to_string(height));
}

TImageGeneratorConstantResource::TImageGeneratorConstantResource(std::string resourceName)
    : FResourceName(std::move(resourceName))
{}

// Tries the exact height, then the standard heights from the next larger one up, then the smaller
// ones downwards, and last the bare name, which throws when it is missing too. For height 20 the
// endings tried are _20, _24, _32, _96, _16 and none. Larger ones come first because shrinking
// keeps more detail than enlarging.
QImage TImageGeneratorConstantResource::LoadBitmap(std::int32_t, std::int32_t nHeight)
{
    const auto sized = [this](std::int32_t height) {
        return FResourceName + "_" + std::to_string(height);
    };
    if (PNGResourceExists(sized(nHeight))) {
        return LoadPNGResourceBitmap(sized(nHeight));
    }
    const auto start = std::find_if(StandardHeights.begin(),
                                    StandardHeights.end(),
                                    [nHeight](std::int32_t h) { return h >= nHeight; });
    // Above 96 no standard height is large enough, so the search starts at the last one.
    const auto first = start == StandardHeights.end() ? StandardHeights.end() - 1 : start;
    for (auto h = first; h != StandardHeights.end(); ++h) {
        if (PNGResourceExists(sized(*h))) {
            return LoadPNGResourceBitmap(sized(*h));
        }
    }
    for (auto h = first; h != StandardHeights.begin();) {
        --h;
        if (PNGResourceExists(sized(*h))) {
            return LoadPNGResourceBitmap(sized(*h));
        }
    }
    return LoadPNGResourceBitmap(FResourceName);
}

QImage TImageGeneratorConstantResource::GetImage(std::int32_t nWidth, std::int32_t nHeight)
{
    QImage image = LoadBitmap(nWidth, nHeight);
    if (image.width() == nWidth || image.height() == nHeight) {
        return image;
    }
    return ResampleHermite(image, nWidth, nHeight);
}

std::unique_ptr<TCustomImageGenerator> NewConstantResourceGenerator(const std::string &resourceName)
{
    return std::make_unique<TImageGeneratorConstantResource>(resourceName);
}

TGlobalImageLists::TGlobalImageLists(TGlobalImagesRegistry &registry)
    : FRegistry(registry)
{
    FRegistry.OnImagesAdded = TNotifyEvent(this, &TGlobalImageLists::RegistryImagesAdded);
}

TGlobalImageLists::~TGlobalImageLists()
{
    // The registry may outlive this object and must not call into it afterwards.
    FRegistry.OnImagesAdded = {};
}

void TGlobalImageLists::SetListID(const TImageListInfo &value)
{
    if (value.sName != FListID.sName || value.narSizes != FListID.narSizes) {
        FListID = value;
        // The registry learns how many strip pictures come before its own. Lists that already
        // exist keep their old strip, so the ID belongs before the first GetImageList.
        FRegistry.SetStaticOffset(value.nImageCount);
    }
}

TJxImageList &TGlobalImageLists::GetImageList(std::int32_t nWidth, std::int32_t nHeight)
{
    for (const auto &list : FImageLists) {
        if (list->Width() == nWidth && list->Height() == nHeight) {
            return *list;
        }
    }
    auto list = std::make_unique<TPNGImageList>();
    // The order matters: the strip is loaded in the size set here, and SetListID would empty the
    // list if it came after AddGenerated.
    list->SetSize(nWidth, nHeight);
    list->SetListID(FListID);
    AddGenerated(*list, 0);
    // Stored once it is full, so an exception from a generator leaves no half-filled list behind.
    // The list lives on the heap, so references returned earlier stay valid as more sizes are
    // added.
    FImageLists.push_back(std::move(list));
    return *FImageLists.back();
}

void TGlobalImageLists::AddGenerated(TJxImageList &list, std::int32_t firstLine)
{
    for (std::int32_t line = firstLine; line < FRegistry.Count(); ++line) {
        list.AddImage(FRegistry.GetGenerator(line)->GetImage(list.Width(), list.Height()));
    }
}

void TGlobalImageLists::RegistryImagesAdded(TObject *)
{
    for (const auto &list : FImageLists) {
        AddGenerated(*list, std::max(list->Count() - FRegistry.StaticOffset(), 0));
    }
}

TGlobalImagesRegistry &GlobalImages()
{
    if (!Globals().Registry) {
        throw Exception(std::string_view("The global images are not initialised"));
    }
    return *Globals().Registry;
}

TGlobalImageLists &GlobalImageLists()
{
    if (!Globals().Lists) {
        throw Exception(std::string_view("The global images are not initialised"));
    }
    return *Globals().Lists;
}

void InitializeGlobalImages()
{
    // A repeated call starts afresh; references to the former registry, lists and groups are then
    // no longer valid.
    FinalizeGlobalImages();
    TGlobals &globals = Globals();
    globals.Registry = std::make_unique<TGlobalImagesRegistry>();
    globals.Lists = std::make_unique<TGlobalImageLists>(*globals.Registry);
    globals.Lists->SetListID(ObjectImagesListID);
}

void FinalizeGlobalImages() noexcept
{
    TGlobals &globals = Globals();
    // The lists go first, because their destructor still writes to the registry.
    globals.Lists.reset();
    globals.Registry.reset();
    for (auto &group : globals.Groups) {
        group.reset();
    }
}

QIcon GlobalImageIcon(std::int32_t index, std::int32_t size)
{
    // A negative index, such as an action's -1 for no picture, or global images that are not set
    // up give an empty icon instead of an exception.
    if (index < 0 || !Globals().Lists) {
        return {};
    }
    // The first request for a size builds and fills the whole list for it.
    const TJxImageList &list = Globals().Lists->GetImageList(size, size);
    return index < list.Count() ? QIcon(QPixmap::fromImage(list.Image(index))) : QIcon();
}

} // namespace kelvara
