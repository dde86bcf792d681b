/*
 * Renders named vector pictures into the images of the list. A change of names runs ReloadImages,
 * which adds one image per name after the base class has done its part, while Refresh replaces a
 * single image; both draw through RenderPicture.
 */
#include "ui/base/TEMFImageList.h"

#include "platform/rtl/TMemoryStream.h"
#include "ui/base/VectorPictures.h"

namespace kelvara {

TEMFImageList::TEMFImageList(QObject *owner)
    : TJxImageList(owner)
{}

void TEMFImageList::SetResourceNames(std::vector<std::string> names)
{
    FResourceNames = std::move(names);
    ReloadImages();
}

std::string TEMFImageList::ResourceNamesText() const
{
    std::string text;
    for (std::size_t i = 0; i < FResourceNames.size(); ++i) {
        text += (i > 0 ? ";" : "") + FResourceNames[i];
    }
    return text;
}

void TEMFImageList::SetResourceNamesText(const std::string &text)
{
    std::vector<std::string> names;
    // Without this test an empty text would give one empty name instead of none. "a;" still gives
    // "a" and an empty name.
    if (!text.empty()) {
        std::size_t start = 0;
        for (std::size_t end = text.find(';');; end = text.find(';', start)) {
            // For the last name end is npos, and substr cuts the oversized length at the end of
            // the text.
            names.push_back(text.substr(start, end - start));
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    SetResourceNames(std::move(names));
}

void TEMFImageList::Refresh(std::int32_t nIndex)
{
    if (nIndex >= 0 && nIndex < Count()
        && nIndex < static_cast<std::int32_t>(FResourceNames.size())) {
        ReplaceImage(nIndex, RenderPicture(nIndex));
    }
}

void TEMFImageList::ReloadImages()
{
    TJxImageList::ReloadImages();
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(FResourceNames.size()); ++i) {
        AddImage(RenderPicture(i));
    }
}

void TEMFImageList::DoBeforeLoadEMF(std::int32_t nIndex, TMemoryStream &emf)
{
    if (OnBeforeLoadEMF) {
        OnBeforeLoadEMF(*this, nIndex, emf);
    }
}

QImage TEMFImageList::RenderPicture(std::int32_t nIndex)
{
    const std::string svg = LoadEMFResource(FResourceNames[static_cast<std::size_t>(nIndex)]);
    TMemoryStream stream;
    stream.Write(svg.data(), static_cast<std::int64_t>(svg.size()));
    // Rewound so that a hook reads the document from its start.
    stream.SetPosition(0);
    DoBeforeLoadEMF(nIndex, stream);
    QImage bitmap(Width(), Height(), QImage::Format_RGB32);
    // Memory and size are read after the hook, so a document it made longer or shorter is drawn
    // whole.
    RenderMetafile(std::string(reinterpret_cast<const char *>(stream.Memory()),
                               static_cast<std::size_t>(stream.Size())),
                   bitmap);
    return ImageWithKeyTransparent(bitmap);
}

} // namespace kelvara
