#pragma once

#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "foundation/TObjectReferences.h"

#include <QString>

#include <cstdint>

namespace kelvara {

// The text resource of the graph's hint, shown on the graph, its scroll bar and its scales.
inline constexpr std::uint32_t JXID_GraphHint = 0x100279;

inline QString GraphHint()
{
    return QString::fromStdU16String(UITexts.GetItem(JXID_GraphHint));
}

// The container side of a scale on `side`: left for left, right otherwise.
inline TAlign AlignOf(TObjectPosition side)
{
    return side == TObjectPosition::opLeft ? TAlign::alLeft : TAlign::alRight;
}

// Every scale of `container` (none without one), in order.
template <class Visit>
void ForEachScale(const TScaleContainer *container, Visit visit)
{
    if (container == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < container->ScaleCount(); ++i) {
        if (TCustomScale *scale = container->GetScale(i)) {
            visit(*scale);
        }
    }
}

// Whether `references` (none: false) lists the object behind `object` (nil: false).
inline bool ListsObject(const TObjectReferences *references, IInterface *object)
{
    if (references == nullptr || object == nullptr) {
        return false;
    }
    const TComPtr<IInterface> identity = Query<IInterface>(object);
    for (std::int32_t i = 0; i < references->Count(); ++i) {
        if (references->Objects(i) == identity.Get()) {
            return true;
        }
    }
    return false;
}

template <class Draw>
void TDXGraph::WithBackBlitHeld(Draw draw)
{
    HoldBackBlit();
    try {
        draw();
    } catch (...) {
        ReleaseBackBlit();
        throw;
    }
    ReleaseBackBlit();
}

} // namespace kelvara
