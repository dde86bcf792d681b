/*
 * Looks up what is shown for a source: its name, its unit and a coloured square. The legend name
 * differs from the plain one only for a logarithm block held by the graph, where the block's first
 * input is named instead.
 */
#include "display/graph/DXViewRoutines.h"

#include "display/lines/TLineGraph.h"
#include "foundation/IJXObject.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "ui/base/TImageGeneratorColoredResourceEMF.h"
#include "ui/base/TJxImageList.h"

#include <memory>

namespace kelvara {

WideString SourceDisplayName(IInterface *object)
{
    TComPtr<IJXObject> named;
    if (!Supports(object, named)) {
        return {};
    }
    return named->GetName(1, TNameFlags{TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort});
}

WideString LegendSourceName(const TLineGraph &graph, ISource *source)
{
    const TComPtr<IInterface> block = SourceBlock(source);
    TComPtr<ISink> log;
    // Each test guards the next, and the count comes last because GetSource(0) needs an input. If
    // one fails, the source's own name is used.
    if (block && Supports<ILog>(block.Get()) && graph.HoldsSubObject(block.Get())
        && Supports(block.Get(), log) && log->GetSourceCount() > 0) {
        return SourceDisplayName(log->GetSource(0).Get());
    }
    return SourceDisplayName(source);
}

WideString SourceUnitText(ISource *source)
{
    return source != nullptr ? source->GetUnit() : WideString();
}

std::int32_t RoundedSquareImageIndex(TColor color)
{
    return GlobalImages().IndexOf(std::make_unique<TImageGeneratorColoredResourceEMF>(
        "EMF_MISCCOLORED_SQUAREROUNDED", color));
}

} // namespace kelvara
