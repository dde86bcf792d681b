#pragma once

#include "platform/rtl/WideString.h"

#include <QFileDialog>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class QComboBox;
class QPushButton;

namespace kelvara {

class TAppIniUse;
class TDXGraph;
class TDXView;
class TGraphImageAppearanceFrame;
class TGraphSettings;

// The image sizes the dialog offers, and the limits of a size the user types.
struct TGraphImageSize
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend bool operator==(const TGraphImageSize &, const TGraphImageSize &) = default;
};
inline constexpr std::int32_t ImageSideMin = 100;
inline constexpr std::int32_t ImageSideMax = 2000;
inline constexpr TGraphImageSize ImageSizePresets[] = {
    {320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
// A size as the list shows it: each side right-aligned to four characters ("  800 x  600"
// reads " 800 x  600").
WideString ImageSizeText(TGraphImageSize size);
// The extension of a filter "description|pattern": the text after the first "." behind
// the first "|", with its ".", up to a ";"; empty when there is none.
WideString FilterExtension(std::u16string_view filter);

// The file dialog in which a graph is saved as an image: besides file name and type it
// offers the image size (six sizes or one of the user's, kept as a seventh entry) and, at
// its right, the image look as a scheme page that previews the graph to be saved. File type
// and size are kept in [ImageSave] of the settings file. It runs through the modal-window
// presenter; the caller adds the file types with their image kinds, names the graph, runs
// Execute and reads the choice. Main thread.
class TGraphImageSaveDialog final : public QFileDialog
{
public:
    explicit TGraphImageSaveDialog(QWidget *owner = nullptr);
    ~TGraphImageSaveDialog() override;

    // A file type with the image kind the caller renders for it, in filter order.
    void AddFileType(std::int32_t kind, std::u16string_view filter);
    // The graph previewed and saved: graph `graphIndex` of `view`.
    void SetViewAndGraph(TDXView *view, std::int32_t graphIndex);
    // Sides clamped to the limits; a preset is selected, else the seventh entry shows the
    // size. Nothing changes when the size is the one set last.
    void SetImageSize(std::int32_t width, std::int32_t height);
    // Shows the dialog; on Save the image look is saved and the type and size are stored.
    bool Execute();

    // The chosen type's 1-based position; 0 when none is chosen.
    std::int32_t FileTypeIndex() const;
    WideString FileName() const;
    // The image kind of the chosen type; -1 when none.
    std::int32_t SelectedGraphicClass() const;
    std::int32_t SelectedImageWidth() const;
    std::int32_t SelectedImageHeight() const;
    TDXGraph *PreviewGraph() const;
    // The looks to render with: the image page's scheme.
    const TGraphSettings *SelectedLooks() const;

    // The custom-size button's action: asks for width and height.
    void CustomSizeClick();

    QComboBox *FSizeCombo = nullptr;
    QPushButton *FSizeButton = nullptr;
    TGraphImageAppearanceFrame *FFrame = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void TypeChanged(const QString &filter);
    TGraphImageSize SelectedSize() const;

    std::unique_ptr<TAppIniUse> FIni;
    std::vector<std::int32_t> FGraphicsClassList;
    QStringList FFilters;
    // Each type's extension with its ".", in type order.
    std::vector<WideString> FExtensions;
    TGraphImageSize FCustomSize;
    bool FShown = false;
};

} // namespace kelvara
