/*
 * Ties a comment's texts, colours and place together: the constructor takes the colours from the
 * settings, and ColorChanged writes a later background colour back to them. Loading and saving
 * pass the texts and the bounds through the comment chunk routines.
 */
#include "display/graph/TCustomComment.h"

#include "common/TextTable.h"
#include "display/graph/TCommentSettings.h"
#include "display/graph/core/CommentChunks.h"

namespace kelvara {

TCustomComment::TCustomComment(QWidget *parent)
    : TCustomSizeableControl(parent)
    , FSettings(std::make_unique<TCommentSettings>(this))
{
    FStrings.SetActiveLanguage(UILanguage);
    SetColor(FSettings->BackGndColor());
    // Written straight to the field, so FontChanged and a repaint are not triggered during
    // construction.
    FFont.Color = FSettings->TextColor();
}

// Defined here because unique_ptr needs the complete TCommentSettings to delete it.
TCustomComment::~TCustomComment() = default;

WideString TCustomComment::Caption() const
{
    return FStrings.ActiveText();
}

void TCustomComment::SetCaption(const WideString &value)
{
    FStrings.SetActiveText(value);
}

void TCustomComment::SetSettings(const TCommentSettings &settings)
{
    // Copies into the existing object, so references obtained from Settings() stay valid.
    FSettings->Assign(settings);
}

void TCustomComment::SetFontColor(TColor value)
{
    FFont.Color = value;
    FontChanged();
    Invalidate();
}

void TCustomComment::ColorChanged()
{
    if (FSettings) {
        FSettings->SetBackGndColor(Color());
    }
}

std::uint32_t TCustomComment::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t)
{
    // Without a usable rectangle the comment keeps its present place.
    if (const std::optional<TRect> bounds = ReadCommentChunks(iff, chunk, FStrings)) {
        setGeometry(bounds->Left, bounds->Top, bounds->Width(), bounds->Height());
    }
    return 0;
}

std::uint32_t TCustomComment::SaveToIFFStream(TIFFStream *iff,
                                              PChunkItem &chunk,
                                              bool &parentChunk,
                                              std::uint32_t)
{
    WriteCommentChunks(
        iff, chunk, parentChunk, {x(), y(), x() + width(), y() + height()}, FStrings);
    return 0;
}

void TCustomComment::PrintTo(TCanvas &, TPoint, const TCommentSettings *) {}

} // namespace kelvara
