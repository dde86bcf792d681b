/*
 * Limits samples to a settable range, and sets up a second block that hands its differentiation to
 * a worker. In the clipper, property writes, single limits and loaded records all meet in
 * SetClipBounds, which checks the pair and then pretends an input change so that the present input
 * is worked through again. SourceChanged does the work, deriving the output range from the limits
 * and writing clipped samples to FData.
 */
#include "processing/blocks/TIOClipper.h"

#include "common/RangeVariant.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/workers/TWorkerDifferentiate.h"
#include "signals/ISource.h"
#include "signals/SignalFlags.h"

#include <algorithm>

namespace kelvara {

namespace {

constexpr TFourChars ChunkBounds = TFourChars::FromText("BNDS");

} // namespace

constexpr TPublishedProperty ClipperProperties[] = {
    PublishedProperty<&TIOClipper::GetLimits, &TIOClipper::SetLimits>("Limits", TypeInfoVariant),
    PublishedProperty<&TIOClipper::GetLimitsUnit>("LimitsUnit", TypeInfoWideString),
};
constinit const TPublishedClass TIOClipper::Published{
    &TCustomMIMO::Published, ClipperProperties, {}};

TIOClipper::TIOClipper(IInterface *controller)
    : TInterfaced(controller)
{
    SetCatalogueEntry(0x10020B, 0x1003EA, 664, 53);
    FShowUnitItem = false;
}

TCustomSignal *TIOClipper::NewInstance() const
{
    return CreateObject<TIOClipper>();
}

void TIOClipper::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    InterfaceItems().RegisterInterfaceItem(this, "Limits", 0x10037F, 5500);
}

void TIOClipper::SetClipBounds(double min, double max)
{
    // Written as !(min < max) so that a NaN limit is refused too. Because the pair is checked
    // together, moving from -1 … 1 to 5 … 10 through the single setters works only with the
    // maximum first; a minimum of 5 against a maximum of 1 is ignored.
    if (!(min < max) || (min == FMin && max == FMax)) {
        return;
    }
    FMin = min;
    FMax = max;
    InterfaceItems().Changed("Limits");
    PretendInputChanges(ChangeNewData | ChangeOutputRange);
}

Variant TIOClipper::GetLimits() const
{
    return VarRangeCreate(FMin, FMax);
}

void TIOClipper::SetLimits(const Variant &value)
{
    const Variant range = VarAsRange(value);
    SetClipBounds(VarRangeLow(range), VarRangeHigh(range));
}

WideString TIOClipper::GetLimitsUnit() const
{
    return Output()->GetUnit();
}

void TIOClipper::SourceChanged(ISource *aSource, std::uint32_t dwChanges)
{
    if ((dwChanges & ChangeOutputRange) != 0) {
        // The output range is the overlap of input range and limits: 0 … 5 under limits -1 … 1
        // gives 0 … 1. Where they do not overlap, as with 2 … 5, low >= high and the input's own
        // range is passed on.
        const double low = std::max(aSource->GetMinVal(), FMin);
        const double high = std::min(aSource->GetMaxVal(), FMax);
        if (low >= high) {
            Output()->SetMinMaxVal(aSource->GetMinVal(), aSource->GetMaxVal(), false);
        } else {
            Output()->SetMinMaxVal(low, high, false);
        }
    }
    // The range bit is withheld because the range was set just above. The call names TCustomMIMO
    // directly, so an override in TCustomFloatBlock would not run.
    TCustomMIMO::SourceChanged(aSource, dwChanges & ~ChangeOutputRange);
    if ((dwChanges & ChangeNewData) != 0) {
        const std::span<const double> x = InputSamples(aSource);
        for (std::size_t i = 0; i < x.size(); ++i) {
            // FData must already hold at least as many elements as x, since this loop does not
            // size it. A NaN sample fails both comparisons and passes through unchanged.
            FData[i] = x[i] > FMax ? FMax : (x[i] < FMin ? FMin : x[i]);
        }
    }
    // The unit of the limits is read from the output, so it is announced after the base class has
    // handled the change.
    if ((dwChanges & ChangeUnit) != 0) {
        InterfaceItems().AttributeChanged("Limits", "Unit");
    }
}

std::uint32_t TIOClipper::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    const auto [min, max] = ReadDoublePair(aIFF, aChunk, ChunkBounds, {FMin, FMax}, 16);
    // Stored limits pass the same check as ones set by hand, so a pair whose minimum is not below
    // its maximum leaves the current limits standing.
    SetClipBounds(min, max);
    return result;
}

std::uint32_t TIOClipper::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    WriteDoublePair(aIFF, aChunk, ChunkBounds, {FMin, FMax});
    return result;
}

// Derivative

TIODifferentiate::TIODifferentiate(IInterface *controller)
    : TCustomWorkerSISO(&NewWorker<TWorkerDifferentiate, TJXDataWorkerSISO>, nullptr, controller)
{
    SetCatalogueEntry(0x10004F, 0x1003E4, 670, 36);
}

TCustomSignal *TIODifferentiate::NewInstance() const
{
    return CreateObject<TIODifferentiate>();
}

void TIODifferentiate::CreateSubObjects()
{
    TCustomWorkerSISO::CreateSubObjects();
    // The output is looked up after the base class has created its sub-objects; if there is none
    // at index 0, its items are left as they are.
    if (TCustomBaseOutput *output = GetOutputObj(0)) {
        auto &items = output->InterfaceItems();
        items.SetVisible({"OutputRange", "OutputRangeFixed", "OutputRangeSnapToStd", "UnitUI"},
                         true);
        output->SetOutputRangeSnapToStd(true);
    }
}

} // namespace kelvara
