#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;

namespace kelvara {

// One picture family of the program's picture strips: the strips "<sName>_<height>" for
// each of narSizes (ascending), each with nImageCount square pictures side by side.
struct TImageListInfo
{
    std::string sName;
    std::vector<std::int32_t> narSizes;
    std::int32_t nImageCount = 0;
};

// The object pictures: "ImgObjectsPNG" in 16, 24, 32 and 96, 95 pictures; the fixed
// pictures at the start of every global image list.
extern const TImageListInfo ObjectImagesListID;
// The graph toolbar pictures: "ImgGraphToolbarPNG" in 16, 24, 32 and 96, 24 pictures.
extern const TImageListInfo ImgGraphToolbarPNG;
// The pictures of the standard measurements: "ImgMeasurementsPNG" in 16, 24, 32 and 96, 30
// pictures; those of the value collection's commands: "ImgMeasurementActionsPNG", 5.
extern const TImageListInfo ImgMeasurementsPNG;
extern const TImageListInfo ImgMeasurementActionsPNG;
// The main window's toolbar and menu pictures: "ImgMainPNG" in 16, 24, 32 and 96, 58
// pictures; the number pictures: "ImgNumbersPNG", as many as its strips hold.
extern const TImageListInfo ImgMainPNG;
extern const TImageListInfo ImgNumbersPNG;
// The toolbar pictures of the analysing sinks' windows (the data grid, the analysers, the
// compression test): "ImgSinksAnalyzerPNG" in 16, 24, 32 and 96, 19 pictures.
extern const TImageListInfo ImgSinksAnalyzerPNG;

// Makes one picture on request; its ID tells generators of the same picture apart.
class TCustomImageGenerator
{
public:
    virtual ~TCustomImageGenerator() = default;

    virtual std::string GetID() const = 0;
    // A new picture of about that size with real transparency.
    virtual QImage GetImage(std::int32_t nWidth, std::int32_t nHeight) = 0;
};

// The generator of the picture strip `resourceName` (see TImageGeneratorConstantResource).
std::unique_ptr<TCustomImageGenerator>
NewConstantResourceGenerator(const std::string &resourceName);

// One numbering of the pictures made at run time, valid in every global image list of
// every size: StaticOffset fixed pictures come first, then one picture per registered
// generator in registration order. A generator whose ID is already known (without regard
// to case) is dropped and answers the first one's index. Registrations between BeginUpdate
// and the outermost EndUpdate are announced once, at the end. Main thread.
class TGlobalImagesRegistry : public TObject
{
public:
    TGlobalImagesRegistry() = default;
    ~TGlobalImagesRegistry() override;

    std::int32_t StaticOffset() const noexcept { return FStaticOffset; }
    void SetStaticOffset(std::int32_t value) noexcept { FStaticOffset = value; }
    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FSources.size()); }

    void BeginUpdate() noexcept;
    void EndUpdate();

    // The picture index of the generator's ID, registering the generator when it is new.
    std::int32_t IndexOf(std::unique_ptr<TCustomImageGenerator> generator);
    // The same for the picture strip of that name.
    std::int32_t IndexOf(const std::string &resourceName);
    // The generator of registration line nIndex (without the offset).
    TCustomImageGenerator *GetGenerator(std::int32_t nIndex) const;

    // Fired after generators were added (Sender = the registry).
    TNotifyEvent OnImagesAdded;

protected:
    virtual void ImagesAdded();

private:
    struct TSource
    {
        std::string ID;
        std::unique_ptr<TCustomImageGenerator> Generator;
    };

    std::int32_t Find(const std::string &id) const noexcept;

    std::int32_t FStaticOffset = 0;
    std::vector<TSource> FSources;
    std::int32_t FUpdateCount = 0;
    bool FImagesAdded = false;
};

} // namespace kelvara
