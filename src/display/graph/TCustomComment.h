#pragma once

#include "display/graph/TCustomSizeableControl.h"
#include "display/graph/core/TMultiLanguageTextIFF.h"

#include <cstdint>
#include <memory>

namespace kelvara {

class TCommentSettings;
class TIFFStream;

// The base of comment boxes on graphs: a text in several languages, of which the one of
// the user-interface language is shown, colours from its own settings, and its place in the
// graph (kept and saved by the graph). Saves itself as a "COMM" group. Owned by its Qt
// parent (the graph); main thread.
class TCustomComment : public TCustomSizeableControl
{
public:
    explicit TCustomComment(QWidget *parent = nullptr);
    ~TCustomComment() override;

    // The text of the active language.
    virtual WideString Caption() const;
    virtual void SetCaption(const WideString &value);
    TMultiLanguageTextIFF &Strings() noexcept { return FStrings; }

    TCommentSettings &Settings() noexcept { return *FSettings; }
    // Copies the colours of `settings` into the comment's own (which recolours it).
    void SetSettings(const TCommentSettings &settings);
    TColor FontColor() const noexcept { return FFont.Color; }
    void SetFontColor(TColor value);
    TFont &Font() noexcept { return FFont; }

    // Bounds from "RECT" when it holds a usable rectangle; the text from the "MLTX" group,
    // empty without one.
    virtual std::uint32_t
    LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t options);
    virtual std::uint32_t
    SaveToIFFStream(TIFFStream *iff, PChunkItem &chunk, bool &parentChunk, std::uint32_t options);
    // Draws the comment at `center` of `canvas` in the colours of `looks` (its own
    // settings when nil); nothing here.
    virtual void PrintTo(TCanvas &canvas, TPoint center, const TCommentSettings *looks);

    double FX = 0;
    double FY = 0;

protected:
    // The settings' background follows the comment's colour.
    void ColorChanged() override;
    virtual void FontChanged() {}

private:
    TMultiLanguageTextIFF FStrings;
    std::unique_ptr<TCommentSettings> FSettings;
    TFont FFont;
};

} // namespace kelvara
