/*
 * Saves the data of the graph's lines through the data file formats, cut to the stretch between
 * the two vertical cursors when these are shown. The cursor positions become two fractions of the
 * record. A line's first source is then handed over whole, or through a slice that covers the
 * matching samples. The slices last until the save has returned or raised, and are then
 * disconnected and hidden.
 */
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXCustomData.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/core/GraphCursors.h"
#include "display/graph/core/TIOSlice.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TSinkLine.h"
#include "files/TDataFileFormats.h"
#include "foundation/IHide.h"
#include "signals/ISource.h"

#include <vector>

namespace kelvara {

namespace {

// Ends the slices made for one save, also when the save raises.
struct TSlicesEnd
{
    std::vector<TComPtr<TIOSlice>> Slices;
    ~TSlicesEnd()
    {
        // The sources are disconnected before the slice is hidden, while the list still holds a
        // reference to it.
        for (const TComPtr<TIOSlice> &slice : Slices) {
            (void)slice->DisconnectSources();
            if (const TComPtr<IHide> hide = Query<IHide>(slice->Self())) {
                hide->Hide();
            }
        }
    }
};

} // namespace

void TDXGraph::SaveDataBetweenVCursors()
{
    if (FLines.empty()) {
        return;
    }
    // The fractions 0 and 1 stand for the whole record, and stay so unless both cursors exist and
    // are shown.
    TCursorPair range{0, 1};
    if (FShowVCursors && FVCursors[0] != nullptr && FVCursors[1] != nullptr) {
        const TCustomScale *base = BaseScale();
        const bool logarithmic =
            FGraphType == gtFrequency && base != nullptr && base->AxisType() == TAxisType::atLog;
        range = SavedFractions({FVCursors[0]->Position(), FVCursors[1]->Position()},
                               base != nullptr ? base->MinVal() : 0,
                               base != nullptr ? base->MaxVal() : 1,
                               logarithmic);
    }
    // Fractions 0.25 and 1 cut the data; 0 and 1 hand over the sources themselves, without a
    // slice.
    const bool cut = range[0] > 0 || range[1] < 1;
    std::vector<TComPtr<IInterface>> objects;
    // Declared after the objects, so it is destroyed first: the slices are ended while the list
    // still holds their outputs.
    TSlicesEnd slices;
    for (TSinkLine *line : FLines) {
        const TComPtr<ISource> source = line->GetSourceCount() > 0 ? line->GetSource(0) : nullptr;
        if (!source) {
            continue;
        }
        if (!cut) {
            objects.emplace_back(source.Get());
            continue;
        }
        const std::optional<TSavedSection> section = SavedSection(range[0],
                                                                  range[1],
                                                                  source->GetDataSize(),
                                                                  source->GetPreSamples(),
                                                                  FGraphType == gtFrequency);
        // A line without a section in this range is left out; the others are still saved.
        if (!section) {
            continue;
        }
        const TComPtr<TIOSlice> slice(CreateObject<TIOSlice>());
        // Listed before it is set up, so that it is also ended when a later call raises or the
        // connection is refused.
        slices.Slices.push_back(slice);
        slice->SetNameTransparent(true);
        slice->SetRange(
            CreateSectionData(section->First, section->Last, nullptr, 0, /*timeStamp=*/0, 0));
        if (slice->ConnectSource(source.Get()) >= 0) {
            objects.emplace_back(slice->GetOutput(0).Get());
        }
    }
    if (!objects.empty()) {
        (void)DataFileFormats().SaveObjectData(objects, {}, 0, {});
    }
}

} // namespace kelvara
