#include "display/lines/LineDrawing.h"

#include "platform/gui/TCanvas.h"
#include "platform/gui/TSurface.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// The column pass against the rule written out pixel by pixel, over more columns than one
// batch of spans holds: old columns then new ones in copy and in XOR (where an old and a new
// column overlap in many ways), a smooth column's bottom pixel left out, empty columns
// drawing nothing.
TEST(LineDrawingTest, ColumnsDrawAsTheirRuleOnePixelAtATime)
{
    constexpr std::int32_t W = 2500;
    constexpr std::int32_t H = 60;
    TDrawList list;
    for (std::size_t a = 0; a < 2; ++a) {
        for (std::int32_t i = 0; i < W - 3; ++i) {
            const auto top = static_cast<std::int16_t>((i * (5 + a * 6)) % (H - 8));
            const auto height = static_cast<std::int16_t>((i * 3 + a) % 9);
            list[a].push_back(i % 13 == 0 ? EmptyColumn
                                          : TMinMax{top, static_cast<std::int16_t>(top + height)});
        }
    }
    list[1].push_back({-40, 200}); // beyond the image both ways
    for (const TPenMode mode : {TPenMode::pmCopy, TPenMode::pmXor}) {
        for (const bool erase : {false, true}) {
            for (const bool smooth : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(mode) << ", erase "
                                                  << erase << ", smooth " << smooth);
                TSurface drawn(W, H);
                TSurface expected(W, H);
                TCanvas canvas(drawn);
                canvas.Pen = {0x00FF00, 1, TPenStyle::psSolid, mode};
                DrawColumns(canvas, list, erase, smooth);
                for (std::size_t a = erase ? 0 : 1; a < 2; ++a) {
                    for (std::size_t i = 0; i < list[a].size(); ++i) {
                        const TMinMax &c = list[a][i];
                        const std::int32_t bottom = smooth && c.Min != c.Max ? c.Max - 1 : c.Max;
                        for (std::int32_t y = c.Min; y <= bottom; ++y) {
                            expected.SetPixel(static_cast<std::int32_t>(i), y, 0x00FF00, mode);
                        }
                    }
                }
                EXPECT_EQ(drawn.Image(), expected.Image());
            }
        }
    }
}

} // namespace
} // namespace kelvara
