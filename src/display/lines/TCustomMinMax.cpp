/*
 * Keeps a control's visible range and leads the published Min and Max, loading and outside callers
 * through the virtual SetMinMax, so a descendant's override sees them too. An accepted range is
 * stored first and announced afterwards, so handlers already read the new bounds. Loading
 * therefore notifies just as a user's change does.
 */
#include "display/lines/TCustomMinMax.h"

#include "display/lines/MinMaxRange.h"
#include "platform/rtl/PublishedMembers.h"

namespace kelvara {

namespace {

// AbsMin and AbsMax are listed without a setter and so can only be read through this table.
constexpr TPublishedProperty MinMaxProperties[] = {
    PublishedProperty<&TCustomMinMax::Clip, &TCustomMinMax::SetClip>("Clip", TypeInfoBoolean),
    PublishedProperty<&TCustomMinMax::Min, &TCustomMinMax::SetMin>("Min", TypeInfoDouble),
    PublishedProperty<&TCustomMinMax::Max, &TCustomMinMax::SetMax>("Max", TypeInfoDouble),
    PublishedProperty<&TCustomMinMax::AbsMin>("AbsMin", TypeInfoDouble),
    PublishedProperty<&TCustomMinMax::AbsMax>("AbsMax", TypeInfoDouble),
};

} // namespace

constinit const TPublishedClass TCustomMinMax::Published{&TObject::Published, MinMaxProperties, {}};

TCustomMinMax::TCustomMinMax(QWidget *parent)
    : TPaintedControl(parent)
{
    SetWantArrows(true);
}

void TCustomMinMax::Change()
{
    if (OnChanged) {
        OnChanged(this);
    }
    if (OnChanged2) {
        OnChanged2(this);
    }
}

std::int32_t TCustomMinMax::LoadFromIFFStream(TIFFStream *iff, PChunkItem chunk, std::uint32_t)
{
    SetMinMax(ReadVisibleRange(iff, chunk));
    return 0;
}

std::int32_t TCustomMinMax::SaveToIFFStream(TIFFStream *iff,
                                            PChunkItem &chunk,
                                            bool &bParentChunk,
                                            std::uint32_t)
{
    if (!bParentChunk) {
        WriteVisibleRange(iff, chunk, FBounds);
    }
    return 0;
}

void TCustomMinMax::SetMinMax(double dMin, double dMax)
{
    // Descendants that adjust the values first, then call this, get the same check against the
    // current bounds.
    const auto bounds = MinMaxChange(FBounds, dMin, dMax, FClip, FAbsMin, FAbsMax);
    if (!bounds) {
        return;
    }
    FBounds = *bounds;
    Change();
}

} // namespace kelvara
