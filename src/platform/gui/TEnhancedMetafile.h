#pragma once

#include "platform/rtl/WideString.h"

#include <QPaintDevice>

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class TEmfPaintEngine;

// A vector picture of Width × Height pixels at 96 pixels per inch that other programs import
// as lines, shapes and text: whatever is painted on it (QPainter, or a TCanvas made on it, so
// TDXGraph::PrintTo paints a graph into it unchanged) is recorded as enhanced metafile
// records. Pens, brushes and fonts are made once per change; clips become saved states with
// their rectangle (a clip of several rectangles is cut to their bounds); pictures are stored
// as 32-bit bitmaps. Painters may begin and end any number of times; the records add up.
//
//   TEnhancedMetafile picture(640, 480);
//   { TCanvas canvas(picture); graph.PrintTo(canvas, {0, 0, 640, 480}, nullptr); }
//   picture.SaveToFile(u"graph.emf");
//
// Main thread, like every paint device.
class TEnhancedMetafile final : public QPaintDevice
{
public:
    // Raises EArgumentException for a size below 1 × 1.
    TEnhancedMetafile(std::int32_t width, std::int32_t height);
    ~TEnhancedMetafile() override;
    TEnhancedMetafile(const TEnhancedMetafile &) = delete;
    TEnhancedMetafile &operator=(const TEnhancedMetafile &) = delete;

    std::int32_t Width() const noexcept { return FWidth; }
    std::int32_t Height() const noexcept { return FHeight; }

    // The file's bytes: the records so far, closed by EOF. Painting may go on afterwards.
    std::vector<std::uint8_t> Bytes() const;
    // Writes Bytes() to a new file beside `fileName` and renames it over `fileName`; when it
    // cannot be made (a folder that does not exist, no right to write) EFCreateError, when
    // the disk refuses the bytes EWriteError, both naming the file and the system's reason;
    // the old file stays as it was. Not while a painter is active on the picture.
    void SaveToFile(const WideString &fileName) const;

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::int32_t FWidth;
    std::int32_t FHeight;
    std::unique_ptr<TEmfPaintEngine> FEngine;
};

} // namespace kelvara
