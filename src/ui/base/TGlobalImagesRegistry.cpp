/*
 * Gives run-time picture generators their indexes in the global image lists. IndexOf looks the ID
 * up, appends an unknown generator and calls ImagesAdded, which fires the event at once or leaves
 * it to the outermost EndUpdate. Sources are only appended, so a line number stays valid once
 * given. The static offset is added at each call, so indexes handed out before it changes no
 * longer match.
 */
#include "ui/base/TGlobalImagesRegistry.h"

#include "platform/rtl/WideString.h"

#include <stdexcept>

namespace kelvara {

const TImageListInfo ObjectImagesListID{"ImgObjectsPNG", {16, 24, 32, 96}, 95};
const TImageListInfo ImgGraphToolbarPNG{"ImgGraphToolbarPNG", {16, 24, 32, 96}, 24};
const TImageListInfo ImgMeasurementsPNG{"ImgMeasurementsPNG", {16, 24, 32, 96}, 30};
const TImageListInfo ImgMeasurementActionsPNG{"ImgMeasurementActionsPNG", {16, 24, 32, 96}, 5};
const TImageListInfo ImgMainPNG{"ImgMainPNG", {16, 24, 32, 96}, 58};
const TImageListInfo ImgNumbersPNG{"ImgNumbersPNG", {16, 24, 32, 96}, 0};
const TImageListInfo ImgSinksAnalyzerPNG{"ImgSinksAnalyzerPNG", {16, 24, 32, 96}, 19};

TGlobalImagesRegistry::~TGlobalImagesRegistry() = default;

void TGlobalImagesRegistry::BeginUpdate() noexcept
{
    ++FUpdateCount;
}

void TGlobalImagesRegistry::EndUpdate()
{
    // A surplus EndUpdate is ignored, so the count cannot fall below 0. With two nested updates
    // the first call goes from 2 to 1 and returns; the second reaches 0 and announces.
    if (FUpdateCount == 0 || --FUpdateCount > 0 || !FImagesAdded) {
        return;
    }
    // Cleared before the event, so that an update opened and closed by the handler does not
    // announce the same pictures again.
    FImagesAdded = false;
    if (OnImagesAdded) {
        OnImagesAdded(this);
    }
}

std::int32_t TGlobalImagesRegistry::Find(const std::string &id) const noexcept
{
    const std::u16string wide = Utf8ToWide(id);
    for (std::size_t i = 0; i < FSources.size(); ++i) {
        if (SameTextAscii(Utf8ToWide(FSources[i].ID), wide)) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int32_t TGlobalImagesRegistry::IndexOf(std::unique_ptr<TCustomImageGenerator> generator)
{
    std::string id = generator->GetID();
    std::int32_t line = Find(id);
    if (line < 0) {
        line = Count();
        FSources.push_back({std::move(id), std::move(generator)});
        ImagesAdded();
    }
    return line + FStaticOffset;
}

std::int32_t TGlobalImagesRegistry::IndexOf(const std::string &resourceName)
{
    const std::int32_t line = Find(resourceName);
    if (line >= 0) {
        return line + FStaticOffset;
    }
    return IndexOf(NewConstantResourceGenerator(resourceName));
}

TCustomImageGenerator *TGlobalImagesRegistry::GetGenerator(std::int32_t nIndex) const
{
    // The registry keeps ownership; a line out of range throws std::out_of_range.
    return FSources.at(static_cast<std::size_t>(nIndex)).Generator.get();
}

void TGlobalImagesRegistry::ImagesAdded()
{
    if (FUpdateCount != 0) {
        FImagesAdded = true;
    } else if (OnImagesAdded) {
        OnImagesAdded(this);
    }
}

} // namespace kelvara
