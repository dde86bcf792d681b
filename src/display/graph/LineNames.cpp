/*
 * Builds the captions and picks the images that stand for a line, and tells reference sinks from
 * others. Both captions share one joining routine and differ only in how a single source is named.
 * The image comes from a suitably coloured source picture if there is one, otherwise from the
 * line's own colour.
 */
#include "display/graph/LineNames.h"

#include "common/TextTable.h"
#include "display/graph/DXViewRoutines.h"
#include "display/lines/TLineGraph.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IJXObject.h"
#include "platform/gui/TSurface.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/ISource.h"
#include "ui/base/TImageGeneratorColoredResourceEMF.h"
#include "ui/base/TJxImageList.h"

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_LineSeparator = 0x1000B2;

// Name is called once per source with a pointer that is valid only during that call. A source with
// an empty name still gets its separator.
template <class Name>
WideString JoinSourceNames(TSinkLine &line, Name name)
{
    WideString caption;
    const WideString separator = UITexts.GetItem(JXID_LineSeparator);
    for (std::int32_t i = 0; i < line.GetSourceCount(); ++i) {
        if (i > 0) {
            caption += separator;
        }
        caption += name(line.GetSource(i).Get());
    }
    return caption;
}

} // namespace

WideString LineCaption(TSinkLine &line)
{
    return JoinSourceNames(line, [](ISource *source) { return SourceDisplayName(source); });
}

WideString LegendLineCaption(TSinkLine &line)
{
    const TLineGraph &graph = line.Graph();
    return JoinSourceNames(line,
                           [&graph](ISource *source) { return LegendSourceName(graph, source); });
}

std::int32_t LineImageIndex(TSinkLine &line)
{
    if (line.Graph().GraphType() != gtXY) {
        const TGlobalImagesRegistry &images = GlobalImages();
        for (std::int32_t i = 0; i < line.GetSourceCount(); ++i) {
            const TComPtr<IJXObject> source = Query<IJXObject>(line.GetSource(i).Get());
            const std::int32_t index = source ? source->GetImageIndex() : -1;
            // Images below the static offset have no generator to ask for a colour, and a source
            // without an image interface gives -1. With offset 40, index 42 means generator 2.
            if (index < images.StaticOffset()) {
                continue;
            }
            const auto *colored = dynamic_cast<const TImageGeneratorColoredResourceEMF *>(
                images.GetGenerator(index - images.StaticOffset()));
            // A picture still in the default colour says nothing about this line, so the search
            // goes on to the next source.
            if (colored != nullptr
                && colored->Color() != TImageGeneratorColoredResourceEMF::DefaultColor) {
                return index;
            }
        }
    }
    return RoundedSquareImageIndex(line.Color());
}

bool IsReferenceSink(ISink *sink)
{
    if (sink == nullptr || sink->GetSourceCount() == 0) {
        return false;
    }
    const TComPtr<ISource> first = sink->GetSource(0);
    return IsHeldDataSource(first.Get());
}

bool IsNotReferenceSink(ISink *sink)
{
    // A null sink or one without sources counts as not a reference, so this returns true for it.
    return !IsReferenceSink(sink);
}

} // namespace kelvara
