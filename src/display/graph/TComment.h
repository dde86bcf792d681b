#pragma once

#include "display/graph/TCustomComment.h"

#include <cstdint>

namespace kelvara {

class TMouseTroughLabel;

enum class TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised };

// The comment box users see on a graph: a note with rounded corners showing its text
// word-wrapped, moved and sized by the mouse through the text too, with a red handle at the
// bottom centre from which a drag starts (the graph attaches a pointer line with it). Owned
// by its Qt parent (the graph); main thread.
class TComment : public TCustomComment
{
public:
    explicit TComment(QWidget *parent = nullptr);

    void SetCaption(const WideString &value) override;
    std::uint32_t
    LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options) override;
    // A rounded box in the colours of `looks` (its own settings when nil), scaled from the
    // screen to `canvas` by the extents of a sample text on both, its centre at `center`,
    // with the text drawn as the label draws it.
    void PrintTo(TCanvas &canvas, TPoint center, const TCommentSettings *looks) override;

    TMouseTroughLabel &Label() noexcept { return *FLabel; }
    const TRect &DragRect() const noexcept { return FDragRect; }

    // The panel frame: an outer bevel, a border of BevelBorderWidth in the comment's colour,
    // an inner bevel; raised outer bevel of width 1 by default.
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    std::int32_t FBevelWidth = 1;
    std::int32_t FBevelBorderWidth = 0;

protected:
    void Paint(TCanvas &canvas, const TRect &rect) override;
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;
    void UpdateSizeCursor(TShiftState shift, std::int32_t x, std::int32_t y) override;
    void ColorChanged() override;
    void FontChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TMouseTroughLabel *FLabel;
    TRect FDragRect;
};

} // namespace kelvara
